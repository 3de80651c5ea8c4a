#pragma once
// Helpers on scene objects, components, UI graphics, sprite renderers and transforms
// (`CorvaExtends`), and the script-side helpers on engine objects and vectors
// (`CorvaEngineObjectEx`). Every operation is a no-op, or gives null, for a null or
// destroyed first argument. Main thread only.

#include <string_view>

#include "engine/math/color.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"

namespace engine {
class Graphic;
class SpriteRenderer;
class Transform;
}  // namespace engine
namespace lua {
class Module;
}

namespace corva {

struct CorvaExtends {
    static constexpr float COLOR_MINI_FACTOR = 0.02745098f;  // 7/255, the lowest brightness
    static inline const engine::Color colorBlack{7.0f / 255.0f, 7.0f / 255.0f, 7.0f / 255.0f, 1.0f};

    static void SetActiveGO(engine::Component* component, bool active);
    static void SetActiveGO(engine::GameObject* go, bool active);
    // The object's component of that registered type, else a newly added one; null when
    // the object is missing or the type is unknown.
    static engine::Component* RequireComponent(engine::GameObject* go, std::string_view type);
    static engine::Component* RequireComponent(engine::Component* component, std::string_view type);
    template <class T>
    static T* RequireComponent(engine::GameObject* go) {
        if (!go || !go->alive()) return nullptr;
        return go->GetOrAddComponent<T>();
    }
    template <class T>
    static T* RequireComponent(engine::Component* component) {
        if (!component || !component->alive()) return nullptr;
        return RequireComponent<T>(component->gameObject());
    }

    // Pure black when gray, else white.
    static void SetGray(engine::Graphic* graphic, bool gray);
    static void SetBlack(engine::Graphic* graphic);
    static void SetBright(engine::Graphic* graphic);
    // (b, b, b, 1) with b clamped to [COLOR_MINI_FACTOR, 1].
    static void SetBrightness(engine::Graphic* graphic, float brightness);
    // The colour, and rendering forced off exactly when its alpha is 0.
    static void SetColor(engine::SpriteRenderer* renderer, engine::Color color);
    // An alpha tween that writes through SetColor; its target is the renderer.
    static engine::tween::Tween DOFadeOptimal(engine::SpriteRenderer* renderer, float endValue,
                                              float duration);
    // x, z: lerp with t clamped; y: clamped lerp plus 4(h t - h t^2) with t unclamped.
    static engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height,
                                    float t);
    // A linear 0..1 tween along the arc from the current world position; its target is the
    // transform.
    static engine::tween::Tween DOParabola(engine::Transform* transform, engine::Vector3 endValue,
                                           float height, float duration);

    static void Bind(lua::Module& m);
};

struct CorvaEngineObjectEx {
    // Destroys a live engine object; anything else is left alone.
    static void Destroy(engine::Object* object);
    static bool IsNull(const engine::Object* o);

    static bool Physics_Raycast(const engine::Ray& ray, float maxDistance, int layerMask,
                                engine::RaycastHit& hit);
    static bool Physics_Raycast(const engine::Ray& ray, float maxDistance, engine::RaycastHit& hit);
    static bool Physics_Raycast(engine::Vector3 origin, engine::Vector3 direction,
                                float maxDistance, engine::RaycastHit& hit);

    template <class V>
    static V Clone(const V& v) {
        return v;
    }
    template <class V>
    static float SqrMagnitude(const V& v) {
        return v.sqrMagnitude();
    }
    template <class V>
    static float Magnitude(const V& v) {
        return v.magnitude();
    }
    // Normalises a copy: the vector itself is unchanged (kept as it always behaved).
    template <class V>
    static void SetNormalize(const V& v) {
        V copy = v;
        (void)copy.normalized();
    }
    // Takes no limit; gives the vector back unchanged.
    template <class V>
    static V ClampMagnitude(const V& v) {
        return v;
    }

    static void Bind(lua::Module& m);
};

}  // namespace corva
