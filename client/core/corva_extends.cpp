/*
 * Helpers for engine objects that tolerate missing or destroyed targets, together with their
 * script bindings. Functions that act on an object ask Live first and otherwise do nothing or
 * return an empty result. The tweens outlive the call that starts them, so they hold a Ref and
 * test it again at each step. The two Bind functions publish the helpers as methods of the engine
 * classes and as static functions.
 */
#include "client/core/corva_extends.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "lua/binder.h"

namespace corva {

using engine::Color;
using engine::Vector3;

namespace {
// Treats a destroyed object like a null one. The test calls through the pointer, so the memory
// behind it must still be valid.
bool Live(const engine::Object* o) {
    return o && o->alive();
}
}  // namespace

void CorvaExtends::SetActiveGO(engine::Component* component, bool active) {
    // The order matters: the game object is asked for only once the component is known to be live.
    if (!Live(component) || !Live(component->gameObject())) return;
    component->gameObject()->SetActive(active);
}

void CorvaExtends::SetActiveGO(engine::GameObject* go, bool active) {
    if (Live(go)) go->SetActive(active);
}

engine::Component* CorvaExtends::RequireComponent(engine::GameObject* go, std::string_view type) {
    // The name is looked up before the object is touched, so an unknown type gives null and never
    // reaches AddComponent.
    if (!Live(go) || type.empty() || !engine::ComponentRegistry::Has(type)) return nullptr;
    // An existing component is returned as it is, so repeated calls do not stack up copies.
    if (engine::Component* c = go->GetComponent(type)) return c;
    return go->AddComponent(type);
}

engine::Component* CorvaExtends::RequireComponent(engine::Component* component,
                                                  std::string_view type) {
    if (!Live(component)) return nullptr;
    return RequireComponent(component->gameObject(), type);
}

// Replaces the whole color, black for true and white for false. A tint set earlier is not
// remembered, so turning gray off does not bring it back.
void CorvaExtends::SetGray(engine::Graphic* graphic, bool gray) {
    if (Live(graphic)) graphic->SetColor(gray ? Color::black() : Color::white());
}

void CorvaExtends::SetBlack(engine::Graphic* graphic) {
    if (Live(graphic)) graphic->SetColor(colorBlack);
}

void CorvaExtends::SetBright(engine::Graphic* graphic) {
    if (Live(graphic)) graphic->SetColor(Color::white());
}

void CorvaExtends::SetBrightness(engine::Graphic* graphic, float brightness) {
    if (!Live(graphic)) return;
    // NaN clamps to the floor rather than passing through.
    float b = brightness >= COLOR_MINI_FACTOR ? std::min(brightness, 1.0f) : COLOR_MINI_FACTOR;
    // All three channels get the same value and alpha becomes 1, so earlier tint and transparency
    // are lost. A brightness of 1.7 is held at 1.
    graphic->SetColor({b, b, b, 1.0f});
}

void CorvaExtends::SetColor(engine::SpriteRenderer* renderer, Color color) {
    if (!Live(renderer)) return;
    renderer->SetColor(color);
    // Alpha of exactly 0 switches drawing off, and any other value switches it on again. The
    // renderer's own flag is overwritten on each call.
    renderer->SetForceRenderingOff(color.a == 0.0f);
}

// Fades from the alpha the sprite has to `endValue`. Each step goes through SetColor, so drawing
// stops when alpha reaches 0 and resumes as soon as it leaves 0.
engine::tween::Tween CorvaExtends::DOFadeOptimal(engine::SpriteRenderer* renderer, float endValue,
                                                 float duration) {
    if (!Live(renderer)) return {};
    engine::Ref<engine::SpriteRenderer> ref(renderer);
    return engine::tween::Tweens::To<float>([ref] { return ref ? ref->color().a : 0.0f; },
                                            [ref](const float& a) {
                                                if (!ref) return;
                                                // The color is read afresh and only alpha is
                                                // replaced, so a tint that other code sets during
                                                // the fade survives.
                                                Color c = ref->color();
                                                c.a = a;
                                                SetColor(ref.get(), c);
                                            },
                                            endValue, duration)
        .SetTarget(static_cast<const engine::Object*>(renderer));
}

// A straight line from start to end with an arc added to y. The arc is 0 at both ends and `height`
// in the middle: from y 0 to y 2 with height 3, t = 0.5 gives 1 + 4 * (1.5 - 0.75) = 4.
Vector3 CorvaExtends::Parabola(Vector3 start, Vector3 end, float height, float t) {
    // Holds only the straight part within its ends; the arc term below uses `t` as given.
    const float c = std::clamp(t, 0.0f, 1.0f);
    Vector3 p;
    p.x = start.x + (end.x - start.x) * c;
    p.z = start.z + (end.z - start.z) * c;
    p.y = start.y + (end.y - start.y) * c + 4.0f * (height * t - height * t * t);
    return p;
}

engine::tween::Tween CorvaExtends::DOParabola(engine::Transform* transform, Vector3 endValue,
                                              float height, float duration) {
    if (!Live(transform)) return {};
    // Taken at the time of the call, so the path is fixed from here on. Moving the transform later
    // does not shift it, and the next step overwrites the move.
    const Vector3 start = transform->position();
    engine::Ref<engine::Transform> ref(transform);
    // Animates plain progress from 0 to 1 and lets Parabola turn it into a position. With linear
    // easing the ground speed is constant, and the arc alone shapes the rise and fall.
    return engine::tween::Tweens::Float(0.0f, 1.0f, duration,
                                        [ref, start, endValue, height](float v) {
                                            if (!ref) return;
                                            ref->SetPosition(Parabola(start, endValue, height, v));
                                        })
        .SetEase(engine::tween::Ease::Linear)
        .SetTarget(static_cast<const engine::Object*>(transform));
}

void CorvaEngineObjectEx::Destroy(engine::Object* object) {
    if (!Live(object)) return;
    // Game objects and components belong to a scene and go through the engine's Destroy; any other
    // object is treated as an asset, which has a call of its own.
    if (dynamic_cast<engine::GameObject*>(object) || dynamic_cast<engine::Component*>(object))
        engine::Destroy(object);
    else
        engine::DestroyAsset(object);
}

// True for a destroyed object too, where a plain null test on the pointer would say false.
bool CorvaEngineObjectEx::IsNull(const engine::Object* o) {
    return !Live(o);
}

bool CorvaEngineObjectEx::Physics_Raycast(const engine::Ray& ray, float maxDistance, int layerMask,
                                          engine::RaycastHit& hit) {
    // Cleared first, so a miss cannot leave the result of an earlier cast in a struct the caller
    // reuses.
    hit = {};
    return engine::Physics::Raycast(ray, hit, maxDistance, layerMask);
}

bool CorvaEngineObjectEx::Physics_Raycast(const engine::Ray& ray, float maxDistance,
                                          engine::RaycastHit& hit) {
    // Forwards with the engine's default layers, so the clearing of `hit` happens in the form
    // above.
    return Physics_Raycast(ray, maxDistance, engine::Physics::DefaultRaycastLayers, hit);
}

bool CorvaEngineObjectEx::Physics_Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                          engine::RaycastHit& hit) {
    // This form calls the engine directly and so has to clear `hit` itself.
    hit = {};
    return engine::Physics::Raycast(origin, direction, hit, maxDistance);
}

}  // namespace corva

