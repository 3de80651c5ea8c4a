#pragma once
// Skill shows over the bundles of tests/fixtures/combat/content.json: effect, hit and bullet
// templates, skill and effect configurations, clips. Steps are the fixed step (0.05 s), run
// by hand through UpdateTimeLines unless a test runs whole frames.

#include <string>
#include <vector>

#include "client/audio/audio_manager.h"
#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/bundle_fixture.h"

namespace corva::testing {

inline const std::string kFx = "Assets/Art/Effect/fx.prefab";
inline const std::string kHit = "Assets/Art/Effect/hit.prefab";
inline const std::string kBullet = "Assets/Art/Effect/bullet.prefab";

class CombatTest : public BundleTest {
  public:
    struct Hit {
        int step;
        std::string target;
        bool operator==(const Hit&) const = default;
    };

  protected:
    CombatTest() : BundleTest("combat/content.json") {}
    void SetUp() override {
        BundleTest::SetUp();
        engine::RegisterAnimTypes();
        engine::RegisterAudioTypes();
        skills = SkillManager::GetInstance();
        pool = SkillEffectPool::GetInstance();
    }
    void TearDown() override {
        AllSingleton::DisposeAll();
        BundleTest::TearDown();
    }
    engine::Transform* Unit(const std::string& name, engine::Vector3 pos) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(pos);
        return go->transform();
    }
    // A hit callback that records the target's name ("<dead>" for a gone target) with the
    // step it came in.
    OnDamageCall Recorder() {
        return OnDamageCall([this](engine::Transform* t) {
            hits.push_back({step, t ? t->gameObject()->name() : std::string("<dead>")});
        });
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++step;
            skills->UpdateTimeLines(0.05f);
        }
    }
    // Active copies of a template (names starting with `name`) anywhere in the scene.
    static int Shown(const std::string& name) {
        int n = 0;
        std::vector<engine::Transform*> open;
        for (engine::GameObject* go : engine::SceneManager::GetActiveScene()->GetRootGameObjects())
            open.push_back(go->transform());
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            if (t->gameObject()->name().rfind(name, 0) == 0 && t->gameObject()->activeInHierarchy())
                ++n;
            for (engine::Transform* c : t->children()) open.push_back(c);
        }
        return n;
    }

    SkillManager* skills = nullptr;
    SkillEffectPool* pool = nullptr;
    std::vector<Hit> hits;
    int step = 0;
};

}  // namespace corva::testing
