/*
 * Carries clip events and animator state changes to callbacks, and drives animators from stored
 * values. Clip events arrive in the OnAnimationEvent methods, which match the function name and
 * forward the parameter to Lua, to a named callback or to the handlers registered for a component.
 * That registry is one static map shared by all listeners. State changes take another path: a
 * dispatcher on the state calls the connector, which passes on the name hash. The connector must
 * have registered itself with the dispatchers first.
 */
#include "client/units/animation_events.h"

#include <algorithm>
#include <map>

#include "client/scripting/game_helper.h"
#include "engine/core/log.h"
#include "engine/math/random.h"
#include "engine/scene/game_object.h"

namespace corva {

// `type` is read here and not again, so changing it later does not alter which reference OnEnable
// finds set.
void RandomAnimation::Awake() {
    if (!gameObject()) return;
    if (type == AnimationType::Animator) {
        _animator = gameObject()->GetComponent<engine::Animator>();
    } else {
        _animation = gameObject()->GetComponent<engine::Animation>();
    }
}

void RandomAnimation::OnEnable() {
    // The phase is a fraction: a draw of 37 gives 0.37. Without any state there is no front() to
    // write to.
    if (_animation && !_animation->states().empty())
        _animation->states().front().normalizedTime = engine::Random::Range(0.0f, 100.0f) / 100.0f;
    if (_animator) _animator->CrossFade("", 0, 0, engine::Random::Range(0.0f, 100.0f) / 100.0f);
}

// The enabled() test sits here rather than in OnAnimationEvent, so direct calls from scripts obey
// it too.
void AnimationClipAudioEvent::PlayAudio(int id) {
    if (enabled()) GameHelper::CallLuaFunction("PlayHeroAudio", id, false);
}

void AnimationClipAudioEvent::PlayAudioOverride(int id) {
    if (enabled()) GameHelper::CallLuaFunction("PlayHeroAudio", id, true);
}

void AnimationClipAudioEvent::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "PlayAudio") {
        PlayAudio(e.intParameter);
    } else if (e.functionName == "PlayAudioOverride") {
        PlayAudioOverride(e.intParameter);
    }
}

// One callback per name: a second call replaces the first, and an empty callback silences the
// name, since PostEvent skips it.
void AnimationClipEvent::SetCallBack(EventCallBack callback, const std::string& en) {
    callBackDict[en] = std::move(callback);
}

void AnimationClipEvent::PostEvent(const std::string& name) {
    auto it = callBackDict.find(name);
    if (it == callBackDict.end() || !it->second) return;
    EventCallBack cb = it->second;  // the callback may replace itself
    cb();
}

void AnimationClipEvent::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "PostEvent") PostEvent(e.stringParameter);
}

namespace {
struct Entry {
    engine::Ref<engine::Component> com;
    std::vector<AnimationEventMgr::Handler> handlers;
};
std::map<int, Entry>& EventDict() {
    static std::map<int, Entry> dict;
    return dict;
}
// Finds the entry of a living component. A matching id is not enough: if the stored reference
// points elsewhere, the entry is stale and is erased, so its handlers never run for this
// component. The returned pointer holds until the entry is erased, because std::map does not move
// its nodes.
Entry* Live(engine::Component* com) {
    if (!com || !com->alive()) return nullptr;
    auto& d = EventDict();
    auto it = d.find(com->GetInstanceID());
    if (it == d.end()) return nullptr;
    if (it->second.com.get() != com) {
        d.erase(it);
        return nullptr;
    }
    return &it->second;
}
}  // namespace

void AnimationEventMgr::AddAnimationEvent(engine::Component* com, Handler handler) {
    if (!com || !com->alive() || !handler) return;
    auto& d = EventDict();
    // Swept before the lookup, so an entry whose component is gone cannot pass its handlers to a
    // new one with the same id.
    std::erase_if(d, [](const auto& kv) { return !kv.second.com; });
    Entry& e = d[com->GetInstanceID()];
    e.com = com;
    // An equal handler is taken out first, so registering it twice moves it to the end instead of
    // running it twice.
    std::erase(e.handlers, handler);
    e.handlers.push_back(std::move(handler));
}

void AnimationEventMgr::RemoveAnimationEvent(engine::Component* com) {
    if (Live(com)) EventDict().erase(com->GetInstanceID());
}

void AnimationEventMgr::BroadcastEvent(engine::Component* com, const std::string& eventName,
                                       const std::string& eventParam) {
    Entry* e = Live(com);
    if (!e) return;
    // A handler may add or remove handlers; run the list as it was.
    std::vector<Handler> handlers = e->handlers;
    for (auto& h : handlers) h(eventName, eventParam);
}

size_t AnimationEventMgr::entryCount() {
    return EventDict().size();
}

