// Scene life and lighting: the city walker's facing, steps and animator writes, animals'
// turns, clouds cut short off screen, birds that play once, the fog swap, light presets, and
// the time-of-day colours after ChangeLighting.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/map/map_types.h"
#include "client/map/scene_life.h"
#include "client/map/scene_lighting.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/lighting.h"
#include "engine/render/render_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

// Supplies one animator controller with the parameters that both the walker and the animal write,
// and a builder for the walker's object tree. Tests step the components by hand or through Frames
// and read the results from the animator, sprite and transform.
class SceneLifeTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterAnimTypes();
        RegisterMapTypes();
        controller = engine::NewAsset<engine::AnimatorController>("walker");
        for (const char* b : {"move", "wave"})
            controller->AddParameter(b, engine::AnimatorControllerParameterType::Bool);
        for (const char* f : {"orientation", "moveType", "angle"})
            controller->AddParameter(f, engine::AnimatorControllerParameterType::Float);
        controller->AddParameter("turn", engine::AnimatorControllerParameterType::Trigger);
    }
    // The root carries the position, while the body child has the animator and sprite and the
    // shadow child a mesh renderer. The shadow is left without a material on purpose of the render
    // queue test, which calls the shadow setter with nothing to act on.
    GameObject* Walker() {
        auto* go = GameObject::Create("walker");
        auto* body = GameObject::Create("body");
        body->transform()->SetParent(go->transform(), false);
        body->AddComponent<engine::Animator>()->SetRuntimeAnimatorController(controller);
        body->AddComponent<engine::SpriteRenderer>()->SetSharedMaterial(
            engine::NewAsset<engine::Material>("Sprites/Default"));
        auto* shadow = GameObject::Create("shadow");
        shadow->transform()->SetParent(go->transform(), false);
        shadow->AddComponent<engine::MeshRenderer>();
        return go;
    }
    engine::AnimatorController* controller = nullptr;
};

TEST_F(SceneLifeTest, WalkerFacesInFiveSectorsAndFlipsWhenHeadingRight) {
    CityPeopleController w;
    w.SetGameObject(Walker());
    // SetGameObject finds the shadow child and moves it 0.03 along local z, off the body's own
    // depth.
    EXPECT_EQ(w._shadow->transform()->localPosition(), (Vector3{0, 0, 0.03f}));
    const float deg = 3.14159265f / 180;
    // Headings are angles from +z, and the rows fit sectors centred on multiples of 45 degrees: 30
    // / 45 rounds to 1, 160 / 45 to 4. Left and right share a sector number and differ in the
    // flip. The 160 degree row has a positive x but no flip, since it already counts as facing
    // straight along -z.
    const struct {
        Vector3 dir;
        int orientation;
        bool flip;
    } rows[] = {
        {{std::sin(30 * deg), 0, std::cos(30 * deg)}, 1, true},
        {{std::sin(160 * deg), 0, std::cos(160 * deg)}, 4, false},
        {{0, 0, -1}, 4, false},
        {{-1, 0, 0}, 2, false},
        {{1, 0, 0}, 2, true},
        {{0, 0, 1}, 0, false},
    };
    for (const auto& row : rows) {
        // Scaled by 5 because the length of the direction must not affect the sector.
        w.LookAt(row.dir * 5);
        EXPECT_EQ(w._animator->GetFloat("orientation"), row.orientation) << row.dir;
        EXPECT_EQ(w._sprite->flipX, row.flip) << row.dir;
    }
}

