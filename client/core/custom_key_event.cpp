/*
 * Turns key presses into hub events for a fixed list of keys. StartWatching makes the instance and
 * puts Tick on the scheduler's update list, and each Tick runs OnUpdate. The letter and function
 * key codes must each be consecutive, since both the list and the names are derived by counting.
 */
#include "client/core/custom_key_event.h"

#include "client/core/corva_main.h"
#include "client/core/scheduler_service.h"
#include "engine/ui/event_system.h"

namespace corva {

namespace {

constexpr int kA = static_cast<int>(engine::KeyCode::A);
constexpr int kZ = static_cast<int>(engine::KeyCode::Z);
constexpr int kF1 = static_cast<int>(engine::KeyCode::F1);
constexpr int kF15 = static_cast<int>(engine::KeyCode::F15);

void Tick() {
    CustomKeyEvent::GetInstance()->OnUpdate();
}

}  // namespace

CustomKeyEvent* CustomKeyEvent::GetInstance() {
    // Filling the list only when the slot is empty, after a clear, keeps it free of duplicates.
    if (!instance.Peek()) {
        instance.Get();
        keyCodes.clear();
        for (int code = kA; code <= kZ; ++code)
            keyCodes.push_back(static_cast<engine::KeyCode>(code));
        for (int code = kF1; code <= kF15; ++code)
            keyCodes.push_back(static_cast<engine::KeyCode>(code));
    }
    return instance.Peek();
}

std::string CustomKeyEvent::KeyName(engine::KeyCode key) {
    const int code = static_cast<int>(key);
    if (code >= kA && code <= kZ) return std::string(1, static_cast<char>('A' + (code - kA)));
    // F1 has offset 0, hence the + 1: offset 4 gives "F5".
    if (code >= kF1 && code <= kF15) return "F" + std::to_string(code - kF1 + 1);
    return {};
}

void CustomKeyEvent::OnUpdate() {
    if (!engine::Input::anyKeyDown()) return;
    // Keys typed into a field belong to the field.
    if (engine::EventSystem::IsTypingIntoSelection()) return;
    // Several keys going down in one frame publish one event each, in list order.
    for (engine::KeyCode key : keyCodes)
        if (engine::Input::GetKeyDown(key))
            CorvaMain::Instance()->Notify(HubEvents::SYS_KeyDown, KeyName(key));
}

void CustomKeyEvent::StartWatching() {
    GetInstance();
    SchedulerService::AddUpdate(Action::From<&Tick>());
}

void CustomKeyEvent::StopWatching() {
    SchedulerService::RemoveUpdate(Action::From<&Tick>());
}

}  // namespace corva
