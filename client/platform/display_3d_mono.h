#pragma once
// One shared 3D stage (a small scene with its own camera, far from the game world) shown in
// UI raw images. Each display owns a render texture, made at its first show at the raw
// image's size; the stage camera renders into the texture of the display shown last, the
// others keep their last picture. The stage, once made or found, lives for the rest of the
// run. Not visible to the scripts. Main thread.

#include <string_view>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"

namespace corva {

class Display3DMono : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Display3DMono";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("res", &Display3DMono::res);
        d.Stored("texture", &Display3DMono::texture);
    }
    Display3DMono() = default;
    // A copy shows the same stage in its own picture: the render texture is not shared.
    Display3DMono(const Display3DMono& other)
        : engine::Component(), res(other.res), texture(other.texture) {}

    // The stage template, made when no stage exists yet.
    engine::Ref<engine::GameObject> res;
    engine::Ref<engine::RawImage> texture;
    // This display's picture; made on first show, destroyed with the display.
    engine::Ref<engine::RenderTexture> renderTexture;

    static inline engine::Ref<engine::GameObject> instance;
    static inline engine::Ref<engine::Camera> camera;
    static inline engine::Ref<Display3DMono> currentDisplay;

    // The stage in `current`: found as "Loading_Scene(Clone)" or made from res, moved to
    // (9000, 9000, 9000) and activated; `current` gets its render texture (the raw image's
    // size, fractions cut) if it has none, and the stage camera renders into it. Without res
    // nothing happens; without a raw image the camera is left alone (logged).
    static void Display(engine::GameObject* res, Display3DMono* current, engine::RawImage* texture);
    // Deactivates the stage when `current` is the object of the display shown last.
    static void Release(engine::GameObject* current);

    // Shows the stage, except in the regional edition (PlatformSettings).
    void OnEnable() override;
    void OnDestroy() override;

    static void Reset();
};

}  // namespace corva