TEST_F(SceneLifeTest, WalkerMovesWithoutOvershootAndWritesOnlyChanges) {
    CityPeopleController w;
    w.SetGameObject(Walker());
    // Speed 1 and a stop distance of 0.5, so the target 0.4 away below is already reached. The
    // refused move must not leave its speed 2 or type 9 behind.
    w.SetProperty(false, 1, 0.5f);
    // Within the stop distance nothing changes.
    EXPECT_FALSE(w.MoveTo({0, 0, 0.4f}, 2, 9));
    EXPECT_EQ(w.moveSpeed, 1);
    EXPECT_FALSE(w.isMoving);
    EXPECT_EQ(w.moveType, -1);
    EXPECT_TRUE(w.MoveTo({3, 0, 4}, 2, 2));
    EXPECT_TRUE(w._animator->GetBool("move"));
    EXPECT_EQ(w._animator->GetFloat("moveType"), 2);
    // Repeating the state the walker is already in must cost no animator writes, which the counter
    // shows where the parameter values could not.
    const int writes = w._animator->parameterWrites();
    w.SetMoveState(true, 2);
    EXPECT_EQ(w._animator->parameterWrites(), writes);
    engine::Time::deltaTime = 1;
    EXPECT_TRUE(w.UpdateMove());
    // The target is 5 units away in direction (0.6, 0, 0.8). One second at speed 2 covers 2 units,
    // giving (1.2, 0, 1.6).
    EXPECT_NEAR((w._transform->position() - Vector3{1.2f, 0, 1.6f}).magnitude(), 0, 1e-5f);
    engine::Time::deltaTime = 100;  // a step far longer than the way left
    // The step would be 200 units with 3 left, so it has to be cut to land exactly on the target.
    // This call still returns true; the next one, with no way left, returns false.
    EXPECT_TRUE(w.UpdateMove());
    EXPECT_EQ(w._transform->position(), (Vector3{3, 0, 4}));
    EXPECT_FALSE(w.UpdateMove());
    EXPECT_TRUE(w.isMoving);  // the caller ends a move
    // A simple mover gets no move type.
    w.isSimpleMove = true;
    w.SetMoveState(false, 7);
    // Still 2 from the earlier move: the 7 must not reach the animator.
    EXPECT_EQ(w._animator->GetFloat("moveType"), 2);
    // The queue goes to the walker's own material, not the one walkers share.
    engine::Material* shared = w._sprite->sharedMaterial();
    w.SetSpriteRenderQueue(3100);
    EXPECT_NE(w._sprite->material(), shared);
    EXPECT_EQ(w._sprite->material()->renderQueue, 3100);
    EXPECT_EQ(shared->renderQueue, -1);
    w.SetShadowRenderQueue(2999);  // a shadow without a material: nothing to queue
    w.PlayAnimation("wave");
    EXPECT_TRUE(w._animator->GetBool("wave"));
    w.StopAnimation("wave");
    EXPECT_FALSE(w._animator->GetBool("wave"));
    w.SetColor({1, 0, 0, 1});
    EXPECT_EQ(w._sprite->color(), (engine::Color{1, 0, 0, 1}));
    auto* go = w._go.get();
    w.Destroy();
    // Destroy takes effect by the end of the frame, after which the walker's handle tests false.
    Frames(1);
    EXPECT_FALSE(w._go);
    (void)go;
}

TEST_F(SceneLifeTest, AnimalsTurnInTwoDegreeStepsOrHandTheTurnToTheAnimation) {
    auto* go = GameObject::Create("deer");
    go->AddComponent<engine::Animator>()->SetRuntimeAnimatorController(controller);
    auto* a = go->AddComponent<AnimalMove>();
    Frames(1);  // start: the animator is taken
    // 5 degrees at 2 per fixed step takes three steps: 2, 4, then the last 1 to stop at 5. The
    // step that finishes the turn also clears the angle and the rotating flag, and walking resumes
    // on the following step.
    a->angle = 5;
    a->Turn();
    EXPECT_TRUE(a->isRotating);
    const Vector3 before = go->transform()->position();
    std::vector<float> yaw;
    for (int i = 0; i < 3; ++i) {
        a->FixedUpdate();
        yaw.push_back(go->transform()->eulerAngles().y);
    }
    EXPECT_NEAR(yaw[0], 2, 1e-3f);
    EXPECT_NEAR(yaw[1], 4, 1e-3f);
    EXPECT_NEAR(yaw[2], 5, 1e-3f);
    EXPECT_EQ(go->transform()->position(), before);  // no step while turning
    EXPECT_FALSE(a->isRotating);
    EXPECT_EQ(a->angle, 0);
    a->FixedUpdate();
    EXPECT_NEAR((go->transform()->position() - before).magnitude(), 2 * 0.05f, 1e-5f);

    auto* anim = go->GetComponent<engine::Animator>();
    // Of these angles, 90 and 180 are handed to the animation, as parameter 0 and 1. For 0 and 200
    // neither the trigger nor the parameter may be touched.
    const struct {
        float angle;
        bool trigger;
        float param;
    } rows[] = {{90, true, 0}, {180, true, 1}, {0, false, -1}, {200, false, -1}};
    for (const auto& row : rows) {
        // The parameter starts at -1, a value no row writes, so a written 0 can be told from no
        // write. The trigger stays set until something consumes it, so it is cleared before each
        // row.
        anim->SetFloat("angle", -1);
        anim->ResetTrigger("turn");
        a->angle = row.angle;
        a->Turn();
        EXPECT_EQ(anim->GetBool("turn"), row.trigger) << row.angle;
        EXPECT_EQ(anim->GetFloat("angle"), row.param) << row.angle;
    }
}

