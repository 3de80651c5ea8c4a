// GameHelper's renderer, particle and scene-object members: whole objects changed in one
// call on their own material copies, inactive children skipped or reached as each member
// says, null objects, transforms from numbers, bones, children, destroy calls (also after
// the VM closed), angles and the 2D ray; every member called once from a fixture script.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "client/content/resource_node.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/legacy_animation.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Builds a small tree on demand and gives short access to its renderers. Tests that need no tree
// leave the pointers null.
class ApiRenderTest : public ScriptingTest {
  protected:
    // root (renderer) / a (renderer) / b (inactive, renderer), sharing one material.
    GameObject* Tree() {
        shared = engine::NewAsset<engine::Material>("Standard");
        // Three different channels, so that a later 0.2 in red proves the colour is still the
        // first one.
        shared->SetColor("_Color", {0.2f, 0.4f, 0.6f, 1});
        root = GameObject::Create("root");
        a = GameObject::Create("a");
        b = GameObject::Create("b");
        a->transform()->SetParent(root->transform(), false);
        b->transform()->SetParent(root->transform(), false);
        for (GameObject* go : {root, a, b})
            go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(shared);
        // Switched off after its renderer is in place, so b differs from a in activity alone and
        // shows whether a member skips inactive children.
        b->SetActive(false);
        return root;
    }
    // Looks up the base type, which finds the MeshRenderer that Tree added.
    static engine::Renderer* R(GameObject* go) { return go->GetComponent<engine::Renderer>(); }
    engine::Material* shared = nullptr;
    GameObject *root = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(ApiRenderTest, RendererMembersChangeActiveRenderersOnTheirOwnMaterials) {
    Tree();
    // Outside the tree but on the same material: it would change colour too if a member wrote to
    // the shared material.
    GameObject* other = GameObject::Create("other");
    other->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(shared);

    GameHelper::SetRendersColor(root, Color::red(), "_Color");
    EXPECT_EQ(R(root)->material()->GetColor("_Color"), Color::red());
    EXPECT_EQ(R(a)->material()->GetColor("_Color"), Color::red());
    EXPECT_EQ(shared->GetColor("_Color").r, 0.2f) << "the shared material is untouched";
    EXPECT_EQ(R(other)->sharedMaterial()->GetColor("_Color").r, 0.2f);
    EXPECT_EQ(R(b)->material()->GetColor("_Color").r, 0.2f) << "an inactive child is skipped";

    // Builds on the red set above: the expected {1, 0, 0, 0.25} shows that alpha is replaced and
    // the other channels stay.
    GameHelper::SetRendersAlpha(root, 0.25f, "_Color");
    EXPECT_EQ(R(a)->material()->GetColor("_Color"), (Color{1, 0, 0, 0.25f})) << "RGB kept";
    const int tint = engine::Shader::PropertyToID("_TintColor");
    // Written by id and read back by name, so both have to lead to the same property.
    GameHelper::SetRendersColorByID(root, Color::blue(), tint);
    GameHelper::SetRendersAlphaByID(root, 0.5f, tint);
    EXPECT_EQ(R(root)->material()->GetColor("_TintColor"), (Color{0, 0, 1, 0.5f}));

    GameHelper::SetShader(root, engine::Shader::Find("Custom/Fade"));
    EXPECT_EQ(R(a)->material()->shaderName(), "Custom/Fade");
    EXPECT_EQ(shared->shaderName(), "Standard");
    GameHelper::SetRenderQueue(root, 3100);
    EXPECT_EQ(R(root)->material()->renderQueue, 3100);
    // Still -1, the value of a material whose queue was not set, because b is inactive.
    EXPECT_EQ(R(b)->material()->renderQueue, -1);

    GameHelper::SetRenderSortingOrder(root, 7);
    EXPECT_EQ(R(a)->sortingOrder(), 7);
    EXPECT_EQ(R(b)->sortingOrder(), 0);
    // Sets two things in one call, the layer to 5 and the order to 9, and passes over the inactive
    // b for both.
    GameHelper::SetLayerSortingOrder(root, 5, 9);
    EXPECT_EQ(a->layer(), 5);
    EXPECT_EQ(R(a)->sortingOrder(), 9);
    EXPECT_EQ(b->layer(), 0);
}

// Null is handled in two ways: the colour setters ignore it, while the alpha, shader, layer and
// particle scale members throw std::invalid_argument. Scripts can depend on either, so keep the
// split when changing a member.
TEST_F(ApiRenderTest, NullObjectsAndObjectsWithoutRenderers) {
    EXPECT_NO_THROW(GameHelper::SetRendersColor(nullptr, Color::red(), "_Color"));
    EXPECT_NO_THROW(GameHelper::SetRendersColorByID(nullptr, Color::red(), 1));
    EXPECT_THROW(GameHelper::SetRendersAlpha(nullptr, 1, "_Color"), std::invalid_argument);
    EXPECT_THROW(GameHelper::SetRendersAlphaByID(nullptr, 1, 1), std::invalid_argument);
    EXPECT_THROW(GameHelper::SetShader(nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(GameHelper::SetRenderLayer(nullptr, 1), std::invalid_argument);
    EXPECT_THROW(GameHelper::SetPaticaleScale(nullptr, 1), std::invalid_argument);

    GameObject* bare = GameObject::Create("bare");
    GameHelper::SetRenderLayer(bare, 4);
    EXPECT_EQ(bare->layer(), 4) << "its own layer even without a renderer";
    // The layer stays 4 and does not become 6: this member changes objects through their
    // renderers, while SetRenderLayer also sets the object it was given.
    GameHelper::SetLayerSortingOrder(bare, 6, 1);
    EXPECT_EQ(bare->layer(), 4) << "nothing without a renderer";
}

TEST_F(ApiRenderTest, ParticleMembersReachInactiveSystemsOnlyForTheScale) {
    GameObject* fx = GameObject::Create("fx");
    GameObject* child = GameObject::Create("spark");
    child->transform()->SetParent(fx->transform(), false);
    auto* own = fx->AddComponent<engine::ParticleSystem>();
    auto* inner = child->AddComponent<engine::ParticleSystem>();
    // Inactive from here until it is switched on again below; the scale reaches it in this state,
    // the colour does not.
    child->SetActive(false);

    // A fraction is used on purpose: passed through an integer, 0.5 would end up as 0.
    GameHelper::SetPaticaleScale(fx, 0.5f);
    EXPECT_EQ(own->main.startSizeMultiplier, 0.5f) << "a half stays a half";
    EXPECT_EQ(inner->main.startSizeMultiplier, 0.5f) << "inactive systems too";
    GameHelper::SetParticleSystemColor(fx, Color::green(), true);
    EXPECT_EQ(own->main.startColor, Color::green());
    EXPECT_EQ(inner->main.startColor, Color::white()) << "inactive child untouched";
    // Active again, so the alpha call reaches it. It was left white before, hence the expected {1,
    // 1, 1, 0.3}.
    child->SetActive(true);
    GameHelper::SetParticleSystemAlpha(fx, 0.3f, true);
    EXPECT_EQ(inner->main.startColor, (Color{1, 1, 1, 0.3f}));
    // With false the child is left out. White and blue both have a blue channel of 1, so it is
    // red, 1 for white and 0 for blue, that tells them apart.
    GameHelper::SetParticleSystemColor(fx, Color::blue(), false);
    EXPECT_EQ(inner->main.startColor.b, 1.0f);
    EXPECT_EQ(inner->main.startColor.r, 1.0f) << "without children only its own";
}

TEST_F(ApiRenderTest, GlobalsAndRenderSettings) {
    GameHelper::SetShaderGlobalFloat("_FogAmount", 0.75f);
    EXPECT_EQ(engine::Shader::GetGlobalFloat(engine::Shader::PropertyToID("_FogAmount")), 0.75f);
    GameHelper::SetShaderGlobalFloatByID(engine::Shader::PropertyToID("_Wind"), 2);
    EXPECT_EQ(engine::Shader::GetGlobalFloat(engine::Shader::PropertyToID("_Wind")), 2.0f);
    // Switched on beforehand, so that the last check can tell whether the call changes it.
    engine::RenderSettings::fog = true;
    // The colours go in as sky, equator, ground and fog. Four different ones are passed, so that
    // two swapped arguments would show.
    GameHelper::ChangeRenderSettings(1, Color::red(), Color::green(), Color::blue(), Color::white(),
                                     10, 90);
    using engine::RenderSettings;
    EXPECT_EQ(RenderSettings::ambientMode, 1);
    EXPECT_EQ(RenderSettings::ambientSkyColor, Color::red());
    EXPECT_EQ(RenderSettings::ambientEquatorColor, Color::green());
    EXPECT_EQ(RenderSettings::ambientGroundColor, Color::blue());
    EXPECT_EQ(RenderSettings::fogColor, Color::white());
    EXPECT_EQ(RenderSettings::fogStartDistance, 10);
    EXPECT_EQ(RenderSettings::fogEndDistance, 90);
    EXPECT_TRUE(RenderSettings::fog) << "whether fog is on is not touched";
}

TEST_F(ApiRenderTest, TransformsBonesChildrenAndDestroyCalls) {
    Tree();
    root->transform()->SetPosition({10, 0, 0});
    GameHelper::SetObjectLocPos(a, 1, 2, 3);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{1, 2, 3}));
    // A world position this time: root stands at x 10 without rotation or scale, so world x 1
    // becomes local x 1 - 10 = -9.
    GameHelper::SetObjectPos(a->transform(), 1, 2, 3);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{-9, 2, 3}));
    GameHelper::SetObjectScale(a, 2, 2, 2);
    GameHelper::SetObjectRotate(a, 0, 90, 0);
    EXPECT_NEAR(a->transform()->localEulerAngles().y, 90, 1e-3);
    // Takes a world point into the local space of a, which stands at {1, 2, 3}. The point {1, 2,
    // 5} is 2 further along world z; the turn of 90 degrees about y makes that the local -x
    // direction, and the scale of 2 halves it to -1.
    const Vector3 local = GameHelper::MultiplyPoint3x4(a->transform(), {-9 + 10, 2, 3 + 2});
    EXPECT_NEAR(local.x, -1, 1e-5) << "through rotation and scale";
    EXPECT_NEAR(local.z, 0, 1e-5);
    // The second flag is the one for the scale: it is false, and the scale of 2 survives while the
    // position goes to zero.
    GameHelper::ResetTransform(a->transform(), true, false, true);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(a->transform()->localScale(), (Vector3{2, 2, 2}));

    GameObject* hand = GameObject::Create("hand");
    hand->transform()->SetParent(a->transform(), false);
    EXPECT_EQ(GameHelper::GetBone(root->transform(), "a/hand"), hand->transform());
    EXPECT_EQ(GameHelper::GetBone(root->transform(), "a"), a->transform());
    // An unknown path gives back the transform the search started from, not null. A caller that
    // must know whether the bone exists has to compare the result with the root; null comes back
    // for a null root.
    EXPECT_EQ(GameHelper::GetBone(root->transform(), "foot"), root->transform());
    EXPECT_EQ(GameHelper::GetBone(nullptr, "a"), nullptr);

    int calls = 0;
    // The call hangs on a ResourceNode component that is added to the object, so it runs when that
    // object is destroyed.
    GameHelper::AddDestoryCall(a->transform(), [&] { ++calls; });
    EXPECT_NE(a->GetComponent<ResourceNode>(), nullptr);
    // A null transform is accepted and the call is dropped: the count below is 1, from a alone.
    GameHelper::AddDestoryCall(nullptr, [&] { ++calls; });
    // Reaches inactive children too: b is off, and the child count still drops to 0.
    GameHelperExtension::DestoryAllChild(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 0) << "gone in the same frame";
    EXPECT_EQ(calls, 1);
    GameHelper::DestoryAllChild(root->transform());  // no children: nothing
    EXPECT_NE(GameObject::Find("root"), nullptr);
}