void AnimationEventMgr::Clear() {
    EventDict().clear();
}

void AnimationEventListener::TriggerEvent(const std::string& eventName) {
    if (enabled()) AnimationEventMgr::BroadcastEvent(this, eventName, "");
}

void AnimationEventListener::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "TriggerEvent") TriggerEvent(e.stringParameter);
}

void AnimationEventListener::OnDestroy() {
    AnimationEventMgr::RemoveAnimationEvent(this);
}

void StateEventDispatcher::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& info,
                                        int) {
    if (OnAnimatorStateEnter) OnAnimatorStateEnter(info);
}
void StateEventDispatcher::OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& info,
                                         int) {
    if (OnAnimatorStateUpdate) OnAnimatorStateUpdate(info);
}
void StateEventDispatcher::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& info,
                                       int) {
    if (OnAnimatorStateExit) OnAnimatorStateExit(info);
}

void AnimatorEventConnector::Awake() {
    if (gameObject()) m_Animator = gameObject()->GetComponent<engine::Animator>();
    RegisterEvents();
}

void AnimatorEventConnector::RegisterEvents() {
    if (!m_Animator) return;
    using H = StateEventDispatcher::Handler;
    // The three handlers are set as a group; OnDestroy relies on this when it tests the enter
    // handler alone.
    for (StateEventDispatcher* d : m_Animator->GetBehaviours<StateEventDispatcher>()) {
        d->OnAnimatorStateEnter = H::Bind<&AnimatorEventConnector::StateEnter>(this);
        d->OnAnimatorStateUpdate = H::Bind<&AnimatorEventConnector::StateUpdate>(this);
        d->OnAnimatorStateExit = H::Bind<&AnimatorEventConnector::StateExit>(this);
    }
}

void AnimatorEventConnector::OnDestroy() {
    // The dispatchers may outlive this component; they must not call into it.
    if (m_Animator)
        for (StateEventDispatcher* d : m_Animator->GetBehaviours<StateEventDispatcher>())
            if (d->OnAnimatorStateEnter.target() == this) {
                // Reached only while the dispatcher still points here. If another connector has
                // registered since, the target differs and its handlers stay.
                d->OnAnimatorStateEnter = nullptr;
                d->OnAnimatorStateUpdate = nullptr;
                d->OnAnimatorStateExit = nullptr;
            }
    OnAnimatorStateEnter = OnAnimatorStateUpdate = OnAnimatorStateExit = nullptr;
    OnAnimatorMoveHandler = nullptr;
    OnAnimationClipEvent = nullptr;
}

void AnimatorEventConnector::StateEnter(const engine::AnimatorStateInfo& info) {
    if (OnAnimatorStateEnter) OnAnimatorStateEnter(info.shortNameHash);
}
void AnimatorEventConnector::StateUpdate(const engine::AnimatorStateInfo& info) {
    if (OnAnimatorStateUpdate) OnAnimatorStateUpdate(info.shortNameHash);
}
void AnimatorEventConnector::StateExit(const engine::AnimatorStateInfo& info) {
    if (OnAnimatorStateExit) OnAnimatorStateExit(info.shortNameHash);
}

void AnimatorEventConnector::AnimationClipEvent(const std::string& s) {
    if (OnAnimationClipEvent) OnAnimationClipEvent(s);
}

// Unlike the audio and TriggerEvent relays, this one forwards without testing enabled().
void AnimatorEventConnector::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "AnimationClipEvent") AnimationClipEvent(e.stringParameter);
}

void AnimatorEventConnector::OnAnimatorMove() {
    if (OnAnimatorMoveHandler) OnAnimatorMoveHandler();
}

// An empty name or animator list switches the component off, so both must be filled before it is
// enabled. The hash is taken here and overwrites a stored ParamerNameID; a name changed while
// enabled takes effect at the next OnEnable.
void AnimatorParameterTransfer::OnEnable() {
    if (ParamerName.empty()) {
        engine::Log::Warning("AnimatorParameterTransfer ParamerName can not be null or empty");
        SetEnabled(false);
        return;
    }
    if (Animators.empty()) {
        SetEnabled(false);
        return;
    }
    ParamerNameID = engine::StringToHash(ParamerName);
}

void AnimatorParameterTransfer::Update() {
    for (auto& a : Animators)
        if (a) Write(*a);
}

void AnimatorParameterTransfer::GetAnimatorsFromChildren() {
    // Cleared before the object test, so without a game object the list ends up empty rather than
    // keeping old animators.
    Animators.clear();
    if (!gameObject()) return;
    for (engine::Animator* a : gameObject()->GetComponentsInChildren<engine::Animator>(false))
        Animators.emplace_back(a);
}

}  // namespace corva
