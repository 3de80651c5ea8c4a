// Indicators and effect components: range colours, the warning pulse and its forms, buff
// icon placement, colour records, trails, masks, the boss shadow and curve holders.

#include <gtest/gtest.h>

#include "client/combat/effect_components.h"
#include "client/combat/hurt_tag.h"
#include "client/combat/indicators.h"
#include "client/units/step_driven.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/assets/data_asset.h"
#include "engine/math/random.h"
#include "engine/render/material.h"
#include "engine/render/render_types.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Color;

// Checks small visual components by setting their public fields by hand, running a few frames and
// reading back what reached the renderers, materials and transforms. Where a result is read
// matters: some components write to the shared material, some to a copy of their own, and the
// warning areas to a property block on each renderer. Most setters act at once, while work tied to
// a component's start or update needs a frame first. Out-of-range indices and unset fields are
// tried along the way.
class IndicatorTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Copies of templates carry only registered component types.
        engine::RegisterRenderTypes();
    }
    // Sets the shared material, so passing one material to several calls gives renderers that
    // change colour together.
    engine::Renderer* RendererWith(engine::Material* m, const char* name = "r") {
        auto* r = engine::GameObject::Create(name)->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }
    engine::Material* Mat() { return engine::NewAsset<engine::Material>("Unlit"); }
    // Reads the renderer's property block, not its material, because the warning pulse writes its
    // alpha there.
    static float Alpha(engine::Renderer* r) {
        engine::MaterialPropertyBlock b;
        r->GetPropertyBlock(b);
        return b.GetFloat("_Alpha");
    }
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
};

TEST_F(IndicatorTest, RangeAreasColourSharedMaterialsAndControllersTheirOwnCopy) {
    engine::Material* shared = Mat();
    auto* area = engine::GameObject::Create("area")->AddComponent<SkillRangeArea>();
    area->renderers = {RendererWith(shared), RendererWith(shared)};
    area->colors = {red, green};
    area->SetColor(0);
    EXPECT_FALSE(shared->HasProperty("_Color")) << "1-based: 0 does nothing";
    area->SetColor(1);
    EXPECT_EQ(shared->GetColor("_Color"), red);
    // There are only two colours, so 3 is past the end and the red from index 1 stays.
    area->SetColor(3);
    EXPECT_EQ(shared->GetColor("_Color"), red);

    engine::Renderer* r = RendererWith(shared, "range");
    auto* ctl = r->gameObject()->AddComponent<SkillRangeController>();
    ctl->targetRender = r;
    ctl->matColors = {blue, green};
    // Counted from 0 here, unlike SkillRangeArea: index 1 of {blue, green} is green.
    ctl->colorIndex = 1;
    ctl->radius = 4;
    // The first frame makes the controller's own material and applies the index and radius set
    // above. After that the setters write to the copy directly, so the later checks need no frame.
    Frames(1);
    ASSERT_TRUE(ctl->instanceMaterial);
    EXPECT_NE(r->sharedMaterial(), shared);
    EXPECT_EQ(ctl->instanceMaterial->GetColor("_Color"), green);
    EXPECT_EQ(ctl->instanceMaterial->GetFloat("_Radius"), 4);
    ctl->SetColorIndex(0);
    ctl->SetRadius(6);
    EXPECT_EQ(ctl->instanceMaterial->GetColor("_Color"), blue);
    EXPECT_EQ(ctl->instanceMaterial->GetFloat("_Radius"), 6);
    EXPECT_EQ(shared->GetColor("_Color"), red) << "the shared material kept its colour";
    // Without a material the setters touch nothing.
    auto* bare = engine::GameObject::Create("bare")->AddComponent<SkillRangeController>();
    bare->targetRender = engine::GameObject::Create("nomat")->AddComponent<engine::MeshRenderer>();
    Frames(1);
    // The radius is still stored in the field, though there is no material to receive it.
    bare->SetRadius(2);
    EXPECT_FALSE(bare->instanceMaterial);
    EXPECT_EQ(bare->radius, 2);
}

