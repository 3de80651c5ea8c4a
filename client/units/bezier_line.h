#pragma once
// Curved lines drawn through a line renderer: BezierLine draws a quadratic Bezier arc or a
// straight line on a scene object the scripts hand over; BaziserLine rounds the corners of
// a polyline. Main thread only.

#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace lua {
class Module;
}

namespace corva {

class BezierLine {
  public:
    using Vector3 = engine::Vector3;

    // Keeps go and its line renderer (none when it has none).
    void SetGameObject(engine::GameObject* go);
    void SetWidth(float start, float end);
    // The quadratic arc's segmentNum points (the start point left out).
    void DrawCubicBeizerLine(Vector3 startPoint, Vector3 controlPoint, Vector3 endPoint,
                             int segmentNum);
    void DrawStraightLine(Vector3 startPoint, Vector3 endPoint);
    // Activate or deactivate the object when its own flag differs.
    void Show();
    void Hide();
    // Destroys the object when present and forgets it.
    void Destroy();

    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::LineRenderer> lineRenderer;
    std::vector<Vector3> pointList;

    static void Bind(lua::Module& m);
};

class BaziserLine : public engine::Component {
  public:
    using Vector3 = engine::Vector3;

    BaziserLine() = default;
    BaziserLine(const BaziserLine&) = default;
    static constexpr std::string_view kTypeName = "BaziserLine";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::LineRenderer> lineRender;
    int sampleCount = 20;  // samples per rounded corner
    std::vector<Vector3> positions;

    // Keeps the points and gives the line the polyline with every interior corner rounded
    // from the midpoint before it to the midpoint after it, lifted by 0.1; fewer than three
    // points go to the line as they are. Nothing is drawn without a line renderer.
    void SetLinePositions(const std::vector<Vector3>& points);
    // (1 - t)^2 p1 + 2 (1 - t) t p2 + t^2 c: start p1, control p2, end c.
    static Vector3 GetLerpCurve(Vector3 p1, Vector3 p2, Vector3 c, float t);

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("lineRender", &BaziserLine::lineRender);
        d.Field("sampleCount", &BaziserLine::sampleCount);
        d.ScriptField("positions", &BaziserLine::positions);
        d.Method("SetLinePositions", &BaziserLine::SetLinePositions);
        d.Method("GetLerpCurve", [](const BaziserLine&, Vector3 p1, Vector3 p2, Vector3 c,
                                    float t) { return GetLerpCurve(p1, p2, c, t); });
    }

  private:
    std::vector<Vector3> drawn_;  // reused between calls
};

}  // namespace corva
