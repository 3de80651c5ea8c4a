#pragma once
// A clean process per test (every module's state at its start value), a manual clock, and
// the console log silenced (tests read a LogCapture instead).

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/imgui/gui.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/graphics.h"
#include "engine/scene/player.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/web/web_request.h"
#include "support/process_state.h"

namespace corva::testing {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleOutput(false);
        ResetProcessState();
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        // The frame services the product's main() registers.
        engine::web::RegisterFrameSystem();
        engine::tween::RegisterFrameSystem();
        engine::Gui::RegisterFrameSystem();
        engine::RegisterRenderFrameSystem();
        engine::RegisterNavFrameSystem();
    }
    void TearDown() override {
        ResetProcessState();
        player.reset();
    }
    // Frames of `seconds` each.
    void Frames(int n, float seconds = 0.02f) {
        for (int i = 0; i < n; ++i) player->StepFrame(seconds);
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    engine::LogCapture log;
};

}  // namespace corva::testing