TEST_F(IndicatorTest, TheWarningPulseRepeatsAlongItsCurve) {
    auto* w = engine::GameObject::Create("warn")->AddComponent<WarningArea>();
    engine::Renderer* a = RendererWith(Mat(), "a");
    engine::Renderer* b = RendererWith(Mat(), "b");
    w->renderers = {a, b};
    // Both keys have slope 1, so the curve is a straight line and an alpha can be read as the time
    // it was taken at.
    w->warningCurve = engine::AnimationCurve{{0, 0, 1, 1}, {1, 1, 1, 1}};  // alpha = t
    w->colors = {red, green};
    // The colour index counts from 0 here: 1 picks green.
    w->CreateWarning(1, {1, 0, 2}, 3, 1, {1, 0, 10}, 0, true, true);
    EXPECT_EQ(w->transform()->position(), (engine::Vector3{1, 0, 2}));
    EXPECT_EQ(w->radius, 3);
    std::vector<float> times;
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i) {
        // The time is noted before the frame and the alpha after it, so entry i of both lists
        // belongs to the same frame.
        times.push_back(w->time);
        Frames(1, 0.3f);
        alphas.push_back(Alpha(b));
    }
    EXPECT_EQ(times.size(), 5u);
    // 0.9 + 0.3 = 1.2 runs past the end of the pulse. The time then starts again from 0; the 0.2
    // left over is dropped.
    const float expect[] = {0, 0.3f, 0.6f, 0.9f, 0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(times[i], expect[i], 1e-5f) << i;
    // A frame evaluates the curve first and moves the time on afterwards. The second frame
    // therefore shows 0.3, although the time already stands at 0.6 when it ends.
    EXPECT_NEAR(alphas[1], 0.3f, 1e-5f);
    EXPECT_NEAR(Alpha(a), Alpha(b), 1e-6f) << "one block for every renderer";
    engine::MaterialPropertyBlock block;
    a->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_Color"), green);
    // The current index again does nothing, even after the colours changed.
    w->colors[1] = blue;
    w->SetColor(1);
    a->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_Color"), green);
    w->StopWarning();
    EXPECT_EQ(Alpha(a), 1);
    EXPECT_FALSE(w->start);
    // A pulse of no length holds the curve's start instead of dividing by zero.
    w->duration = 0;
    w->StartWarning();
    Frames(2, 0.3f);
    // StopWarning left the alpha at 1, so the 0 can only come from the restarted pulse.
    EXPECT_EQ(Alpha(a), 0);
    EXPECT_EQ(w->time, 0);
}

TEST_F(IndicatorTest, FanEdgesAndRingInnerScale) {
    auto* fan = engine::GameObject::Create("fan")->AddComponent<WarningFan>();
    engine::Renderer* r = RendererWith(Mat());
    fan->renderers = {r};
    fan->left = engine::GameObject::Create("left")->transform();
    fan->right = engine::GameObject::Create("right")->transform();
    fan->root = engine::GameObject::Create("root")->transform();
    // The 90 degrees are split evenly about the direction: the material gets the half angle 45,
    // the left edge turns by -45, read back as 315, and the right edge by 45. The root is scaled
    // by the radius 5.
    fan->CreateWarning(-1, {}, 5, 0, {0, 0, 1}, 90, false, false);
    engine::MaterialPropertyBlock b;
    r->GetPropertyBlock(b);
    EXPECT_EQ(b.GetFloat("_Angle"), 45);
    EXPECT_NEAR(fan->left->localEulerAngles().y, 315, 1e-3f);
    EXPECT_NEAR(fan->right->localEulerAngles().y, 45, 1e-3f);
    EXPECT_EQ(fan->root->localScale(), (engine::Vector3{5, 5, 5}));
    auto* ring = engine::GameObject::Create("ring")->AddComponent<WarningRing>();
    ring->inner = engine::GameObject::Create("inner")->transform();
    // The ring has neither renderers nor colours, so this also shows that CreateWarning copes with
    // empty lists.
    ring->CreateWarning(0, {}, 4, 2, {0, 0, 1}, 0, true, false);
    EXPECT_EQ(ring->inner->localScale(), (engine::Vector3{2, 2, 2}));
}

