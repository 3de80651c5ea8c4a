#pragma once
// Hits the graphics of its own canvas (not those of nested canvases, which carry their own
// raycaster): active, enabled raycast targets whose rectangle holds the point as seen by the
// canvas's event camera and which every raycast filter on them and their parents lets through.
// Results come front-most (deepest drawn) first.

#include <string_view>
#include <vector>

#include "engine/ui/event_system.h"

namespace engine {

class Canvas;
class Graphic;

class GraphicRaycaster : public BaseRaycaster {
  public:
    static constexpr std::string_view kTypeName = "GraphicRaycaster";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    }

    // Graphics turned away from the camera are not hit.
    bool ignoreReversedGraphics = true;

    void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() override;
    int sortOrderPriority() override;
    int renderOrderPriority() override;

    Canvas* canvas() const;

    struct Hit {
        Graphic* graphic;
        int depth;
    };
    // The graphics of `canvas` under the point, deepest first; `scratch` is reused between
    // calls so a steady raycast allocates nothing of its own.
    static void RaycastGraphics(Canvas* canvas, const Camera* eventCamera, Vector2 screenPoint,
                                std::vector<Hit>& hits);

  private:
    std::vector<Hit> hits_;
};

}  // namespace engine
