// Skill shows, the effect pool and the audio sweep, each against a peer measured in the same
// run: the timeline step against a flat loop doing the same per-unit arithmetic, pool pairs
// against the bare template pool, the sweep against a plain scan of the same sources.
// Targets: 5k casters well under 1 ms per step; no allocation per step after warm-up.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "client/audio/audio_manager.h"
#include "client/combat/skill_casters.h"
#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"
#include "client/content/path_utils.h"
#include "client/content/resource_helper.h"
#include "client/core/game_client.h"
#include "client/core/game_object_pool.h"
#include "engine/anim/anim_types.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/math/quaternion.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/fake_game_client.h"

namespace {

// Times skill timelines, object pools and the audio sweep over small content written to a
// temporary folder. Each benchmark first calls SetUpContent, which does its work once per process
// and leaves the loader ready for the others. Shows fills the SkillManager singleton for one run
// and empties it again, while the effect pool and the audio manager keep their state between runs.
// Allocation figures are differences of bench::gAllocations around the timed loop, read after a
// warm-up so that first-use growth is not counted.
constexpr int kTimelines = 200;
// Seconds of game time per step, used by both the timeline step and its flat peer so that they
// advance by the same amount.
constexpr float kStep = 0.05f;

// One bundle with an effect template and a clip, and the loader over it.
void SetUpContent() {
    // Google Benchmark may call a benchmark function several times while it settles on an
    // iteration count. Without this guard a later call would delete and rewrite the content folder
    // while the loader is in use.
    static bool done = false;
    if (done) return;
    done = true;
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    engine::RegisterAnimTypes();
    corva::RegisterAudioTypes();
    // Static because GameClient::Set is given its address, which must stay valid after this
    // function returns.
    static corva::testing::FakeGameClient client;
    client.release = true;
    corva::GameClient::Set(&client);
    const std::string root =
        std::filesystem::temp_directory_path().string() + "/corva-bench-combat/";
    // Clears what an earlier process left, so the folder holds only the files written below.
    std::filesystem::remove_all(root);
    corva::PathUtils::SetVersoinRoot(root);
    // Asked for only after the root is set. The bundle, the manifest and the resource map are all
    // written under this one folder.
    const std::string abRoot = corva::PathUtils::assetBundleRoot();
    engine::BundleWriter w("bench/combat");
    w.Add("Assets/Art/Bench/fx.prefab", "GameObject", {{"root", {{"name", "fx"}}}});
    w.Add("Assets/Art/Bench/clip.ogg", "AudioClip", {{"length", 1000.0}});
    w.WriteFile(abRoot + "bench/combat");
    std::map<std::string, engine::AssetBundleManifest::Entry> manifest{{"bench/combat", {}}};
    engine::ManifestBundle(manifest).WriteFile(abRoot + "AssetBundle");
    // The temporary stream closes at the end of this statement, so the map is complete on disk
    // before Setup is called.
    std::ofstream(abRoot + "ResourceMap.json")
        << engine::ResourceMapJson({{"fx", "Assets/Art/Bench/fx.prefab", "bench/combat"},
                                    {"clip", "Assets/Art/Bench/clip.ogg", "bench/combat"}},
                                   {});
    corva::ResourceHelper::Instance()->Setup();
}

// Timelines of casters that have triggered and own one running unit each: half endless
// effects, half bullets on a long curved flight.
struct Shows {
    // The units' objects, kept here so the destructor can destroy them. The two end points are
    // held apart, in from and to.
    std::vector<engine::GameObject*> objects;
    engine::AnimationCurve curve{{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 0, 0}};
    engine::Transform* from = nullptr;
    engine::Transform* to = nullptr;

