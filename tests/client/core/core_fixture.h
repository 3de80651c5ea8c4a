#pragma once
#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "support/engine_fixture.h"

namespace corva::testing {

// An engine test that also starts and ends with empty core state.
class CoreTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        GameClient::Set(nullptr);
    }
    void TearDown() override {
        AllSingleton::DisposeAll();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        EngineTest::TearDown();
    }
};

}  // namespace corva::testing