TEST_F(ApiRenderTest, AnglesAndThe2DRay) {
    struct Case {
        float angle;
        Vector3 direction;
    };
    // Angles are measured from +z towards +x, so 90 is {1, 0, 0}. The second function has to undo
    // the first, and a half turn must come back as 180, not -180.
    for (const Case& c : std::vector<Case>{{0, {0, 0, 1}}, {90, {1, 0, 0}}, {180, {0, 0, -1}}}) {
        const Vector3 v = GameHelper::AngelToVector(c.angle);
        EXPECT_NEAR(v.x, c.direction.x, 1e-6) << c.angle;
        EXPECT_NEAR(v.z, c.direction.z, 1e-6) << c.angle;
        EXPECT_NEAR(GameHelper::VectorToAngle(c.direction), c.angle, 1e-4);
    }
    // The arguments are points, and the angle is that of the way from the first to the second,
    // measured clockwise from +x. From {0, 1} to {0, 0} leads straight down, which is 90; from {5,
    // 2} to {5, 3} leads up, which is -90.
    EXPECT_NEAR(GameHelper::SignedAngle({0, 1, 0}, {0, 0, 0}), 90, 1e-4);
    EXPECT_NEAR(GameHelper::SignedAngle({5, 2, 0}, {5, 3, 0}), -90, 1e-4);
    EXPECT_NEAR(GameHelper::SignedAngle({-1, 7, 0}, {0, 7, 0}), 0, 1e-4);

    // A box at x 10 (2 wide), a circle at x 20, a triangle above; the "Ignore Raycast"
    // layer is not struck.
    GameObject* box = GameObject::Create("box");
    box->transform()->SetPosition({10, 0, 0});
    box->AddComponent<engine::BoxCollider2D>()->size = {2, 2};
    GameObject* circle = GameObject::Create("circle");
    // The object stays at the origin and its offset puts the circle at x 20. The expected 19.5
    // below is its near edge with the default radius of 0.5.
    circle->AddComponent<engine::CircleCollider2D>()->offset = {20, 0};
    GameObject* tri = GameObject::Create("tri");
    // The lower edge lies at y 5 and crosses x 0, so a ray straight up from the origin meets it at
    // 5.
    tri->AddComponent<engine::PolygonCollider2D>()->points = {{-1, 5}, {1, 5}, {0, 7}};
    GameObject* ignored = GameObject::Create("ignored");
    ignored->transform()->SetPosition({0, -5, 0});
    ignored->AddComponent<engine::BoxCollider2D>();
    ignored->SetLayer(engine::Physics2D::kIgnoreRaycastLayer);

    // The box spans x 9 to 11, so the ray stops at 9. The start's z of 4 plays no part, and the
    // hit comes back with z 0.
    auto hit = GameHelper::GetHitPos({0, 0, 4}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->x, 9, 1e-5);
    EXPECT_EQ(hit->z, 0);
    // An inactive object's collider is not struck, which opens the way to the circle.
    box->SetActive(false);
    // A direction of length 3 does not stretch the result: the hit is at 19.5, so its heading is
    // what counts.
    hit = GameHelper::GetHitPos({0, 0, 0}, {3, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->x, 19.5f, 1e-5) << "the circle behind";
    hit = GameHelper::GetHitPos({0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->y, 5, 1e-5);
    EXPECT_FALSE(GameHelper::GetHitPos({0, 0, 0}, {0, -1, 0})) << "ignored layer";
    EXPECT_FALSE(GameHelper::GetHitPos({0, 0, 0}, {-1, 0, 0}));
    // A zero direction gives no hit, as it points nowhere.
    EXPECT_FALSE(GameHelper::GetHitPos({0, 0, 0}, {0, 0, 0}));
    hit = GameHelper::GetHitPos({20, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit) << "a ray from inside strikes at its origin";
    EXPECT_EQ(hit->x, 20);
}

TEST_F(ApiRenderTest, AFixtureScriptCallsEveryMemberAndADestroyCallOutlivesTheVm) {
    engine::RegisterRenderTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterAnimTypes();
    // Set before StartLua, so that the engine types and the GameHelper members are bound in the
    // state that the script runs in.
    extraBinder = [](lua::Module& m) {
        BindEngine(m);
        GameHelper::Bind(m);
    };
    StartLua("start");
    Tree();
    root->AddComponent<engine::ParticleSystem>();
    GameObject::Create("wall")->AddComponent<engine::BoxCollider2D>()->offset = {4, 0};
    std::ifstream in(Fixture("bindings/game_helper_render.lua"));
    Run(std::string((std::istreambuf_iterator<char>(in)), {}));
    // The script leaves its outcome in a global. The checks after it look at the scene itself, so
    // they also show that the calls reached the native objects.
    EXPECT_EQ(Global<std::string>("renderResult"), "ok 4 90 nil");
    EXPECT_EQ(R(a)->sortingOrder(), 3);
    EXPECT_EQ(root->GetComponent<engine::ParticleSystem>()->main.startSizeMultiplier, 1.5f);
    EXPECT_EQ(a->transform()->localPosition(), (Vector3{1, 2, 3}));

    // The scripts' destroy call on a child that outlives the VM: harmless.
    AllSingleton::DisposeAll();
    // An ASSERT, because with the VM still open the destroy below would not test what it is meant
    // to.
    ASSERT_EQ(LuaClient::GetMainState(), nullptr);
    // Destroying root takes its child a along, so the call registered from the script comes due
    // when there is no Lua state left to run it in.
    EXPECT_NO_THROW(engine::DestroyImmediate(GameObject::Find("root")));
}

}  // namespace
}  // namespace corva::testing
