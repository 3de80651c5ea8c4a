/*
 * Keeps playback state for named animation clips and for particle systems, recording requests and
 * clock values without evaluating any motion. Starting a clip clears the enabled flag and weight
 * of every state before raising those of the chosen one, so at most one state is left enabled by
 * it. Particle calls act on the system itself first and then, with withChildren, write straight
 * into the fields of the systems found below it. Because children are not called through their own
 * methods, their call log and play and stop counts stay unchanged.
 */
#include "engine/anim/legacy_animation.h"

#include <algorithm>

#include "engine/scene/game_object.h"

namespace engine {

void Animation::AddClip(AnimationClip* clip, std::string name) {
    if (name.empty() && clip) name = clip->name();
    AnimationState s;
    s.name = name;
    s.clip = clip;
    s.length = clip ? clip->length : 0;
    // Replacing in place keeps the state's position, which matters because Play with an empty name
    // takes states_[0]. The new state starts disabled, at time 0 and weight 0, even if the old one
    // was playing.
    for (auto& st : states_) {
        if (st.name == name) {
            st = std::move(s);
            return;
        }
    }
    states_.push_back(std::move(s));
}

AnimationState* Animation::GetState(std::string_view name) {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    AnimationState* target =
        name.empty() ? (states_.empty() ? nullptr : &states_[0]) : GetState(name);
    // An unknown name, or an empty list, returns before anything is touched, so the current clip
    // keeps playing.
    if (!target) return false;
    for (auto& s : states_) {
        s.enabled = false;
        s.weight = 0;
    }
    target->enabled = true;
    target->weight = 1;
    target->normalizedTime = 0;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s.enabled = false;
        s.normalizedTime = 0;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (auto& s : states_)
        if (s.enabled) return true;
    return false;
}

std::vector<ParticleSystem*> ParticleSystem::Children() const {
    std::vector<ParticleSystem*> out;
    if (!gameObject()) return out;
    // The search can return this system too; leaving it out keeps callers from applying an
    // operation to it twice.
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (p != this) out.push_back(p);
    return out;
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
    // Logged before the clock moves, with the speed of this moment, since main can be changed
    // later.
    calls_.push_back({t, withChildren, restart, fixedTimeStep, main.simulationSpeed});
    if (restart) time_ = 0;
    // With time_ at 3, t 0.5 and speed 2, a restart ends at 1 and a plain call at 4. Each child
    // below uses its own speed.
    time_ += t * main.simulationSpeed;
    if (withChildren)
        for (ParticleSystem* c : Children()) {
            if (restart) c->time_ = 0;
            c->time_ += t * c->main.simulationSpeed;
        }
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
    const size_t n = std::min(out.size(), particles_.size());
    std::copy_n(particles_.begin(), n, out.begin());
    return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> in) {
    // A negative maxParticles counts as 0. With 5 particles given and a limit of 3, the first 3
    // are kept.
    const size_t n = std::min(in.size(), static_cast<size_t>(std::max(main.maxParticles, 0)));
    particles_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    ++clearCount_;
    if (withChildren)
        for (ParticleSystem* c : Children()) {
            c->particles_.clear();
            ++c->clearCount_;
        }
}

void ParticleSystem::Play(bool withChildren) {
    playing_ = true;
    paused_ = false;
    ++playCount_;
    if (withChildren)
        for (ParticleSystem* c : Children()) {
            c->playing_ = true;
            c->paused_ = false;
        }
}

void ParticleSystem::Pause(bool withChildren) {
    // Only a playing system becomes paused, so pausing a stopped one leaves isPaused false and a
    // second pause changes nothing.
    if (playing_) paused_ = true;
    playing_ = false;
    if (withChildren)
        for (ParticleSystem* c : Children()) {
            if (c->playing_) c->paused_ = true;
            c->playing_ = false;
        }
}

void ParticleSystem::Stop(bool withChildren) {
    playing_ = false;
    paused_ = false;
    ++stopCount_;
    if (withChildren)
        for (ParticleSystem* c : Children()) c->playing_ = false;
}

}  // namespace engine