TEST_F(SceneLifeTest, CloudsLeavingTheScreenFadeAndBirdsPlayOnce) {
    engine::Screen::width = 800;
    engine::Screen::height = 600;
    auto* camGo = GameObject::Create("Main Camera");
    // The tag is set before the cloud and bird components exist, so that they can find this camera
    // as the main one.
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // The orthographic size is half the view's height: 300 units up and 300 down fill the 600
    // pixels.
    cam->orthographicSize = 300;  // one world unit per pixel, centre at the origin
    camGo->transform()->SetPosition({0, 0, -10});
    auto* cloudGo = GameObject::Create("clouds");
    auto* ps = cloudGo->AddComponent<engine::ParticleSystem>();
    ps->main.maxParticles = 8;
    cloudGo->AddComponent<CloudController>();
    // Screen x = world x + 400, screen y = world y + 300.
    const std::vector<engine::ParticleSystem::Particle> start = {
        {{-401, 0, 0}, 10}, {{0, -301, 0}, 10},  // left and bottom: out at once
        {{450, 0, 0}, 10},  {{498, 0, 0}, 10},   // right: out only past 100 more pixels
        {{501, 0, 0}, 10},  {{0, 398, 0}, 10},  {{0, 401, 0}, 10},  // top likewise
        {{-401, 0, 0}, 2},  // already at the fade time: left alone
    };
    ps->SetParticles(start);
    Frames(1);
    std::vector<engine::ParticleSystem::Particle> now(8);
    ASSERT_EQ(ps->GetParticles(now), 8);
    // Lifetime 2 marks a cloud cut to the fade time, 10 one left alone. On the right, x = 498 is
    // screen 898 and stays, while 501 is 901 and passes the limit of 900. At the top, 398 is 698
    // and stays, while 401 is 701 and passes 700.
    const float want[] = {2, 2, 10, 10, 2, 10, 2, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(now[i].remainingLifetime, want[i]) << i;

    auto* birdGo = GameObject::Create("birds");
    auto* birds = birdGo->AddComponent<engine::ParticleSystem>();
    birdGo->AddComponent<BirdController>();
    birdGo->transform()->SetPosition({-200, 0, 0});  // outside the middle quarter
    Frames(1);
    EXPECT_EQ(birds->playCount(), 0);
    birdGo->transform()->SetPosition({0, 0, 0});
    Frames(1);
    // Leaving and coming back must not start the birds again, so the counts below stay at 1 after
    // two entries.
    birdGo->transform()->SetPosition({-200, 0, 0});
    Frames(1);
    birdGo->transform()->SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(birds->playCount(), 1);
    EXPECT_EQ(birds->clearCount(), 1);
}

// Adds nothing to the base fixture; it groups the tests that change static render settings and the
// static list of lights. Those outlive a single object, so each test sets the values it depends
// on.
class LightingTest : public SceneLifeTest {};

TEST_F(LightingTest, TimeOfDayColourIsAmbientPlusThreeQuartersOfTheSun) {
    auto* sunGo = GameObject::Create("sun");
    auto* sun = sunGo->AddComponent<engine::Light>();
    // Set before the effect is created, because the effect picks its sun up from here at creation.
    engine::RenderSettings::sun = sun;
    auto* fxGo = GameObject::Create("tod");
    auto* fx = fxGo->AddComponent<DayAndNightEffect>();
    EXPECT_EQ(fx->Sun.get(), sun);
    ASSERT_EQ(DayAndNightEffect::_Lights.size(), 1u);
    // Created with the defaults applied.
    EXPECT_EQ(engine::RenderSettings::ambientLight, fx->Default.ambient);
    EXPECT_FLOAT_EQ(sun->intensity, 1);
    fx->ChangeLighting({0.2f, 0.1f, 0.0f, 1}, {0.8f, 0.4f, 0.2f, 1}, 0.5f);
    Frames(1);
    // Red is 0.2 + 0.8 * 0.5 * 0.75 = 0.5, green 0.25 and blue 0.075. Alpha goes through the same
    // sum and reaches 1.375, so the result must not be clamped to 1.
    const engine::Color want{0.2f + 0.8f * 0.5f * 0.75f, 0.1f + 0.4f * 0.5f * 0.75f,
                             0.2f * 0.5f * 0.75f, 1 + 0.5f * 0.75f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(fx->_TodColor[c], want[c], 1e-6f) << c;
        EXPECT_NEAR(engine::ShaderGlobals::GetColor("_TodColor")[c], want[c], 1e-6f) << c;
    }
    EXPECT_EQ(engine::ShaderGlobals::GetColor("_CustomAmbient"),
              (engine::Color{0.2f, 0.1f, 0.0f, 1}));
    // Disabling puts the defaults back.
    fx->SetEnabled(false);
    EXPECT_EQ(engine::RenderSettings::ambientLight, fx->Default.ambient);
}

TEST_F(LightingTest, DestroyingOneEffectKeepsTheOtherScenesSuns) {
    auto* oldSun = GameObject::Create("old sun")->AddComponent<engine::Light>();
    auto* oldFx = GameObject::Create("old")->AddComponent<DayAndNightEffect>();
    oldFx->Sun = oldSun;
    // The list of lights is static and shared by the effects of both scenes. During a scene change
    // it holds the old and the new sun at once, so a dying effect may remove its own sun but must
    // not empty the list.
    DayAndNightEffect::Add(oldSun);
    // The new scene's lighting registers its sun before the old effect goes.
    auto* todGo = GameObject::Create("new tod");
    auto* newSun = todGo->AddComponent<engine::Light>();
    auto* tod = todGo->AddComponent<LightingTod>();
    tod->Sun = newSun;
    Frames(1);
    engine::DestroyImmediate(oldFx->gameObject());
    ASSERT_EQ(DayAndNightEffect::_Lights.size(), 1u);
    EXPECT_EQ(DayAndNightEffect::_Lights[0].get(), newSun);
    auto* fx = GameObject::Create("new")->AddComponent<DayAndNightEffect>();
    // An effect made after the change must reach the surviving sun, and at once: no frame runs
    // before the checks.
    fx->ChangeLighting(engine::Color::black(), engine::Color::red(), 0.3f);
    EXPECT_FLOAT_EQ(newSun->intensity, 0.3f);
    EXPECT_EQ(newSun->color, engine::Color::red());
}

TEST_F(LightingTest, LightingTodSwitchesTheSunAndTurnsShadowsOff) {
    auto* before = GameObject::Create("before")->AddComponent<engine::Light>();
    engine::RenderSettings::sun = before;
    auto* go = GameObject::Create("tod");
    go->SetActive(false);
    auto* sun = go->AddComponent<engine::Light>();
    auto* child = GameObject::Create("rock");
    child->transform()->SetParent(go->transform(), false);
    auto* rock = child->AddComponent<engine::MeshRenderer>();
    // The rock is switched off itself and stays so when its parent comes on. Shadows must be
    // turned off for it as well, or it would cast them once shown.
    child->SetActive(false);
    go->AddComponent<LightingTod>()->Sun = sun;
    go->SetActive(true);
    // The sun changes during activation, while the shadow change is checked after a frame has run.
    EXPECT_EQ(engine::RenderSettings::sun.get(), sun);
    Frames(1);
    EXPECT_EQ(rock->shadowCastingMode(), engine::ShadowCastingMode::Off);
    go->SetActive(false);
    EXPECT_EQ(engine::RenderSettings::sun.get(), before);
}

TEST_F(LightingTest, FogSwapAndLightPresets) {
    engine::RenderSettings::fog = false;
    engine::RenderSettings::fogColor = {0.1f, 0.2f, 0.3f, 1};
    engine::RenderSettings::fogMode = engine::FogMode::Linear;
    engine::RenderSettings::fogDensity = 0.02f;
    engine::RenderSettings::fogStartDistance = 5;
    engine::RenderSettings::fogEndDistance = 50;
    // A snapshot of the scene's six fog values, compared one by one once the switcher is off, so a
    // forgotten field shows up by name.
    const FogSettings scene = FogSettings::Current();
    auto* go = GameObject::Create("env");
    go->SetActive(false);
    auto* sw = go->AddComponent<GFXEnvSwitcher>();
    sw->hasFog = true;
    // In order: on, colour, mode, density, start and end distance. Each differs from the scene's
    // value, so a field that was not applied or not restored cannot pass unnoticed.
    sw->Fog = {true, {1, 1, 1, 1}, engine::FogMode::Exponential, 0.5f, 1, 2};
    go->SetActive(true);
    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(engine::RenderSettings::fogMode, engine::FogMode::Exponential);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 2);
    go->SetActive(false);
    const FogSettings back = FogSettings::Current();
    EXPECT_EQ(back.fog, scene.fog);
    EXPECT_EQ(back.fogColor, scene.fogColor);
    EXPECT_EQ(back.fogMode, scene.fogMode);
    EXPECT_EQ(back.fogDensity, scene.fogDensity);
    EXPECT_EQ(back.fogStartDistance, scene.fogStartDistance);
    EXPECT_EQ(back.fogEndDistance, scene.fogEndDistance);
    // Without a fog of its own a switcher never touches the scene's.
    auto* bare = GameObject::Create("bare")->AddComponent<GFXEnvSwitcher>();
    // Changed after the bare switcher came on. If it saved or applied fog regardless of hasFog,
    // turning it off and on would overwrite this.
    engine::RenderSettings::fog = true;
    bare->SetEnabled(false);
    bare->SetEnabled(true);
    EXPECT_TRUE(engine::RenderSettings::fog);

    auto* lampGo = GameObject::Create("lamp");
    auto* lamp = lampGo->AddComponent<engine::Light>();
    lamp->type = engine::LightType::Spot;
    lamp->spotAngle = 40;
    auto* changer = lampGo->AddComponent<LightChanger>();
    auto* preset = GameObject::Create("preset")->AddComponent<engine::Light>();
    preset->type = engine::LightType::Point;
    preset->range = 25;
    preset->innerSpotAngle = 12;
    preset->spotAngle = 90;
    preset->color = engine::Color::blue();
    preset->intensity = 4;
    // The empty second entry is a valid index without a light. Choosing it must leave the index at
    // -1 instead of recording a preset that was never applied.
    changer->values = {preset, nullptr};
    changer->ChangeToIndex(1);  // no light there: nothing
    EXPECT_EQ(changer->index, -1);
    changer->ChangeToIndex(0);
    EXPECT_EQ(lamp->range, 25);
    EXPECT_EQ(lamp->innerSpotAngle, 12);
    EXPECT_EQ(lamp->color, engine::Color::blue());
    EXPECT_EQ(lamp->intensity, 4);
    // The preset is a point light with an outer angle of 90, so copying either value would show
    // here.
    EXPECT_EQ(lamp->type, engine::LightType::Spot);  // type and outer angle stay
    EXPECT_EQ(lamp->spotAngle, 40);
}