TEST_F(IndicatorTest, BuffIconsAreCentredOnTheBar) {
    engine::GameObject* icon = engine::GameObject::Create("icon");
    icon->AddComponent<engine::SpriteRenderer>();
    icon->SetActive(false);
    auto* bar = engine::GameObject::Create("bar")->AddComponent<BuffBar>();
    EXPECT_EQ(bar->AddBuffIcon(nullptr), nullptr) << "no template";
    bar->baseBuffIcon = icon;
    auto* sprite = engine::NewAsset<engine::Sprite>();
    struct Case {
        int icons;
        std::vector<float> xs;
    };
    // Icons stand 0.23 apart, centred on 0: x = (i - (n - 1) / 2) * 0.23. For n = 2 that is -0.115
    // and 0.115, for n = 3 it is -0.23, 0 and 0.23.
    const Case cases[] = {{1, {0}}, {2, {-0.115f, 0.115f}}, {3, {-0.23f, 0, 0.23f}}};
    std::vector<engine::GameObject*> made;
    // The icons pile up from case to case, so each new one must also move those already on the
    // bar.
    for (const Case& c : cases) {
        while (static_cast<int>(made.size()) < c.icons) made.push_back(bar->AddBuffIcon(sprite));
        for (int i = 0; i < c.icons; ++i)
            EXPECT_NEAR(made[i]->transform()->localPosition().x, c.xs[i], 1e-6f) << c.icons;
    }
    EXPECT_EQ(made[0]->GetComponent<engine::SpriteRenderer>()->sprite(), sprite);
    EXPECT_EQ(made[0]->transform()->parent(), bar->transform());
    // Taking out the middle one of three makes the outer two close up to the places of a pair.
    bar->RemoveBuffIcon(made[1]);
    EXPECT_NEAR(made[0]->transform()->localPosition().x, -0.115f, 1e-6f);
    EXPECT_NEAR(made[2]->transform()->localPosition().x, 0.115f, 1e-6f);
    // The bar turns to its look target.
    bar->lookTarget = engine::GameObject::Create("camera")->transform();
    // The bar stands at the origin, so facing this point means looking along -z.
    bar->lookTarget->SetPosition({0, 0, -10});
    Frames(1);
    EXPECT_NEAR(bar->transform()->forward().z, -1, 1e-5f);
}

