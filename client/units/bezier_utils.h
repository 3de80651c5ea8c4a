#pragma once
// Point formulas of the line, the quadratic and the cubic Bezier curve, and lists of points
// sampled along them. In these names "Cubic" is the quadratic curve (three points) and
// "ThreePower" the cubic one (four points), as the scripts know them.

#include <vector>

#include "engine/math/vector.h"

namespace lua {
class Module;
}

namespace corva {

class BezierUtils {
  public:
    using Vector3 = engine::Vector3;

    static Vector3 CalculateLineBezierPoint(float t, Vector3 p0, Vector3 p1);
    static Vector3 CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2);
    static Vector3 CalculateThreePowerBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2,
                                                  Vector3 p3);

    // segmentNum points at t = i / segmentNum for i = 1 .. segmentNum: the start point is
    // left out and the last point is the end point. 0 gives none; a negative count is an
    // error line and none.
    static std::vector<Vector3> GetLineBeizerList(Vector3 startPoint, Vector3 endPoint,
                                                  int segmentNum);
    static std::vector<Vector3> GetCubicBeizerList(Vector3 startPoint, Vector3 controlPoint,
                                                   Vector3 endPoint, int segmentNum);
    // Also writes each point to the information log.
    static std::vector<Vector3> GetThreePowerBeizerList(Vector3 startPoint, Vector3 controlPoint1,
                                                        Vector3 controlPoint2, Vector3 endPoint,
                                                        int segmentNum);

    static void Bind(lua::Module& m);
};

}  // namespace corva
