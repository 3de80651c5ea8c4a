/*
 * Plays one layer of a state machine. SetRuntimeAnimatorController sets up this animator's own
 * parameters and behaviours, the setters change parameters, and Play and CrossFade leave a single
 * pending request; playback moves only in Update. There the request is applied, transitions are
 * tested and time advances, and then behaviours, clip event listeners and root motion listeners
 * are called. current_ is the playing state, and next_ is the fade target while fading_ is set.
 * The lists exited_, entered_, updated_ and advanced_ describe one update and decide which
 * callbacks run.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
enum Moment { kEnter, kUpdate, kExit };
// A looping clip crossed many times in one step fires at most this many cycles.
constexpr int kMaxEventCycles = 64;
}  // namespace

// Accepts the bare state name or the path with the layer in front, such as Run or Base Layer.Run.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return StringToHash(tag) == tagHash;
}

Animator::Animator() = default;
Animator::~Animator() = default;

// Old playback is dropped before the new graph is looked at, so null leaves an animator that
// Update skips. started_ is false afterwards: the default state is entered by the next Update, not
// here.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller) {
    controller_ = controller;
    graph_ = controller ? controller->graph() : nullptr;
    params_.clear();
    paramDefs_.clear();
    behaviours_.clear();
    shortHash_.clear();
    fullHash_.clear();
    tagHash_.clear();
    current_ = {};
    next_ = {};
    fading_ = false;
    started_ = false;
    pending_ = {};
    if (!graph_) return;
    for (auto& d : graph_->parameters) {
        Param p;
        p.def = d;
        p.hash = StringToHash(d.name);
        // Live values start from the defaults. paramDefs_ keeps the definitions apart, so
        // parameters() shows the defaults and not the current values.
        p.f = d.defaultFloat;
        p.i = d.defaultInt;
        p.b = d.defaultBool;
        params_.push_back(p);
        paramDefs_.push_back(d);
    }
    const std::string layer = graph_->layerNames.empty() ? "Base Layer" : graph_->layerNames[0];
    for (size_t i = 0; i < graph_->states.size(); ++i) {
        const AnimatorState& s = graph_->states[i];
        // The three hash lists run parallel to graph_->states, so one index serves them all.
        shortHash_.push_back(StringToHash(s.name));
        fullHash_.push_back(StringToHash(layer + "." + s.name));
        tagHash_.push_back(StringToHash(s.tag));
        // Cloned, so animators that share a controller do not share the fields of a behaviour.
        for (auto& proto : s.behaviours)
            if (proto) behaviours_.push_back({static_cast<int>(i), proto->Clone()});
    }
    // Clamped into the list: with three states, 7 becomes 2 and -1 becomes 0.
    if (!graph_->states.empty())
        current_.state =
            std::clamp(graph_->defaultState, 0, static_cast<int>(graph_->states.size()) - 1);
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    return paramDefs_;
}

// Hash and type must both match, so SetFloat on an Int parameter changes nothing and GetFloat on
// it returns 0.
Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type) {
    for (auto& p : params_)
        if (p.hash == hash && p.def.type == type) return &p;
    return nullptr;
}

const Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type) const {
    return const_cast<Animator*>(this)->FindParam(hash, type);
}

void Animator::SetFloat(int id, float v) {
    // Counts calls, including those that find no parameter or write the value already there.
    ++parameterWrites_;
    if (Param* p = FindParam(id, AnimatorControllerParameterType::Float)) p->f = v;
}
float Animator::GetFloat(int id) const {
    const Param* p = FindParam(id, AnimatorControllerParameterType::Float);
    return p ? p->f : 0.0f;
}
void Animator::SetInteger(int id, int v) {
    ++parameterWrites_;
    if (Param* p = FindParam(id, AnimatorControllerParameterType::Int)) p->i = v;
}
int Animator::GetInteger(int id) const {
    const Param* p = FindParam(id, AnimatorControllerParameterType::Int);
    return p ? p->i : 0;
}
void Animator::SetBool(int id, bool v) {
    ++parameterWrites_;
    if (Param* p = FindParam(id, AnimatorControllerParameterType::Bool)) p->b = v;
}
bool Animator::GetBool(int id) const {
    if (const Param* p = FindParam(id, AnimatorControllerParameterType::Bool)) return p->b;
    // A trigger reads as true from SetTrigger until a transition consumes it or ResetTrigger
    // clears it.
    if (const Param* p = FindParam(id, AnimatorControllerParameterType::Trigger)) return p->b;
    return false;
}
void Animator::SetTrigger(int id) {
    ++parameterWrites_;
    if (Param* p = FindParam(id, AnimatorControllerParameterType::Trigger)) p->b = true;
}
void Animator::ResetTrigger(int id) {
    ++parameterWrites_;
    if (Param* p = FindParam(id, AnimatorControllerParameterType::Trigger)) p->b = false;
}

// There is one slot, so a later Play or CrossFade before the next Update replaces the earlier one.
// A hash of 0, which an empty name turns into, stands for the current state. Negative layers pass
// the test and are treated as layer 0.
void Animator::Request(bool fade, int hash, float duration, float time, int layer) {
    if (layer > 0) return;  // only layer 0 plays
    pending_ = {true, fade, hash, duration, time};
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    Request(false, state.empty() ? 0 : StringToHash(state), 0, normalizedTime, layer);
}
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    Request(false, stateHash, 0, normalizedTime, layer);
}
void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    Request(true, state.empty() ? 0 : StringToHash(state), normalizedDuration, normalizedTimeOffset,
            layer);
}
void Animator::CrossFade(int stateHash, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    Request(true, stateHash, normalizedDuration, normalizedTimeOffset, layer);
}

int Animator::StateByHash(int hash) const {
    for (size_t i = 0; i < shortHash_.size(); ++i)
        if (shortHash_[i] == hash || fullHash_[i] == hash) return static_cast<int>(i);
    return -1;
}

bool Animator::HasState(int layer, int stateHash) const {
    return layer == 0 && StateByHash(stateHash) >= 0;
}

// A graph without layer names still counts as one layer, although GetLayerName then returns an
// empty string for it.
int Animator::layerCount() const {
    return graph_ ? static_cast<int>(std::max<size_t>(1, graph_->layerNames.size())) : 0;
}

std::string Animator::GetLayerName(int layer) const {
    if (!graph_ || layer < 0 || layer >= static_cast<int>(graph_->layerNames.size())) return {};
    return graph_->layerNames[static_cast<size_t>(layer)];
}

// Resolve lets an override controller swap the clip without touching the graph, which other
// animators may share.
AnimationClip* Animator::Clip(int state) const {
    if (!graph_ || state < 0) return nullptr;
    AnimationClip* c = graph_->states[static_cast<size_t>(state)].motion.get();
    return controller_ ? controller_->Resolve(c) : c;
}

float Animator::ClipLength(int state) const {
    AnimationClip* c = Clip(state);
    // A state without a clip lasts one second, so its time still moves.
    return c && c->length > 0 ? c->length : 1.0f;
}

// normalizedTime is not wrapped: 2.5 means half-way through the third pass. Without a graph or a
// state the result is a default info.
AnimatorStateInfo Animator::Info(const Playing& p) const {
    AnimatorStateInfo info;
    if (!graph_ || p.state < 0) return info;
    const size_t s = static_cast<size_t>(p.state);
    info.shortNameHash = shortHash_[s];
    info.fullPathHash = fullHash_[s];
    info.tagHash = tagHash_[s];
    info.normalizedTime = p.time;
    info.length = ClipLength(p.state);
    info.speed = graph_->states[s].speed;
    AnimationClip* c = Clip(p.state);
    info.loop = c && c->loop;
    return info;
}

// During a fade this still describes the state being left; the target is in
// GetNextAnimatorStateInfo.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? Info(current_) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer == 0 && fading_ ? Info(next_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return layer == 0 && fading_;
}

// Every condition has to hold, so an empty list passes. A condition on an unknown parameter fails,
// even with IfNot, and so blocks its transition.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
    for (auto& c : t.conditions) {
        const int h = StringToHash(c.parameter);
        const Param* p = nullptr;
        for (auto& q : params_)
            if (q.hash == h) p = &q;
        if (!p) return false;
        using T = AnimatorControllerParameterType;
        // A Bool or Trigger counts as 1 or 0 here, so Greater with the threshold 0.5 holds for
        // true.
        const float v = p->def.type == T::Float ? p->f
                        : p->def.type == T::Int ? static_cast<float>(p->i)
                                                : (p->b ? 1.0f : 0.0f);
        switch (c.mode) {
            // If and IfNot read the bool slot whatever the type, so for a Float or Int they see
            // its default bool and not its number.
            case AnimatorConditionMode::If:
                if (!p->b) return false;
                break;
            case AnimatorConditionMode::IfNot:
                if (p->b) return false;
                break;
            case AnimatorConditionMode::Greater:
                if (!(v > c.threshold)) return false;
                break;
            case AnimatorConditionMode::Less:
                if (!(v < c.threshold)) return false;
                break;
            case AnimatorConditionMode::Equals:
                if (v != c.threshold) return false;
                break;
            case AnimatorConditionMode::NotEqual:
                if (v == c.threshold) return false;
                break;
        }
    }
    return true;
}

// Runs only for a transition that is being taken, so one SetTrigger leads to one transition and a
// transition that fails its checks uses up nothing.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
    for (auto& c : t.conditions)
        if (Param* p =
                FindParam(StringToHash(c.parameter), AnimatorControllerParameterType::Trigger))
            p->b = false;
}

bool Animator::Contains(const std::vector<int>& v, int s) const {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A switch during a fade leaves both of its states. The lists only record this; Update makes the
// behaviour calls after time has moved.
void Animator::SwitchTo(int target, float time) {
    if (started_) exited_.push_back(current_.state);
    if (fading_) exited_.push_back(next_.state);
    fading_ = false;
    current_ = {target, time == kNoTime ? 0.0f : time};
    started_ = true;
    entered_.push_back(target);
}

void Animator::StartFade(int target, float duration, float time) {
    if (!started_ || target == current_.state) {
        // Nothing plays yet, or a fade into the playing state: it starts over at once.
        SwitchTo(target, time);
        return;
    }
    if (fading_) exited_.push_back(next_.state);  // an interrupted fade leaves its target
    // current_ is untouched, so a fade that replaces another starts from the state being left and
    // not from the dropped target.
    next_ = {target, time == kNoTime ? 0.0f : time};
    fading_ = true;
    fadeElapsed_ = 0;
    // The duration is a fraction of the current clip: 0.25 on a 2 second clip gives a fade of 0.5
    // seconds.
    fadeDuration_ = duration * ClipLength(current_.state);
    entered_.push_back(target);
}

void Animator::ApplyPending() {
    if (!pending_.set) return;
    // Taken out of the slot before it is tried, so a request for an unknown state warns once and
    // is not repeated.
    Pending p = pending_;
    pending_ = {};
    const int target = p.stateHash == 0 ? current_.state : StateByHash(p.stateHash);
    if (target < 0) {
        Log::Warning("Animator: no state with hash " + std::to_string(p.stateHash) + " on " +
                     (gameObject() ? gameObject()->name() : std::string("?")));
        return;
    }
    if (!p.fade || p.duration <= 0) {
        // Playing the state that plays already keeps its time unless one is given.
        if (started_ && !fading_ && target == current_.state && p.time == kNoTime) return;
        SwitchTo(target, p.time);
    } else {
        StartFade(target, p.duration, p.time);
    }
}

void Animator::CallBehaviours(int state, int moment, const AnimatorStateInfo& info) {
    // By index: a behaviour may change parameters or request a state, never the list.
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        if (behaviours_[i].state != state || !behaviours_[i].behaviour) continue;
        StateMachineBehaviour& b = *behaviours_[i].behaviour;
        switch (moment) {
            case kEnter:
                b.OnStateEnter(*this, info, 0);
                break;
            case kUpdate:
                b.OnStateUpdate(*this, info, 0);
                break;
            default:
                b.OnStateExit(*this, info, 0);
                break;
        }
    }
}

// from and to are normalized times. The range is open at its lower end, so an event on the border
// between two updates fires once. inclusiveStart is set for a state just entered, so that an event
// at time 0 is not missed. When time runs backwards the ends are swapped, and the events still go
// out in list order.
void Animator::FireEvents(int state, float from, float to, bool inclusiveStart) {
    AnimationClip* clip = Clip(state);
    if (!clip || clip->events.empty() || !gameObject()) return;
    const float len = clip->length;
    if (to < from) std::swap(from, to);
    auto dispatch = [this](const AnimationEvent& e) {
        GameObject* go = gameObject();
        for (size_t i = 0; go && i < go->components().size(); ++i) {
            Component* c = go->components()[i].get();
            if (!c->alive()) continue;
            if (auto* l = dynamic_cast<AnimatorListener*>(c)) l->OnAnimationEvent(e);
        }
    };
    auto inRange = [&](float t, float lo, float hi) {
        return (inclusiveStart ? t >= lo : t > lo) && t <= hi;
    };
    // Without a length no range can be formed, so the events fire together on entry and not again.
    if (len <= 0) {
        if (inclusiveStart)
            for (auto& e : clip->events) dispatch(e);
        return;
    }
    float a = from * len, b = to * len;
    if (!clip->loop) {
        // Past the end of a clip that does not loop, both ends clamp to len and the next line
        // returns, so an event at the very end does not repeat.
        a = std::clamp(a, 0.0f, len);
        b = std::clamp(b, 0.0f, len);
        if (a == b && !inclusiveStart) return;
        for (auto& e : clip->events)
            if (inRange(e.time, a, b)) dispatch(e);
        return;
    }
    // Event times are shifted by whole cycles. On a 2 second clip going from 0.9 to 1.2, a is 1.8
    // and b is 2.4: cycle 0 fires an event at 1.9, and cycle 1, with base 2, fires one at 0.3.
    // Floor keeps the cycles right for negative times too.
    const float firstCycle = std::floor(a / len);
    const int cycles =
        std::min(kMaxEventCycles, static_cast<int>(std::floor(b / len) - firstCycle));
    for (int k = 0; k <= cycles; ++k) {
        const float base = (firstCycle + static_cast<float>(k)) * len;
        for (auto& e : clip->events)
            if (inRange(base + e.time, a, b)) dispatch(e);
    }
}

// Callbacks run after steps 1 and 2, so a parameter or request they set takes effect in the next
// update.
void Animator::Update(float dt) {
    ++updateCount_;
    if (!graph_ || graph_->states.empty() || current_.state < 0) return;
    exited_.clear();
    entered_.clear();
    updated_.clear();
    advanced_.clear();
    // Recorded before anything changes: only states already playing at this point can get an exit
    // or update call below.
    if (started_) {
        updated_.push_back(current_.state);
        if (fading_) updated_.push_back(next_.state);
    }

    // 1. A pending request; 2. transitions.
    ApplyPending();
    if (!started_) {
        started_ = true;
        entered_.push_back(current_.state);
    }
    // Transitions wait while a fade runs, so only a request can interrupt one. At most one is
    // taken per update, the first in list order that passes.
    if (!fading_) {
        for (const AnimatorStateTransition& t : graph_->transitions) {
            if (t.source != AnimatorStateTransition::kAnyState && t.source != current_.state)
                continue;
            if (t.destination < 0 || t.destination >= static_cast<int>(graph_->states.size()))
                continue;
            // Otherwise the state would restart in each update for as long as the conditions hold.
            if (t.source == AnimatorStateTransition::kAnyState && t.destination == current_.state)
                continue;
            // Neither time is wrapped, so on a looping clip an exitTime of 0.9 also lets the
            // transition pass at 1.3.
            if (t.hasExitTime && current_.time < t.exitTime) continue;
            if (t.conditions.empty() && !t.hasExitTime) continue;  // would fire every update
            if (!ConditionsHold(t)) continue;
            ConsumeTriggers(t);
            if (t.duration > 0) {
                StartFade(t.destination, t.duration, kNoTime);
            } else {
                SwitchTo(t.destination, kNoTime);
            }
            break;
        }
    }

    // 3. Time.
    const float step = dt * speed;
    auto advance = [&](Playing& p) {
        const float from = p.time;
        const float stateSpeed = graph_->states[static_cast<size_t>(p.state)].speed;
        // Seconds become a share of the clip: a step of 0.1 at state speed 2 on a 4 second clip
        // adds 0.05.
        p.time += step * stateSpeed / ClipLength(p.state);
        advanced_.push_back({p.state, from, p.time, Contains(entered_, p.state)});
    };
    advance(current_);
    if (fading_) {
        advance(next_);
        // The absolute value lets a fade finish when speed is negative; at speed 0 the fade stands
        // still.
        fadeElapsed_ += std::fabs(step);
        if (fadeElapsed_ >= fadeDuration_) {
            exited_.push_back(current_.state);
            // The target keeps the time it has reached and is not entered again, since StartFade
            // recorded it when the fade began.
            current_ = next_;
            fading_ = false;
        }
    }

    // 4. Behaviours: exits, enters, then updates of states that played before and still do.
    for (size_t i = 0; i < exited_.size(); ++i) {
        const int s = exited_[i];
        // Only states that played before this update are left; each once.
        if (!Contains(updated_, s) ||
            std::find(exited_.begin(), exited_.begin() + static_cast<std::ptrdiff_t>(i), s) !=
                exited_.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        // A state that did not advance, such as one cut off by a switch to another, reports time
        // 0.
        Playing p{s, 0};
        for (auto& a : advanced_)
            if (a.state == s) p.time = a.to;
        CallBehaviours(s, kExit, Info(p));
    }
    // If a request enters a state and a transition switches away from it in the same update, it
    // gets neither enter nor exit, which keeps the calls in pairs.
    for (int s : entered_)
        if (s == current_.state || (fading_ && s == next_.state))
            CallBehaviours(s, kEnter, Info(s == current_.state ? current_ : next_));
    for (int s : updated_) {
        const bool playing = s == current_.state || (fading_ && s == next_.state);
        if (!playing || Contains(exited_, s) || Contains(entered_, s)) continue;
        CallBehaviours(s, kUpdate, Info(s == current_.state ? current_ : next_));
    }

    // 5. Clip events crossed; 6. root motion.
    for (auto& a : advanced_) FireEvents(a.state, a.from, a.to, a.inclusive);
    if (GameObject* go = gameObject()) {
        for (size_t i = 0; i < go->components().size(); ++i) {
            Component* c = go->components()[i].get();
            if (!c->alive()) continue;
            if (auto* l = dynamic_cast<AnimatorListener*>(c)) l->OnAnimatorMove();
        }
    }
}

// The frame-driven form; the overload with dt lets a caller advance by a step of its own.
void Animator::Update() {
    Update(Time::deltaTime);
}

}  // namespace engine