TEST_F(IndicatorTest, ColourRecordsTrailsMasksAndShadows) {
    engine::GameObject* go = engine::GameObject::Create("fx");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.startColor = red;
    auto* mr = go->AddComponent<engine::MeshRenderer>();
    engine::Material* m = Mat();
    m->SetColor("_TintColor", green);
    mr->SetSharedMaterial(m);
    auto* mod = go->AddComponent<ParticleColorModify>();
    mod->particles = {ps};
    mod->meshRenders = {mr};
    mod->SetParticleColor(blue);
    // The second change must not renew the record: the reset would then bring back blue instead of
    // red.
    mod->SetParticleColor(Color{1, 1, 0, 1});
    EXPECT_EQ(ps->main.startColor, (Color{1, 1, 0, 1}));
    mod->ResetColor();
    EXPECT_EQ(ps->main.startColor, red) << "the colours from before the first change";
    EXPECT_EQ(mr->material()->GetColor("_TintColor"), green);

    // Trails are looked up once per object; later ones are not found again.
    auto* trails = go->AddComponent<TrailRenderControl>();
    engine::GameObject* child = engine::GameObject::Create("trail");
    child->transform()->SetParent(go->transform());
    auto* t1 = child->AddComponent<engine::TrailRenderer>();
    // The first call looks through the object and its children and keeps what it finds, here t1.
    // The null call is ignored, which is why t1 ends with two clears and not three.
    trails->ClearTrailRenderPoint(go);
    trails->ClearTrailRenderPoint(nullptr);
    auto* late = go->AddComponent<engine::TrailRenderer>();
    trails->ClearTrailRenderPoint(go);
    EXPECT_EQ(t1->clearCount(), 2);
    EXPECT_EQ(late->clearCount(), 0);

    auto* mask = go->AddComponent<EffectMaskContoller>();
    mask->MaskObjectMats = {go};
    mask->MinMask = 0.2f;
    // Only MinMask was set. The frame writes both limits, and _MaxMask shows the component's
    // default of 1.
    Frames(1);
    EXPECT_FLOAT_EQ(mr->material()->GetFloat("_MinMask"), 0.2f);
    EXPECT_FLOAT_EQ(mr->material()->GetFloat("_MaxMask"), 1);

    engine::GameObject* boss = engine::GameObject::Create("boss");
    auto* skin = boss->AddComponent<engine::SkinnedMeshRenderer>();
    skin->SetSharedMaterial(Mat());
    // Boss gets no values here, so the two vectors checked below are its defaults.
    boss->AddComponent<Boss>();
    Frames(1);
    EXPECT_EQ(skin->material()->GetVector("_ShadowPlane"), (engine::Vector4{0, 8, 0, 1}));
    EXPECT_EQ(skin->material()->GetVector("_LightDir"), (engine::Vector4{0, -1, 0, 0}));
}

TEST_F(IndicatorTest, ParticlesFollowTheAnimationSpeedAndCurveHoldersIndexSafely) {
    engine::GameObject* go = engine::GameObject::Create("unit");
    auto* animator = go->AddComponent<engine::Animator>();
    auto* step = go->AddComponent<StepDrivenAnimatorController>();
    step->animator = animator;
    auto* particles = go->AddComponent<StepDrivenParticleSystemController>();
    auto* sync = go->AddComponent<EffectSyncAnimatorSpeed>();
    // The speed travels from the animator through its step-driven controller to the sync
    // component, which passes it to each particle controller added. One frame carries 1.5 all the
    // way.
    sync->animatorCtrl = step;
    sync->AddParticleCtrl(particles);
    animator->speed = 1.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(particles->speed, 1.5f);

    auto* curves = go->AddComponent<CustomCurveCfg>();
    curves->curves = {{"rise", engine::AnimationCurve{{0, 0, 0, 0}, {1, 2, 0, 0}}}};
    EXPECT_EQ(curves->count(), 1);
    ASSERT_NE(curves->GetCurve(0), nullptr);
    EXPECT_FLOAT_EQ(curves->GetCurve(0)->Evaluate(1), 2);
    // One curve is held, so 1 and -1 are the nearest indices outside the range. Both give null,
    // which callers have to check for.
    EXPECT_EQ(curves->GetCurve(1), nullptr);
    EXPECT_EQ(curves->GetCurve(-1), nullptr);

    nlohmann::json list = nlohmann::json::parse(
        R"({"list": [{"desc": "in", "time": 0.4, "curve": [[0, 0], [1, 1]]}]})");
    // The second argument is the asset's type name. FromAsset goes by it: the asset of type
    // "Other" further down gives no configuration.
    auto* asset = engine::NewAsset<engine::DataAsset>("fades", "FadeParamConfig", list);
    std::optional<FadeParamConfig> fades = FadeParamConfig::FromAsset(asset);
    ASSERT_TRUE(fades);
    EXPECT_FLOAT_EQ(fades->GetTime(0), 0.4f);
    // Past the end a time reads as 0 and a curve as null, so only the curve shows that the index
    // was wrong.
    EXPECT_EQ(fades->GetTime(1), 0);
    EXPECT_EQ(fades->GetCurve(5), nullptr);
    ASSERT_NE(fades->GetCurve(0), nullptr);
    auto* other = engine::NewAsset<engine::DataAsset>("x", "Other", nlohmann::json::object());
    EXPECT_FALSE(FadeParamConfig::FromAsset(other));
}

