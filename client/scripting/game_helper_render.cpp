// GameHelper: the look of whole scene objects (shader, queue, sorting, layer, colour and
// alpha of their renderers; size and colour of their particle systems), global shader
// values and the scene's ambient light and fog, transforms from plain numbers, bones,
// children, destroy calls, and small angle and 2D ray computations.

#include <cmath>
#include <stdexcept>
#include <string>

#include "client/content/resource_node.h"
#include "client/core/collection_pool.h"
#include "client/scripting/game_helper.h"
#include "engine/anim/legacy_animation.h"
#include "engine/physics/physics2d.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/value.h"

namespace corva {

namespace {

// Applies one change to a whole scene subtree or to a single transform on behalf of Lua scripts.
// Collect walks an object and its children depth first, parent before child, and appends matching
// live components to out without clearing it; with includeInactive false, an inactive object ends
// the walk for its whole branch. The renderer and particle members go through the two ForEach
// helpers, which hold the found pointers in a pooled list while the change is applied. The
// remaining members work directly on a transform, on global render state or on plain vectors, and
// BindRender registers the script names.
template <class T>
void Collect(const engine::GameObject& go, bool includeInactive, std::vector<T*>& out) {
    if (!includeInactive && !go.activeInHierarchy()) return;
    for (const auto& c : go.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
    const engine::Transform* tr = go.transform();
    if (!tr) return;
    for (engine::Transform* child : tr->children())
        Collect(*child->gameObject(), includeInactive, out);
}

// Runs f on every renderer under obj through a pooled list.
template <class F>
void ForEachRenderer(engine::GameObject* obj, F&& f) {
    // Collect only appends, so the pool has to hand out an empty list. The list is filled before f
    // runs, so f may change layers or materials without disturbing the walk, but it must not
    // destroy a renderer that is still to come, as the entries are raw pointers.
    auto list = Core::ListPool<engine::Renderer*>::Get();
    Collect(*obj, false, *list);
    for (engine::Renderer* r : *list) f(*r);
    Core::ListPool<engine::Renderer*>::Release(std::move(list));
}

// Particle counterpart of ForEachRenderer. Here the caller chooses whether inactive branches
// count, which lets a change reach effects that are switched off at the moment.
template <class F>
void ForEachParticleSystem(engine::GameObject* obj, bool includeInactive, F&& f) {
    auto list = Core::ListPool<engine::ParticleSystem*>::Get();
    Collect(*obj, includeInactive, *list);
    for (engine::ParticleSystem* p : *list) f(*p);
    Core::ListPool<engine::ParticleSystem*>::Release(std::move(list));
}

// Throws with the member's name in front, as in "SetShader: the object is null", and otherwise
// returns obj so that the check can be chained into a call.
engine::GameObject* Required(engine::GameObject* obj, const char* member) {
    if (!obj) throw std::invalid_argument(std::string(member) + ": the object is null");
    return obj;
}

// Takes a game object or a component, so scripts can pass either one. A null pointer fails both
// casts and ends in the same exception as an object of another type.
engine::Transform* TransformOf(engine::Object* t, const char* member) {
    if (auto* go = dynamic_cast<engine::GameObject*>(t)) return go->transform();
    if (auto* c = dynamic_cast<engine::Component*>(t)) return c->transform();
    throw std::invalid_argument(std::string(member) + ": not a scene object");
}

// The material takes a whole colour, so the current one is read first and its red, green and blue
// are written back as they were.
void SetMaterialAlpha(engine::Material& m, const std::string& property, float alpha) {
    engine::Color c = m.GetColor(property);
    c.a = alpha;
    m.SetColor(property, c);
}

}  // namespace

// A null shader is treated as an empty name. The name is taken once before the walk and compared
// with that of each material, so a material that already uses it is not assigned again.
void GameHelper::SetShader(engine::GameObject* obj, engine::Shader* shader) {
    Required(obj, "SetShader");
    const std::string name = shader ? shader->name() : std::string();
    ForEachRenderer(obj, [&](engine::Renderer& r) {
        if (engine::Material* m = r.material(); m && m->shaderName() != name)
            m->SetShaderName(name);
    });
}

// Renderers without a material are passed over, and the queue is written as given, with no range
// check.
void GameHelper::SetRenderQueue(engine::GameObject* obj, int queue) {
    Required(obj, "SetRenderQueue");
    ForEachRenderer(obj, [&](engine::Renderer& r) {
        if (engine::Material* m = r.material()) m->renderQueue = queue;
    });
}

// The layer goes to the object that carries the renderer, so objects in the tree without one keep
// their layer, the root included.
void GameHelper::SetLayerSortingOrder(engine::GameObject* obj, int layer, int sortingOrder) {
    Required(obj, "SetLayerSortingOrder");
    ForEachRenderer(obj, [&](engine::Renderer& r) {
        r.gameObject()->SetLayer(layer);
        r.SetSortingOrder(sortingOrder);
    });
}

// A null obj throws before out is cleared; after that the earlier contents are gone. An inactive
// obj gives an empty result, because the walk stops at it.
void GameHelper::CollectRenderers(engine::GameObject* obj, std::vector<engine::Renderer*>& out) {
    Required(obj, "CollectRenderers");
    out.clear();
    Collect(*obj, false, out);
}

void GameHelper::SetRenderSortingOrder(engine::GameObject* obj, int sortingOrder) {
    Required(obj, "SetRenderSortingOrder");
    ForEachRenderer(obj, [&](engine::Renderer& r) { r.SetSortingOrder(sortingOrder); });
}

// The root gets its layer directly, since the walk would miss it when it is inactive or has no
// renderer. Descendants without a renderer keep their layer.
void GameHelper::SetRenderLayer(engine::GameObject* obj, int layer) {
    Required(obj, "SetRenderLayer")->SetLayer(layer);
    ForEachRenderer(obj, [&](engine::Renderer& r) { r.gameObject()->SetLayer(layer); });
}

// Turns the id back into a property name and forwards, so a null obj is ignored here as well.
void GameHelper::SetRendersColorByID(engine::GameObject* obj, engine::Color c, int propertyId) {
    SetRendersColor(obj, c, engine::Shader::PropertyName(propertyId));
}

void GameHelper::SetRendersColor(engine::GameObject* obj, engine::Color c,
                                 const std::string& propertyName) {
    // Unlike the alpha setters, this one quietly ignores a null object instead of raising an
    // exception.
    if (!obj) return;
    ForEachRenderer(obj, [&](engine::Renderer& r) {
        if (engine::Material* m = r.material()) m->SetColor(propertyName, c);
    });
}

void GameHelper::SetRendersAlphaByID(engine::GameObject* obj, float alpha, int propertyId) {
    // Checked here as well as in SetRendersAlpha, so that the message names the member the script
    // called.
    SetRendersAlpha(Required(obj, "SetRendersAlphaByID"), alpha,
                    engine::Shader::PropertyName(propertyId));
}

// Replaces the alpha alone. Each material keeps its own red, green and blue, so differently tinted
// parts can fade together without taking on one colour.
void GameHelper::SetRendersAlpha(engine::GameObject* obj, float alpha,
                                 const std::string& propertyName) {
    Required(obj, "SetRendersAlpha");
    ForEachRenderer(obj, [&](engine::Renderer& r) {
        if (engine::Material* m = r.material()) SetMaterialAlpha(*m, propertyName, alpha);
    });
}

void GameHelper::SetShaderGlobalFloatByID(int propertyId, float value) {
    engine::Shader::SetGlobalFloat(propertyId, value);
}

void GameHelper::SetShaderGlobalFloat(const std::string& propertyName, float value) {
    engine::Shader::SetGlobalFloat(propertyName, value);
}

// These are static values of RenderSettings, not of an object, so one call replaces the previous
// set and nothing here restores it. The mode is passed on as a plain number and the fog distances
// are stored without a check of their order. Whether fog is switched on is not touched.
void GameHelper::ChangeRenderSettings(int ambientMode, engine::Color ambientSkyColor,
                                      engine::Color ambientEquatorColor,
                                      engine::Color ambientGroundColor, engine::Color fogColor,
                                      float fogStartDistance, float fogEndDistance) {
    using engine::RenderSettings;
    RenderSettings::ambientMode = ambientMode;
    RenderSettings::ambientSkyColor = ambientSkyColor;
    RenderSettings::ambientEquatorColor = ambientEquatorColor;
    RenderSettings::ambientGroundColor = ambientGroundColor;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
}

// Inactive branches are included, so an effect that is hidden now already has its size when it is
// shown later. The multiplier is assigned, not multiplied: calling with 2 and then with 3 leaves
// 3, not 6.
void GameHelper::SetPaticaleScale(engine::GameObject* gameObj, float scale) {
    Required(gameObj, "SetPaticaleScale");
    ForEachParticleSystem(gameObj, true,
                          [&](engine::ParticleSystem& p) { p.main.startSizeMultiplier = scale; });
}

void GameHelper::SetParticleSystemColor(engine::GameObject* go, engine::Color color,
                                        bool containChildren) {
    Required(go, "SetParticleSystemColor");
    // The object's own system is set before the walk, which would skip it if the object were
    // inactive. When the walk does reach it, the same colour is simply written a second time.
    if (auto* own = go->GetComponent<engine::ParticleSystem>()) own->main.startColor = color;
    if (!containChildren) return;
    ForEachParticleSystem(go, false, [&](engine::ParticleSystem& p) { p.main.startColor = color; });
}

// Follows the same two steps as SetParticleSystemColor, but replaces only the alpha of the start
// colour, so each system keeps its own tint.
void GameHelper::SetParticleSystemAlpha(engine::GameObject* go, float alpha, bool containChildren) {
    Required(go, "SetParticleSystemAlpha");
    if (auto* own = go->GetComponent<engine::ParticleSystem>()) own->main.startColor.a = alpha;
    if (!containChildren) return;
    ForEachParticleSystem(go, false,
                          [&](engine::ParticleSystem& p) { p.main.startColor.a = alpha; });
}

// Relative to the parent, while SetObjectPos takes a world position. Under a parent at (10, 0, 0)
// without rotation or scale, passing (1, 0, 0) here puts the object at world (11, 0, 0).
void GameHelper::SetObjectLocPos(engine::Object* t, float x, float y, float z) {
    TransformOf(t, "SetObjectLocPos")->SetLocalPosition({x, y, z});
}

void GameHelper::SetObjectPos(engine::Object* t, float x, float y, float z) {
    TransformOf(t, "SetObjectPos")->SetPosition({x, y, z});
}

// Euler angles relative to the parent; they replace the previous rotation and are not added to it.
void GameHelper::SetObjectRotate(engine::Object* t, float x, float y, float z) {
    TransformOf(t, "SetObjectRotate")->SetLocalEulerAngles({x, y, z});
}

void GameHelper::SetObjectScale(engine::Object* t, float x, float y, float z) {
    TransformOf(t, "SetObjectScale")->SetLocalScale({x, y, z});
}

// Each flag resets one part to its neutral local value, so with the three set the object sits
// exactly on its parent's frame. The flags come in the order position, scale, rotation.
void GameHelper::ResetTransform(engine::Transform* transform, bool positon, bool scale,
                                bool rotation) {
    if (!transform) throw std::invalid_argument("ResetTransform: the transform is null");
    if (positon) transform->SetLocalPosition({0, 0, 0});
    if (scale) transform->SetLocalScale({1, 1, 1});
    if (rotation) transform->SetLocalRotation(engine::Quaternion::identity());
}

// Takes a world point into the local space of tf, since it is the world-to-local matrix that is
// applied. For a tf at world (10, 0, 0) without rotation or scale, (12, 0, 0) comes back as (2, 0,
// 0).
engine::Vector3 GameHelper::MultiplyPoint3x4(engine::Transform* tf, engine::Vector3 vt) {
    if (!tf) throw std::invalid_argument("MultiplyPoint3x4: the transform is null");
    return tf->worldToLocalMatrix().MultiplyPoint3x4(vt);
}

// Falls back to root when the name is not found, so a result equal to root can mean a miss. Null
// comes back only for a null root.
engine::Transform* GameHelper::GetBone(engine::Transform* root, std::string_view boneName) {
    if (!root) return nullptr;
    engine::Transform* bone = root->Find(boneName);
    return bone ? bone : root;
}

void GameHelper::DestoryAllChild(engine::Transform* trans) {
    if (!trans) throw std::invalid_argument("DestoryAllChild: the transform is null");
    // The children are copied out first, because destroying one immediately changes the child list
    // that the loop would still be iterating.
    std::vector<engine::GameObject*> children;
    children.reserve(static_cast<size_t>(trans->childCount()));
    for (engine::Transform* child : trans->children()) children.push_back(child->gameObject());
    for (engine::GameObject* go : children) engine::DestroyImmediate(go);
}

void GameHelperExtension::DestoryAllChild(engine::Transform* trans) {
    GameHelper::DestoryAllChild(trans);
}

// A null transform drops the call without an error. The node is added on first use and found again
// later, so several calls for one object go to the same ResourceNode.
void GameHelper::AddDestoryCall(engine::Transform* t, std::function<void()> call) {
    if (!t) return;
    engine::GameObject* go = t->gameObject();
    ResourceNode* node = go->GetComponent<ResourceNode>();
    if (!node) node = go->AddComponent<ResourceNode>();
    node->AddDestroyCall(std::move(call));
}

// Takes degrees, measured from +z towards +x with y left at 0: an input of 0 gives (0, 0, 1) and
// 90 gives about (1, 0, 0). The factor converts to the radians that sin and cos expect.
engine::Vector3 GameHelper::AngelToVector(float angel) {
    const float a = angel * 0.017453292f;
    return {std::sin(a), 0, std::cos(a)};
}

// The angle to +z carries no side: (1, 0, 0) and (-1, 0, 0) give the same result. It therefore
// undoes AngelToVector only for inputs from 0 to 180.
float GameHelper::VectorToAngle(engine::Vector3 vector) {
    return engine::Vector3::Angle(vector, engine::Vector3{0, 0, 1});
}

// Uses x and y only, and measures from the direction that leads from b to a round to the -x axis.
// With a at (1, 2) and b at (4, 2) that direction is (-3, 0), so the angle is 0.
float GameHelper::SignedAngle(engine::Vector3 a, engine::Vector3 b) {
    return engine::Vector2::SignedAngle(engine::Vector2{a.x - b.x, a.y - b.y},
                                        engine::Vector2{-1, 0});
}

// Casts in the xy plane: z of the start and of the direction is dropped, and the returned point
// has z 0. A miss gives nullopt, which keeps it apart from a hit at the origin.
std::optional<engine::Vector3> GameHelper::GetHitPos(engine::Vector3 sPos, engine::Vector3 sdir) {
    const auto hit = engine::Physics2D::Raycast({sPos.x, sPos.y}, {sdir.x, sdir.y});
    if (!hit) return std::nullopt;
    return engine::Vector3{hit->point.x, hit->point.y, 0};
}

// The strings are the names that scripts call, so they have to keep their spelling even where it
// is odd.
void GameHelper::BindRender(lua::Module& m) {
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("SetShader", &GameHelper::SetShader)
        .Static("SetRenderQueue", &GameHelper::SetRenderQueue)
        .Static("SetLayerSortingOrder", &GameHelper::SetLayerSortingOrder)
        .Static("SetRenderSortingOrder", &GameHelper::SetRenderSortingOrder)
        .Static("SetRenderLayer", &GameHelper::SetRenderLayer)
        .Static("SetRendersColorByID", &GameHelper::SetRendersColorByID)
        .Static("SetRendersColor", &GameHelper::SetRendersColor)
        .Static("SetRendersAlphaByID", &GameHelper::SetRendersAlphaByID)
        .Static("SetRendersAlpha", &GameHelper::SetRendersAlpha)
        .Static("SetShaderGlobalFloatByID", &GameHelper::SetShaderGlobalFloatByID)
        .Static("SetShaderGlobalFloat", &GameHelper::SetShaderGlobalFloat)
        .Static("ChangeRenderSettings", &GameHelper::ChangeRenderSettings)
        .Static("SetPaticaleScale", &GameHelper::SetPaticaleScale)
        .Static("SetParticleSystemColor", &GameHelper::SetParticleSystemColor)
        .Static("SetParticleSystemAlpha", &GameHelper::SetParticleSystemAlpha)
        .Static("SetObjectLocPos", &GameHelper::SetObjectLocPos)
        .Static("SetObjectPos", &GameHelper::SetObjectPos)
        .Static("SetObjectRotate", &GameHelper::SetObjectRotate)
        .Static("SetObjectScale", &GameHelper::SetObjectScale)
        .Static("ResetTransform", &GameHelper::ResetTransform)
        .Static("MultiplyPoint3x4", &GameHelper::MultiplyPoint3x4)
        .Static("GetBone", &GameHelper::GetBone)
        .Static("DestoryAllChild", &GameHelper::DestoryAllChild)
        .Static("AddDestoryCall",
                [](engine::Transform* t, const lua::Function<void()>& call) {
                    // Checked up front, so that the mistake is raised at the script's own call and
                    // not later, when the node runs its calls. The lambda holds its own copy of
                    // the function because it outlives this call.
                    if (!call) throw lua::Error("AddDestoryCall needs a function");
                    AddDestoryCall(t, [call] { call(); });
                })
        .Static("AngelToVector", &GameHelper::AngelToVector)
        .Static("VectorToAngle", &GameHelper::VectorToAngle)
        .Static("SignedAngle", &GameHelper::SignedAngle)
        .Static("GetHitPos", &GameHelper::GetHitPos);
}

}  // namespace corva
