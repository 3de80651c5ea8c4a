/*
 * Resets the core's shared state in one fixed sequence.
 */
#include "client/core/core_state.h"

#include "client/core/corva_main.h"
#include "client/core/custom_key_event.h"
#include "client/core/debug.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "client/core/service_slot.h"
#include "client/core/singleton.h"

namespace corva {

void ResetCoreState() {
    // Singletons go first, while the services and queues still stand; work their dispose calls
    // leave in the scheduler or action queue is then cleared below.
    AllSingleton::DisposeAll();
    DropAllServices();
    SchedulerService::Clear();
    MainThreadActionQueue::Clear();
    GameClient::Set(nullptr);
    CustomKeyEvent::StopWatching();
    Core::Corva::Debug::_ResetState();
    CorvaMain::RealTimeFrame = 0;
    LuaConst::Reset();
}

}  // namespace corva
