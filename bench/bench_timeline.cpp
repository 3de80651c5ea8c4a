// Cut-scene directors and flying sprites, each against a peer measured in the same run:
// - a director evaluating 50 tracks of 20 clips against a flat loop over the same 1000 clip
//   ranges calling the same behaviour step;
// - 500 flying copies per fixed step (UI space, and world space with the ground projection
//   under a HUD target) against a plain loop doing the same curve and lerp on bare records.
// Allocations per step are reported as a counter; none are expected after warm-up.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "client/combat/move_sprite.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/timeline/playable_director.h"
#include "engine/ui/canvas.h"

namespace {

// The director and the flat loop both report kTracks * kClips = 1000 items per step, and the
// sprite loops report kSprites, so rates compare only while peers share these constants.
constexpr int kTracks = 50;
constexpr int kClips = 20;
constexpr int kSprites = 500;

// One counter for the graph's behaviours and the flat loop's, so both peers pay for the same
// increment.
struct Work {
    static inline long long frames = 0;
};

class CountingBehaviour : public engine::PlayableBehaviour {
  public:
    // Deliberately tiny: one time read that the optimiser must keep and one increment, so a step's
    // cost is mostly the machinery that reaches it.
    void ProcessFrame(engine::Playable& p, const engine::FrameData&, engine::Object*) override {
        benchmark::DoNotOptimize(p.GetTime());
        ++Work::frames;
    }
};

class CountingClip : public engine::PlayableAsset {
  public:
    // Each call makes a fresh behaviour and hands its ownership to the graph; the clip itself
    // keeps no state.
    engine::Playable* CreatePlayable(engine::PlayableGraph& g, engine::GameObject*) override {
        return g.CreatePlayable(std::make_unique<CountingBehaviour>());
    }
};

// 50 tracks, each 20 back-to-back clips of 0.5 s; the director loops over the 10 s.
engine::PlayableDirector* MakeDirector() {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    auto* timeline = engine::NewAsset<engine::TimelineAsset>("bench");
    for (int t = 0; t < kTracks; ++t) {
        engine::TrackAsset* track = timeline->AddTrack(std::make_unique<engine::TrackAsset>());
        // Clip c covers c * 0.5 to c * 0.5 + 0.5, so the last one, c = 19, runs from 9.5 to 10.
        // BM_FlatClipLoop builds its ranges with the same formula; change both together.
        for (int c = 0; c < kClips; ++c)
            track->AddClip(std::make_unique<CountingClip>(), c * 0.5, 0.5);
    }
    auto* d = engine::GameObject::Create("director")->AddComponent<engine::PlayableDirector>();
    // The number of steps is up to the benchmark library, so the playhead must wrap; otherwise a
    // long run would leave the clips behind and time an empty timeline.
    d->extrapolationMode = engine::DirectorWrapMode::Loop;
    d->SetPlayableAsset(timeline);
    d->Play();
    return d;
}

void BM_DirectorEvaluate(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count: the 1000-clip scene is built once, and later calls carry on from where the
    // playhead stopped.
    static engine::PlayableDirector* d = MakeDirector();
    // 200 steps of 0.05 s make 10 s, one full pass of the timeline.
    for (int i = 0; i < 200; ++i) d->Advance(0.05);  // warm-up: every clip played once
    const long long before = bench::gAllocations.load();
    long long steps = 0;
    for (auto _ : state) {
        d->Advance(0.05);
        ++steps;
    }
    state.counters["allocs/step"] =
        static_cast<double>(bench::gAllocations.load() - before) / static_cast<double>(steps);
    // Counts every clip of the timeline, not just those playing at that moment.
    state.SetItemsProcessed(state.iterations() * kTracks * kClips);
}
BENCHMARK(BM_DirectorEvaluate);

// The peer: the same ranges and behaviour steps without the graph.
void BM_FlatClipLoop(benchmark::State& state) {
    struct Range {
        double start, end;
        bool active;
    };
    std::vector<Range> ranges;
    for (int t = 0; t < kTracks; ++t)
        for (int c = 0; c < kClips; ++c) ranges.push_back({c * 0.5, c * 0.5 + 0.5, false});
    std::vector<std::unique_ptr<engine::PlayableBehaviour>> behaviours;
    // Owns the behaviours given to it and must outlive the raw pointers collected in playables.
    engine::PlayableGraph graph(nullptr, nullptr);
    std::vector<engine::Playable*> playables;
    for (size_t i = 0; i < ranges.size(); ++i)
        playables.push_back(graph.CreatePlayable(std::make_unique<CountingBehaviour>()));
    double time = 0;
    engine::FrameData info;
    for (auto _ : state) {
        time += 0.05;
        // Subtracting the length, rather than resetting to 0, keeps the overshoot, so the 0.05
        // spacing carries across the wrap.
        if (time >= 10) time -= 10;
        for (size_t i = 0; i < ranges.size(); ++i) {
            Range& r = ranges[i];
            // Half-open, so neighbours never overlap: at exactly 0.5 clip 0 is out and clip 1 is
            // in. One clip per track passes, so 50 of the 1000 ranges go on to the behaviour step.
            const bool inside = r.start <= time && time < r.end;
            if (inside != r.active) r.active = inside;
            if (!inside) continue;
            engine::Playable& p = *playables[i];
            // Time local to the clip: at 3.2 the clip starting at 3.0 gets about 0.2.
            p.SetTime(time - r.start);
            p.GetBehaviour()->ProcessFrame(p, info, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTracks * kClips);
}
BENCHMARK(BM_FlatClipLoop);

// The scene for one sprite run: a camera, a canvas with a HUD target, and kSprites objects, each
// with its own mover of the kind the flag picks.
struct Flight {
    std::vector<engine::GameObject*> objects;
    std::vector<std::unique_ptr<corva::MoveSprite>> sprites;
    // Same two keys as the curve in BM_PlainFlightLoop; the comparison holds only while they
    // match.
    engine::AnimationCurve curve{{0, 0, 1, 1}, {1, 1, 1, 1}};
    engine::Transform* hud = nullptr;
    engine::Canvas* canvas = nullptr;

    explicit Flight(bool world) {
        engine::Log::SetConsoleOutput(false);
        engine::MainThread::Set();
        // A Flight is built on every benchmark call, so a main camera that already exists is
        // reused instead of adding another.
        if (!engine::Camera::main()) {
            engine::GameObject* cam = engine::GameObject::Create("Main Camera");
            cam->SetTag("MainCamera");
            cam->AddComponent<engine::Camera>();
            cam->transform()->SetPosition({0, 20, -20});
            cam->transform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
        }
        engine::GameObject* ui = engine::GameObject::CreateUI("hudCanvas");
        canvas = ui->AddComponent<engine::Canvas>();
        engine::GameObject* h = engine::GameObject::CreateUI("hud");
        h->transform()->SetParent(ui->transform(), false);
        h->transform()->SetPosition({640, 200, 0});
        hud = h->transform();
        for (int i = 0; i < kSprites; ++i) {
            engine::GameObject* go = engine::GameObject::Create("copy");
            objects.push_back(go);
            std::unique_ptr<corva::MoveSprite> s;
            if (world)
                s = std::make_unique<corva::MoveSpriteWorld>(go, canvas);
            else
                s = std::make_unique<corva::MoveSpriteUI>(go);
            // Flights long enough never to end during the run.
            s->MoveTo(world ? hud : nullptr, {500, 300, 0}, curve, 1e9f, false);
            sprites.push_back(std::move(s));
        }
    }
};

// Shared body of both sprite benchmarks; one step is a FixedUpdate of all kSprites movers.
void FlySprites(benchmark::State& state, bool world) {
    Flight f(world);
    // Five untimed rounds come before the allocation count is read, so what the first steps
    // allocate stays out of allocs/step.
    for (int i = 0; i < 5; ++i)
        for (auto& s : f.sprites) s->FixedUpdate();
    const long long before = bench::gAllocations.load();
    long long steps = 0;
    for (auto _ : state) {
        for (auto& s : f.sprites) benchmark::DoNotOptimize(s->FixedUpdate());
        ++steps;
    }
    state.counters["allocs/step"] =
        static_cast<double>(bench::gAllocations.load() - before) / static_cast<double>(steps);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
void BM_FlyingSpritesUI(benchmark::State& state) {
    FlySprites(state, false);
}
void BM_FlyingSpritesWorld(benchmark::State& state) {
    FlySprites(state, true);
}
BENCHMARK(BM_FlyingSpritesUI);
BENCHMARK(BM_FlyingSpritesWorld);

// The peer: the same curve evaluation and lerp on plain records.
void BM_PlainFlightLoop(benchmark::State& state) {
    struct Copy {
        engine::Vector3 from, to, at;
        float moved, length;
    };
    // Start at the origin, with the end point and the 1e9 length that Flight passes to MoveTo.
    std::vector<Copy> copies(kSprites, Copy{{0, 0, 0}, {500, 300, 0}, {}, 0, 1e9f});
    engine::AnimationCurve curve{{0, 0, 1, 1}, {1, 1, 1, 1}};
    for (auto _ : state) {
        for (Copy& c : copies) {
            // Advance first, then evaluate at the fraction covered; with a length of 1e9 that
            // fraction stays close to 0, so no record needs an arrival check.
            c.moved += engine::Time::fixedDeltaTime;
            c.at = engine::Vector3::Lerp(c.from, c.to, curve.Evaluate(c.moved / c.length));
        }
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_PlainFlightLoop);

}  // namespace
