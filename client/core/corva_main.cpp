/*
 * Keeps the hub's handler lists, words its log lines and drives the frame. Subscribing creates a
 * name's list on demand while publishing only looks one up. Each frame, Update opens the profiler
 * frame and runs scheduled updates; LateUpdate runs the late ones, drains the main-thread queue
 * and closes the profiler frame. The editor request map is separate from the hub's own maps.
 */
#include "client/core/corva_main.h"

#include <stdexcept>

#include "client/core/hub_events.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/profiler_tools.h"
#include "client/core/scheduler_service.h"
#include "engine/core/guard.h"
#include "engine/core/time.h"

namespace corva {

namespace hub {

// Needs one to six names: n[0] is read unconditionally and five separators exist. Four names A to
// D give "A, B, C,D", while two are joined by a plain space.
std::string MismatchText(const std::vector<std::string>& n) {
    // The separators differ by position; later tools parse these lines as they are.
    static constexpr const char* kSeparators[] = {", ", ", ", ",", " ,", ","};
    if (n.size() == 2) return n[0] + " " + n[1];
    std::string text = n[0];
    for (size_t i = 1; i < n.size(); ++i) text += kSeparators[i - 1] + n[i];
    return text;
}

}  // namespace hub

CorvaMain::CallList& CorvaMain::_GetOrAddCallList(std::string_view name) {
    auto it = EventMap.find(name);
    if (it != EventMap.end()) return *it->second;
    return *EventMap.emplace(std::string(name), std::make_unique<CallList>()).first->second;
}

CorvaMain::CallList* CorvaMain::_TryGetCallList(std::string_view name) {
    auto it = EventMap.find(name);
    return it == EventMap.end() ? nullptr : it->second.get();
}

void CorvaMain::UnSubscribeAll() {
    for (auto& [name, list] : EventMap) {
        // A handler of this list may be running now, so ownership moves to the graveyard and the
        // outermost walk frees it. The version bump makes that walk throw at its next check.
        if (list->walking > 0)
            for (auto& h : list->handlers) list->graveyard.push_back(std::move(h));
        list->handlers.clear();
        ++list->version;
    }
}

bool CorvaMain::HasHandlers(std::string_view name) const {
    auto it = EventMap.find(name);
    return it != EventMap.end() && !it->second->handlers.empty();
}

void CorvaMain::ListChanged(std::string_view name) {
    throw std::logic_error("handlers of '" + std::string(name) +
                           "' changed during its publication; the rest were not called");
}

void CorvaMain::LogFailure(size_t arity, const std::exception* e) {
    std::string text = e ? e->what() : "unknown exception";
    if (arity == 2 || arity == 3)
        engine::Log::Error(text);
    else
        engine::Log::Exception(text);
}

namespace {
template <class F>
void Guard(F&& f) {
    engine::Guarded(engine::LogType::Exception, "", f);
}
}  // namespace

void CorvaMain::Update() {
    // Set ahead of the scheduler, so updates run below read this frame's time.
    RealTimeFrame = static_cast<float>(engine::Time::realtimeSinceStartup);
    Guard([] {
        ProfilerTools::FrameBegin();
        SchedulerService::OnUpdate();
    });
}

void CorvaMain::LateUpdate() {
    // One guard: a failing late action also skips this frame's queue drain.
    Guard([] {
        SchedulerService::OnLateUpdate();
        MainThreadActionQueue::Process();
    });
    // Outside the guard, so the profiler frame is closed even when a late action fails.
    ProfilerTools::FrameEnd();
}

void CorvaMain::FixedUpdate() {
    Guard([] { SchedulerService::OnFixedUpdate(); });
}

void CorvaMain::OnApplicationQuit() {
    // The scripts' quit handler runs here, before any service it may call is disposed.
    Notify(HubEvents::SYS_OnApplicationQuit);
    // Destroys the host object and this component with it: touch nothing after.
    AllSingleton::DisposeAll();
}

void CorvaMain::OnDispose() {
    SchedulerService::Clear();
}

void CorvaMainEditor::SetCall(std::string_view name, Action action) {
    Map()[std::string(name)] = std::make_shared<hub::Request<void>>(std::move(action));
}

void CorvaMainEditor::UnSetCall(std::string_view name) {
    auto& map = Map();
    if (auto it = map.find(name); it != map.end()) map.erase(it);
}

void CorvaMainEditor::Call(std::string_view name) {
    auto& map = Map();
    auto it = map.find(name);
    if (it == map.end()) return;
    // This copy keeps the request alive if the action replaces or removes its own entry.
    auto handler = it->second;
    // A null action has a null key and a two-argument request has another key; both are logged
    // instead of cast. A name that was never set returns silently above.
    if (!handler || handler->key != hub::KeyOf<void>()) {
        engine::Log::Error("no such action:" + std::string(name));
        return;
    }
    static_cast<hub::TypedRequest<void>*>(handler.get())->Invoke();
}

CorvaMainEditor::RequestMap& CorvaMainEditor::Map() {
    static RequestMap map;
    return map;
}

}  // namespace corva