TEST_F(IndicatorTest, DamageNumbersRiseGrowAndAskToBeTakenAway) {
    engine::Transform* unit = engine::GameObject::Create("unit")->transform();
    unit->SetPosition({2, 0, 0});
    engine::GameObject* go = engine::GameObject::Create("tag");
    auto* label = go->AddComponent<engine::MeshText>();
    auto* tag = go->AddComponent<HurtTag>();
    tag->textMesh = label;
    tag->followTarget = unit;
    tag->startScale = {0.5f, 0.5f, 0.5f};
    int calls = 0;
    tag->SetDisableCallback(Action([&] { ++calls; }));
    tag->SetText("-120");
    tag->SetColor(red);
    EXPECT_EQ(label->text(), "-120");
    EXPECT_EQ(label->color(), red);
    engine::Random::InitState(7);
    const float u = engine::Random::value();
    // Seeding again with 7 makes StartAnim draw the same u as above. This holds only while the
    // rise is the first random number StartAnim takes.
    engine::Random::InitState(7);
    tag->StartAnim();
    // For example, u = 0.5 would give a rise of 0.8 + 0.35 = 1.15.
    const float rise = 0.8f + 0.7f * u;  // between the default 0.8 and 1.5
    EXPECT_FLOAT_EQ(tag->moveOffset.y, rise);
    EXPECT_EQ(go->transform()->position(), (engine::Vector3{2, 0, 0}));
    struct Step {
        int frames;  // of 0.1 s
        float height;
        float scale;
        int calls;
    };
    // The default 1.5 s rise, and the end scale reached after 0.2 s.
    // Frames that end at or past 1.5 s, in single precision, each call back.
    auto callsAfter = [](int frames) {
        int n = 0;
        float t = 0;
        for (int i = 0; i < frames; ++i)
            if ((t += 0.1f) >= 1.5f) ++n;
        return n;
    };
    // The frames add up to 1, 2, 15 and 17. After 0.1 s the height is 0.1 / 1.5 = 1/15 of the rise
    // and the scale half-way from 0.5 to 1. Past 1.5 s both hold still while the callbacks go on.
    const Step steps[] = {{1, rise / 15, 0.75f, 0},
                          {1, rise * 2 / 15, 1, 0},
                          {13, rise, 1, callsAfter(15)},
                          {2, rise, 1, callsAfter(17)}};
    for (const Step& st : steps) {
        Frames(st.frames, 0.1f);
        EXPECT_NEAR(go->transform()->position().y, st.height, 2e-3f);
        EXPECT_NEAR(go->transform()->localScale().x, st.scale, 1e-5f);
        EXPECT_EQ(calls, st.calls);
    }
    // The target gone: the callback every frame, nothing moves.
    engine::DestroyImmediate(unit->gameObject());
    Frames(2, 0.1f);
    EXPECT_EQ(calls, callsAfter(17) + 2);
    // Disabled: back to the start; with autoDestroy the component goes when it is done.
    tag->SetEnabled(false);
    EXPECT_EQ(tag->curTime, 0);
    // The old target is destroyed, and without a new one the tag would only call back and never
    // play its rise.
    tag->followTarget = engine::GameObject::Create("other")->transform();
    tag->autoDestroy = true;
    tag->SetEnabled(true);
    tag->StartAnim();
    // The reference turns empty when the component is destroyed; the plain pointer would not show
    // it and must not be used after that.
    engine::Ref<HurtTag> ref(tag);
    // 16 frames are 1.6 s, one more than the rise needs, so the rounding at the 15th frame does
    // not matter.
    Frames(16, 0.1f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(go) << "the component goes, its object stays";
}

}  // namespace
}  // namespace corva
