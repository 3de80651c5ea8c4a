/*
 * Exposes the scene classes to Lua by describing each one to the binder as a chain of properties,
 * methods, statics and constructors. BindSceneTypes drives three helpers in a fixed order, so that
 * a class is registered before another names it as its base: Object, then GameObject and
 * Component, then Transform, then RectTransform. Most entries point straight at the C++ member;
 * lambdas step in where a script may leave out an argument, pass null, or needs another return
 * type. No state is kept here: everything goes into the module passed in.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_bind.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace engine {

namespace {

// Object comes first because both GameObject and Component name it as their base. The Behaviour
// alias at the end relies on Component being registered by then.
void BindObjects(lua::Module& m) {
    // A property given one accessor has a getter only; a second accessor adds the setter. The same
    // holds for the other classes bound here.
    lua::Class<Object>(m, "Object")
        .Property("name", &Object::name, &Object::SetName)
        .Method("GetInstanceID", &Object::GetInstanceID)
        // Callable on a destroyed object, unlike every other member.
        .Method("IsNull", [](lua_State* L) { return lua::IsNull(L, 1); })
        .Static(
            "Destroy",
            [](Object* o, std::optional<float> delay) { engine::Destroy(o, delay.value_or(0)); })
        .Static("DestroyImmediate", [](Object* o) { engine::DestroyImmediate(o); })
        .Static("DontDestroyOnLoad", [](GameObject* go) { engine::DontDestroyOnLoad(go); })
        .Static("Instantiate",
                [](const GameObject* original, Transform* parent,
                   std::optional<bool> worldPositionStays) -> GameObject* {
                    // The original is taken as a pointer so that null can get this far and be
                    // turned into an exception with a clear message, before
                    // GameObject::Instantiate is called with it.
                    if (!original)
                        throw std::invalid_argument("The Object you want to instantiate is null.");
                    // Leaving out the third argument means true, the same default as SetParent
                    // has.
                    return GameObject::Instantiate(original, parent,
                                                   worldPositionStays.value_or(true));
                });

    lua::Class<GameObject>(m, "GameObject")
        .Base<Object>()
        .Ctor([](std::optional<std::string> name) {
            // Without a name the no-argument Create runs, so the default name is decided by
            // GameObject and not repeated here.
            return name ? GameObject::Create(*name) : GameObject::Create();
        })
        .Property("transform", &GameObject::transform)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("tag", &GameObject::tag, &GameObject::SetTag)
        .Method("SetActive", &GameObject::SetActive)
        .Method("CompareTag", &GameObject::CompareTag)
        .Method("GetComponent",
                [](const GameObject& go, std::string_view type) { return go.GetComponent(type); })
        .Method("AddComponent",
                [](GameObject& go, std::string_view type) { return go.AddComponent(type); })
        .Method("SendMessage",
                [](GameObject& go, const std::string& method, std::optional<std::string> arg) {
                    // SendMessage takes a plain string, so a call without an argument arrives
                    // there exactly like a call with an empty one.
                    return go.SendMessage(method, arg.value_or(std::string()));
                })
        .Static("Find", [](std::string_view nameOrPath) { return GameObject::Find(nameOrPath); });

    // The type argument of GetComponent is a string, as on GameObject, and the lookup is forwarded
    // to the owning object.
    lua::Class<Component>(m, "Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
        .Method("GetComponent", [](const Component& c, std::string_view type) -> Component* {
            // A component that has no game object answers null here instead of dereferencing the
            // missing owner.
            return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
        });
    // The engine keeps the behaviour switch on every component, so the scripts' Behaviour is
    // the component class under a second name.
    lua_State* L = m.L();
    // This has to follow the Component binding: reading the global earlier would push nil and
    // leave Behaviour undefined. The get pushes one value and the set pops it, so the Lua stack
    // ends at the height it had before.
    lua_getglobal(L, "Component");
    lua_setglobal(L, "Behaviour");
}

// Needs Component registered already, as Transform derives from it. Many methods go through
// lambdas because a pointer to a member function carries no default arguments; the defaults
// declared in the C++ header have to be supplied again with value_or and should stay equal to it.
void BindTransforms(lua::Module& m) {
    // The Space values are what the optional last argument of Translate and Rotate accepts.
    lua::Enum(m, "Space", {{"World", Space::World}, {"Self", Space::Self}});
    lua::Class<Transform>(m, "Transform")
        .Base<Component>()
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward, &Transform::SetForward)
        .Property("right", &Transform::right, &Transform::SetRight)
        .Property("up", &Transform::up, &Transform::SetUp)
        .Property("parent", &Transform::parent,
                  [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Method("SetParent",
                [](Transform& t, Transform* p, std::optional<bool> worldPositionStays) {
                    // Passes on the result, so a script can see false when the new parent is the
                    // transform itself or a descendant. Assigning the parent property drops that
                    // result and leaves only the logged error.
                    return t.SetParent(p, worldPositionStays.value_or(true));
                })
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("SetPositionAndRotation", &Transform::SetPositionAndRotation)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("TransformVector", &Transform::TransformVector)
        .Method("InverseTransformVector", &Transform::InverseTransformVector)
        .Method("Translate",
                [](Transform& t, Vector3 v, std::optional<Space> space) {
                    // Self is the default, so the vector is read in the object's own axes: turned
                    // 90 degrees about Y, an object told to move (0, 0, 1) goes along world X.
                    t.Translate(v, space.value_or(Space::Self));
                })
        .Method("Translate",
                [](Transform& t, float x, float y, float z, std::optional<Space> space) {
                    t.Translate(Vector3{x, y, z}, space.value_or(Space::Self));
                })
        .Method("Rotate", [](Transform& t, Vector3 eulers) { t.Rotate(eulers); })
        .Method("Rotate",
                [](Transform& t, float x, float y, float z, std::optional<Space> space) {
                    // Three numbers are Euler angles. The single-vector form above takes no space
                    // and so uses the C++ default, Self.
                    t.Rotate(x, y, z, space.value_or(Space::Self));
                })
        .Method("Rotate",
                [](Transform& t, Vector3 axis, float angle, std::optional<Space> space) {
                    // The axis is read in local axes for Self and in world axes for World.
                    t.Rotate(axis, angle, space.value_or(Space::Self));
                })
        .Method("RotateAround", &Transform::RotateAround)
        .Method("LookAt",
                [](Transform& t, Vector3 target, std::optional<Vector3> up) {
                    t.LookAt(target, up.value_or(Vector3::up()));
                })
        .Method("LookAt", [](Transform& t, const Transform* target, std::optional<Vector3> up) {
            // A null target leaves the rotation as it is.
            if (target) t.LookAt(target, up.value_or(Vector3::up()));
        });

    using Axis = RectTransform::Axis;
    using Edge = RectTransform::Edge;
    // localPosition is not bound again: the Transform entry points at a virtual function, so
    // calling it on a RectTransform reaches the override that works from the anchors.
    lua::Class<RectTransform>(m, "RectTransform")
        .Base<Transform>()
        .Enum("Axis", {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}})
        .Enum("Edge", {{"Left", Edge::Left},
                       {"Right", Edge::Right},
                       {"Top", Edge::Top},
                       {"Bottom", Edge::Bottom}})
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge)
        // Bottom-left, top-left, top-right, bottom-right, as a list.
        .Method("GetWorldCorners", [](const RectTransform& r) {
            const auto corners = r.GetWorldCorners();
            // Copies the fixed array of four into a vector, the type returned to the binder as a
            // list.
            return std::vector<Vector3>(corners.begin(), corners.end());
        });
}

void BindRoutines(lua::Module& m) {
    // Scripts see the C++ type WaitSeconds under the name WaitForSeconds. The constructor stores
    // the number as given, without clamping it.
    lua::Class<engine::WaitSeconds>(m, "WaitForSeconds")
        .Inline()
        .Ctor([](float seconds) { return engine::WaitSeconds{seconds}; })
        .Field("seconds", &engine::WaitSeconds::seconds);
}

}  // namespace

// BindObjects must run before BindTransforms, whose first class names Component as its base.
// BindRoutines names no base.
void BindSceneTypes(lua::Module& m) {
    BindObjects(m);
    BindTransforms(m);
    BindRoutines(m);
}

}  // namespace engine