    explicit Shows(int casters) {
        // Far above the flight time used here: 1000 units at a speed of 0.001 take 1e6 seconds, or
        // 20 million steps of 0.05, so bullets stay in flight throughout the measurement.
        corva::SkillManager::BulletMaxTime = 1e9f;
        corva::SkillManager* skills = corva::SkillManager::GetInstance();
        from = engine::GameObject::Create("from")->transform();
        to = engine::GameObject::Create("to")->transform();
        to->SetPosition({0, 0, 1000});
        corva::Bullet bullet;
        bullet.speed = 0.001f;
        bullet.curve = curve;
        corva::Effect effect;
        // 1000 casters give 5 per timeline and 20000 give 100. Keep the benchmark's arguments
        // multiples of 200: the division drops any remainder, while ns/caster divides by the full
        // argument.
        const int per = casters / kTimelines;
        for (int t = 0; t < kTimelines; ++t) {
            auto tl = std::make_unique<corva::SkillTimeLine>();
            for (int c = 0; c < per; ++c) {
                engine::GameObject* go = engine::GameObject::Create("unit");
                objects.push_back(go);
                std::unique_ptr<corva::UnitCaster> caster;
                // Even places get effects, so a timeline of 5 holds 3 effects and 2 bullets.
                if (c % 2 == 0) {
                    auto e = std::make_unique<corva::EffectCaster>(
                        effect, nullptr, engine::Vector3{}, engine::Vector3{}, nullptr, nullptr);
                    // The unit is put in directly, so no effect has to be loaded. The flat loop
                    // uses the same -1 for a unit that does not count down.
                    e->units.push_back(std::make_unique<corva::EffectUnit>(go, -1.0f));
                    caster = std::move(e);
                } else {
                    auto b = std::make_unique<corva::BulletCaster>(
                        bullet, from, to, engine::Vector3{}, nullptr, std::nullopt);
                    // Passes the caster's own bullet, not the local one, which is gone once this
                    // constructor ends.
                    b->units.push_back(std::make_unique<corva::BulletUnit>(
                        go, b->bullet, from, to, engine::Vector3{}, std::nullopt, nullptr));
                    caster = std::move(b);
                }
                caster->state = corva::UnitState::Casted;
                tl->Add(std::move(caster));
            }
            skills->AddTimeLine(std::move(tl));
        }
    }
    // The manager goes first, because its timelines hold units that point at these objects.
    // Pointers from SkillManager::GetInstance taken before this must not be used afterwards.
    ~Shows() {
        corva::SkillManager::ResetInstance();
        for (engine::GameObject* go : objects) engine::DestroyImmediate(go);
        engine::DestroyImmediate(from->gameObject());
        engine::DestroyImmediate(to->gameObject());
    }
};

void BM_SkillTimelineStep(benchmark::State& state) {
    SetUpContent();
    const int casters = static_cast<int>(state.range(0));
    Shows shows(casters);
    corva::SkillManager* skills = corva::SkillManager::GetInstance();
    // Ten untimed steps let buffers reach their working size before the allocation count is read.
    for (int i = 0; i < 10; ++i) skills->UpdateTimeLines(kStep);
    const long long before = bench::gAllocations.load();
    for (auto _ : state) skills->UpdateTimeLines(kStep);
    const double allocs = static_cast<double>(bench::gAllocations.load() - before);
    state.counters["allocs/step"] = allocs / static_cast<double>(state.iterations());
    // The inverted rate is elapsed time divided by iterations times casters. A step of 100
    // microseconds over 5000 casters reads as 20 ns.
    state.counters["ns/caster"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * casters,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkillTimelineStep)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The peer: the same per-unit work (countdown; or straight move, curve height, facing and
// placement) over a flat array of transforms, with no timelines, casters or virtual calls.
void BM_FlatUnitLoop(benchmark::State& state) {
    SetUpContent();
    const int casters = static_cast<int>(state.range(0));
    struct Unit {
        engine::Transform* t;
        bool bullet;
        float endTime;
        float curTime;
        float total;
        engine::Vector3 now, v;
    };
    engine::AnimationCurve curve{{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 0, 0}};
    std::vector<Unit> units;
    std::vector<engine::GameObject*> objects;
    for (int i = 0; i < casters; ++i) {
        engine::GameObject* go = engine::GameObject::Create("unit");
        objects.push_back(go);
        // Odd units are bullets. The velocity of 0.001 and the total of 1e6 match the flight that
        // Shows sets up over 1000 units.
        units.push_back({go->transform(), i % 2 == 1, -1, 0, 1e6f, {}, {0, 0, 0.001f}});
    }
    for (auto _ : state) {
        for (Unit& u : units) {
            if (!u.bullet) {
                if (u.endTime != -1) u.endTime -= kStep;
                continue;
            }
            // now follows the straight line only. The curve's height is added to the placed point,
            // not to now, so it does not pile up from step to step.
            u.now = u.now + u.v * kStep;
            const float h = curve.Evaluate(u.curTime / u.total);
            const engine::Vector3 p{u.now.x, u.now.y + h, u.now.z};
            // Facing is set while the transform is still at its old position. After the move, the
            // target would be the transform's own position and give no direction.
            u.t->LookAt(p);
            u.t->SetPosition(p);
            u.curTime += kStep;
        }
        // Makes the compiler treat the results as used, so the writes to units cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["ns/caster"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * casters,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (engine::GameObject* go : objects) engine::DestroyImmediate(go);
}
BENCHMARK(BM_FlatUnitLoop)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_EffectPoolGetRelease(benchmark::State& state) {
    SetUpContent();
    corva::SkillEffectPool* pool = corva::SkillEffectPool::GetInstance();
    // One untimed pair creates the instance, so the loop measures reuse rather than loading.
    pool->DestroyObj(pool->GetObj("Assets/Art/Bench/fx.prefab"));
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        engine::GameObject* go = pool->GetObj("Assets/Art/Bench/fx.prefab");
        go->SetActive(true);
        pool->DestroyObj(go);
    }
    state.counters["allocs/pair"] = static_cast<double>(bench::gAllocations.load() - before) /
                                    static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectPoolGetRelease);

// The peer: the template pool alone, with no path look-up or object map.
void BM_TemplatePoolGetRelease(benchmark::State& state) {
    SetUpContent();
    engine::GameObject* templ =
        corva::ResourceHelper::GetInstance()->LoadPrefab("Assets/Art/Bench/fx.prefab");
    engine::GameObject* root = engine::GameObject::Create("peerRoot");
    corva::GameObjectPool pool("peer", templ, root->transform());
    // Set before the first release below, so every pair switches the object on and off as the
    // effect pool benchmark does.
    pool.onReleaseCall = [](corva::GameObjectPool::Record r) { r->_go->SetActive(false); };
    pool.AddObjectToPool(pool.NextAvailableObject());
    for (auto _ : state) {
        corva::GameObjectPool::Record r = pool.NextAvailableObject();
        r->_go->SetActive(true);
        pool.AddObjectToPool(r);
    }
    state.SetItemsProcessed(state.iterations());
    pool.Destroy(true);
}
BENCHMARK(BM_TemplatePoolGetRelease);

void BM_AudioSweep200(benchmark::State& state) {
    SetUpContent();
    corva::AudioManager* audio = corva::AudioManager::GetInstance();
    // The runner calls this once per run; the 200 sources keep sounding across runs.
    static bool started = false;
    if (!started) {
        started = true;
        audio->Init();
        // All 200 sources play the same clip, so the limit per clip has to lie above 200.
        audio->maxCountPerClip = 1000;
        for (int i = 0; i < 200; ++i) audio->PlayAudio3D("Assets/Art/Bench/clip.ogg", {}, false, 0);
    }
    audio->Update();
    const long long before = bench::gAllocations.load();
    for (auto _ : state) audio->Update();
    state.counters["allocs/sweep"] = static_cast<double>(bench::gAllocations.load() - before) /
                                     static_cast<double>(state.iterations());
    // Should read 200. A lower figure means the sweep covered fewer sources than the plain scan it
    // is compared with.
    state.counters["running"] = static_cast<double>(audio->runningCount());
}
BENCHMARK(BM_AudioSweep200);

// The peer: the playing test alone over 200 sources.
void BM_PlainSourceScan200(benchmark::State& state) {
    SetUpContent();
    auto* clip =
        corva::ResourceHelper::GetInstance()->Load<engine::AudioClip>("Assets/Art/Bench/clip.ogg");
    std::vector<engine::AudioSource*> sources;
    for (int i = 0; i < 200; ++i) {
        auto* s = engine::GameObject::Create("src")->AddComponent<engine::AudioSource>();
        s->SetClip(clip);
        s->Play();
        sources.push_back(s);
    }
    for (auto _ : state) {
        // The sum is handed to DoNotOptimize, which keeps the isPlaying calls from being removed
        // as unused.
        int silent = 0;
        for (engine::AudioSource* s : sources) silent += s->isPlaying() ? 0 : 1;
        benchmark::DoNotOptimize(silent);
    }
}
BENCHMARK(BM_PlainSourceScan200);

}  // namespace