// Two switchers on at once and switched off in either order: the one still on keeps its fog
// or sun, and when both are off the scene has its own again (not the first one's, and not a
// sun that went with its scene).
TEST_F(LightingTest, SwitchersOffInAnyOrderGiveTheSceneItsOwnBack) {
    // Both orders matter: switching off the first leaves the current values in force, while
    // switching off the last has to fall back to the first.
    for (const bool firstOffFirst : {true, false}) {
        SCOPED_TRACE(firstOffFirst ? "first off first" : "last off first");
        engine::RenderSettings::fog = false;
        engine::RenderSettings::fogDensity = 0.01f;
        auto* base = GameObject::Create("scene sun")->AddComponent<engine::Light>();
        engine::RenderSettings::sun = base;
        GFXEnvSwitcher* fog[2];
        LightingTod* tod[2];
        engine::Light* suns[2];
        for (int i = 0; i < 2; ++i) {
            auto* go = GameObject::Create("scene " + std::to_string(i));
            // Each scene is filled in while inactive and then switched on, so the second one comes
            // on over the first and its sun and density 0.2 win.
            go->SetActive(false);
            suns[i] = go->AddComponent<engine::Light>();
            tod[i] = go->AddComponent<LightingTod>();
            tod[i]->Sun = suns[i];
            fog[i] = go->AddComponent<GFXEnvSwitcher>();
            fog[i]->hasFog = true;
            fog[i]->Fog = {true, {}, engine::FogMode::Linear, 0.1f * float(i + 1), 0, 10};
            go->SetActive(true);
        }
        EXPECT_EQ(engine::RenderSettings::sun.get(), suns[1]);
        EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity, 0.2f);
        const int off = firstOffFirst ? 0 : 1, on = 1 - off;
        // The first scene goes with its sun.
        engine::DestroyImmediate(fog[off]->gameObject());
        EXPECT_EQ(engine::RenderSettings::sun.get(), suns[on]);
        EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity, 0.1f * float(on + 1));
        EXPECT_TRUE(engine::RenderSettings::fog);
        fog[on]->gameObject()->SetActive(false);
        // The remaining scene must give back the sun and density 0.01 from before either switcher,
        // not those it found when it came on.
        EXPECT_EQ(engine::RenderSettings::sun.get(), base);
        EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity, 0.01f);
        EXPECT_FALSE(engine::RenderSettings::fog);
        // Clears the inactive scene away so that the second pass starts with no switcher of the
        // first.
        engine::DestroyImmediate(fog[on]->gameObject());
    }
}

}  // namespace
}  // namespace corva::testing
