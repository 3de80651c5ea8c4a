#pragma once
// The legacy clip player and particle systems are data holders: they keep what was asked of
// them (states and their times, play, stop, simulate calls) and compute no poses or
// particles.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/clips.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

struct AnimationState {
    std::string name;
    Ref<AnimationClip> clip;
    float length = 0;
    float normalizedTime = 0;
    float speed = 1;
    float weight = 0;
    bool enabled = false;  // playing
};

class Animation : public Component {
  public:
    Animation() = default;
    // A copy (an instantiated template) has the same clips.
    Animation(const Animation& o) : Component(), states_(o.states_) {}
    static constexpr std::string_view kTypeName = "Animation";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Method("Play", [](Animation& a) { return a.Play(); });
        d.Method("Play", [](Animation& a, const std::string& n) { return a.Play(n); });
        d.Method("Stop", &Animation::Stop);
        d.Method("IsPlaying",
                 [](const Animation& a, const std::string& n) { return a.IsPlaying(n); });
        d.Property("isPlaying", &Animation::isPlaying);
        d.Method("Sample", &Animation::Sample);
        d.Method("GetClipCount", &Animation::GetClipCount);
        d.Method("AddClip",
                 [](Animation& a, AnimationClip* c, const std::string& n) { a.AddClip(c, n); });
    }

    // Adds a state for the clip (its name when none is given); a state of that name is
    // replaced.
    void AddClip(AnimationClip* clip, std::string name = {});
    // The states in the order added.
    std::vector<AnimationState>& states() { return states_; }
    const std::vector<AnimationState>& states() const { return states_; }
    AnimationState* GetState(std::string_view name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }

    // Plays the named state (the first when empty) from its start, stopping the others.
    bool Play(std::string_view name = {});
    void Stop();
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    // Applies the states' poses at once; counted.
    void Sample() { ++sampleCount_; }
    int sampleCount() const { return sampleCount_; }

  private:
    std::vector<AnimationState> states_;
    int sampleCount_ = 0;
};

class ParticleSystem : public Component {
  public:
    struct MainModule {
        float simulationSpeed = 1;
        float duration = 5;
        bool loop = true;
        Color startColor{1, 1, 1, 1};  // the constant colour of the start-colour setting
        float startSizeMultiplier = 1;
        int maxParticles = 1000;
    };
    // A live particle as game code reads and writes it; nothing emits or moves them here.
    struct Particle {
        Vector3 position;
        float remainingLifetime = 0;
    };
    struct SimulateCall {
        float t;
        bool withChildren;
        bool restart;
        bool fixedTimeStep;
        float simulationSpeed;  // at the time of the call
    };

    static constexpr std::string_view kTypeName = "ParticleSystem";
    std::string_view TypeName() const override { return kTypeName; }

    MainModule main;
    bool useAutoRandomSeed = true;
    uint32_t randomSeed = 0;

    // Stored: "simulationSpeed", "useAutoRandomSeed", "randomSeed".
    template <class D>
    static void Describe(D& d) {
        using P = ParticleSystem;
        d.template Base<Component>();
        d.Property(
            "simulationSpeed", [](const P& p) { return p.main.simulationSpeed; },
            [](P& p, float v) { p.main.simulationSpeed = v; });
        d.Field("useAutoRandomSeed", &P::useAutoRandomSeed);
        d.Stored("randomSeed", &P::randomSeed);
        d.ScriptProperty(
            "randomSeed", [](const P& p) { return static_cast<double>(p.randomSeed); },
            [](P& p, double v) {
                if (!(v >= 0 && v <= 4294967295.0 &&
                      v == static_cast<double>(static_cast<uint64_t>(v))))
                    throw std::invalid_argument("randomSeed must be a whole number in [0, 2^32)");
                p.randomSeed = static_cast<uint32_t>(v);
            });
        d.Method("Simulate", [](P& p, float t) { p.Simulate(t); });
        d.Method("Simulate", &P::Simulate);
        d.Method("Play", [](P& p) { p.Play(); });
        d.Method("Stop", [](P& p) { p.Stop(); });
        d.Property("isPlaying", &P::isPlaying);
        d.Property("time", &P::time);
    }

    // Advances this system (and with withChildren the systems under it) by t seconds.
    void Simulate(float t, bool withChildren = true, bool restart = true,
                  bool fixedTimeStep = true);
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    // Holds the system where it is; Play resumes it.
    void Pause(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    float time() const { return time_; }
    const std::vector<SimulateCall>& simulateCalls() const { return calls_; }
    int playCount() const { return playCount_; }
    // Copies the live particles into `out` (as many as fit); their count.
    int GetParticles(std::span<Particle> out) const;
    // The live particles become `in` (up to maxParticles).
    void SetParticles(std::span<const Particle> in);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Removes the live particles (and those of the systems under it).
    void Clear(bool withChildren = true);
    int clearCount() const { return clearCount_; }
    int stopCount() const { return stopCount_; }

  private:
    std::vector<ParticleSystem*> Children() const;

    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    int playCount_ = 0;
    int stopCount_ = 0;
    std::vector<SimulateCall> calls_;
    std::vector<Particle> particles_;
    int clearCount_ = 0;
};

}  // namespace engine