// ---------------------------------------------------------------- script bindings

namespace corva {

namespace {

// The engine classes these helpers extend, opened under the names the scripts use; a class
// opened again elsewhere only gains members.
void OpenEngineClasses(lua::Module& m) {
    lua::Class<engine::Object>(m, "Object").Property("name", [](const engine::Object& o) {
        return o.name();
    });
    lua::Class<engine::GameObject>(m, "GameObject");
    lua::Class<engine::Component>(m, "Component")
        .Property("gameObject", [](const engine::Component& c) { return c.gameObject(); })
        .Property("transform", [](const engine::Component& c) { return c.transform(); });
    // Naming Component as the base lets scripts read gameObject and transform on these classes
    // too; SpriteRenderer gets there by way of Renderer.
    lua::Class<engine::Transform>(m, "Transform").Base<engine::Component>();
    lua::Class<engine::Renderer>(m, "Renderer").Base<engine::Component>();
    lua::Class<engine::SpriteRenderer>(m, "SpriteRenderer").Base<engine::Renderer>();
    lua::Class<engine::Graphic>(m, "Graphic").Base<engine::Component>();
    lua::Class<engine::tween::Tween>(m, "Tween").Method("Kill", [](engine::tween::Tween& t) {
        t.Kill();
    });
}

}  // namespace

void CorvaExtends::Bind(lua::Module& m) {
    using CE = CorvaExtends;
    using engine::Component;
    using engine::GameObject;
    using engine::Graphic;
    using engine::SpriteRenderer;
    using S = const std::string&;
    // Comes first, so the base classes are declared before the calls below add members to the same
    // classes.
    OpenEngineClasses(m);
    // SetActiveGO and RequireComponent are overloaded, so their bare address would be ambiguous.
    // Each lambda settles on one form by its first parameter and serves for both the method and
    // the static binding.
    auto goActive = [](GameObject* go, bool a) { SetActiveGO(go, a); };
    auto compActive = [](Component* c, bool a) { SetActiveGO(c, a); };
    auto goRequire = [](GameObject* go, S type) { return RequireComponent(go, type); };
    auto compRequire = [](Component* c, S type) { return RequireComponent(c, type); };
    // Reached as methods of the objects they act on, and as static functions.
    lua::Class<GameObject>(m, "GameObject")
        .Method("SetActiveGO", goActive)
        .Method("RequireComponent", goRequire);
    lua::Class<Component>(m, "Component")
        .Method("SetActiveGO", compActive)
        .Method("RequireComponent", compRequire);
    // These are static functions whose first parameter is the graphic, which becomes the object
    // the script calls the method on.
    lua::Class<Graphic>(m, "Graphic")
        .Method("SetGray", &CE::SetGray)
        .Method("SetBlack", &CE::SetBlack)
        .Method("SetBright", &CE::SetBright)
        .Method("SetBrightness", &CE::SetBrightness);
    lua::Class<SpriteRenderer>(m, "SpriteRenderer")
        .Method("SetColor", &CE::SetColor)
        .Method("DOFadeOptimal", &CE::DOFadeOptimal);
    lua::Class<engine::Transform>(m, "Transform").Method("DOParabola", &CE::DOParabola);
    // SetActiveGO and RequireComponent are each registered twice under one name, once for game
    // objects and once for components.
    lua::Class<CE>(m, "CorvaExtends")
        .Constant("COLOR_MINI_FACTOR", COLOR_MINI_FACTOR)
        .StaticProperty("colorBlack", [] { return colorBlack; })
        .Static("SetActiveGO", goActive)
        .Static("SetActiveGO", compActive)
        .Static("RequireComponent", goRequire)
        .Static("RequireComponent", compRequire)
        .Static("SetGray", &CE::SetGray)
        .Static("SetBlack", &CE::SetBlack)
        .Static("SetBright", &CE::SetBright)
        .Static("SetBrightness", &CE::SetBrightness)
        .Static("SetColor", &CE::SetColor)
        .Static("DOFadeOptimal", &CE::DOFadeOptimal)
        .Static("Parabola", &CE::Parabola)
        .Static("DOParabola", &CE::DOParabola);
}

void CorvaEngineObjectEx::Bind(lua::Module& m) {
    using CX = CorvaEngineObjectEx;
    using engine::Ray;
    using engine::RaycastHit;
    using engine::Vector2;
    using engine::Vector4;
    lua::Class<engine::Object>(m, "Object")
        .Method("Destroy", &CX::Destroy)
        .Method("IsNull", [](const engine::Object* o) { return IsNull(o); });
    lua::Class<Ray>(m, "Ray").Ctor<Vector3, Vector3>();
    lua::Class<RaycastHit>(m, "RaycastHit")
        .Ctor<>()
        .Property("point", [](const RaycastHit& h) { return h.point; })
        .Property("normal", [](const RaycastHit& h) { return h.normal; })
        .Property("distance", [](const RaycastHit& h) { return h.distance; })
        .Property("transform", [](const RaycastHit& h) { return h.transform(); });
    // The vector helpers are templates, so each binding names its vector type to get a concrete
    // function to point at.
    lua::Class<Vector2>(m, "Vector2")
        .Method("Clone", &CX::Clone<Vector2>)
        .Method("SqrMagnitude", &CX::SqrMagnitude<Vector2>)
        .Method("SetNormalize", &CX::SetNormalize<Vector2>)
        .Method("ClampMagnitude", &CX::ClampMagnitude<Vector2>);
    lua::Class<Vector3>(m, "Vector3")
        .Method("Clone", &CX::Clone<Vector3>)
        .Method("SqrMagnitude", &CX::SqrMagnitude<Vector3>)
        .Method("Magnitude", &CX::Magnitude<Vector3>)
        .Method("SetNormalize", &CX::SetNormalize<Vector3>)
        .Method("ClampMagnitude", &CX::ClampMagnitude<Vector3>);
    lua::Class<Vector4>(m, "Vector4")
        .Method("Clone", &CX::Clone<Vector4>)
        .Method("SqrMagnitude", &CX::SqrMagnitude<Vector4>)
        .Method("Magnitude", &CX::Magnitude<Vector4>)
        .Method("SetNormalize", &CX::SetNormalize<Vector4>)
        .Method("ClampMagnitude", &CX::ClampMagnitude<Vector4>);
    using RayMask = bool (*)(const Ray&, float, int, RaycastHit&);
    using RayDefault = bool (*)(const Ray&, float, RaycastHit&);
    using RayFrom = bool (*)(Vector3, Vector3, float, RaycastHit&);
    // The casts pick one of three Physics_Raycast overloads. The OutArgs number is the place of
    // `hit` counted from one: fourth after ray, distance and mask, third without the mask, and
    // fourth again after origin, direction and distance. A wrong number would mark another
    // parameter as the output.
    lua::Class<CX>(m, "CorvaEngineObjectEx")
        // Anything that is not a live engine object is left alone, tables and numbers too.
        .Static("Destroy", [](const lua::Lenient<engine::Object*>& o) { Destroy(o.value); })
        .Static("IsNull", [](const engine::Object* o) { return IsNull(o); })
        .Static("Physics_Raycast", static_cast<RayMask>(&CX::Physics_Raycast), lua::OutArgs<4>{})
        .Static("Physics_Raycast", static_cast<RayDefault>(&CX::Physics_Raycast), lua::OutArgs<3>{})
        .Static("Physics_Raycast", static_cast<RayFrom>(&CX::Physics_Raycast), lua::OutArgs<4>{});
}

}  // namespace corva
