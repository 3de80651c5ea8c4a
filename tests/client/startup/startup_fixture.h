/*
 * SetUp wipes the client's process-wide state, builds a folder tree named after the running test,
 * points the engine's paths at it and puts recorders in place of the SDK call and four device
 * services. Tests then write sources with Write, pack them with PackContent, step the game with
 * RunUntil, and check sdkCalls, the fakes or the log. Both ends of a test go through
 * ResetClientState, because that state sits in statics and singletons that would otherwise leak
 * into the next test. TearDown joins the zip workers before it disposes of anything, and deletes
 * the folders last.
 */
#pragma once
// A clean client for each start-up test: empty core state, data and content folders of
// its own, recorders behind the start-up's outside doors and the phone services, and
// helpers to build and pack small content.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/content/obb_folder.h"
#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/zip.h"
#include "client/content/path_utils.h"
#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/private_tools.h"
#include "client/platform/sdk_interface.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/vexa_wrap.h"
#include "client/startup/component_types.h"
#include "client/startup/game_manager.h"
#include "client/startup/startup_seams.h"
#include "client/units/controller_manager.h"
#include "engine/assets/resources.h"
#include "engine/core/prefs.h"
#include "engine/device/fakes.h"
#include "engine/tween/tween.h"
#include "support/engine_fixture.h"

namespace corva::testing {

class StartupTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Has to come before sdkCall is assigned below, since ResetClientState also resets
        // StartupSeams.
        ResetClientState();
        startup::RegisterComponentTypes();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names: "Packs/StartupTest" with "Loads/0"
        // becomes Packs_StartupTest_Loads_0. Left in, a slash would nest the root inside further
        // folders that TearDown does not remove.
        for (char& c : name)
            if (c == '/') c = '_';
        root = std::filesystem::temp_directory_path() / ("corva_startup_" + name);
        // Clears what a run that died before TearDown left behind. A missing folder is no error
        // here, but a failed delete throws, so a test does not start on stale files.
        std::filesystem::remove_all(root);
        dataDir = root / "data";
        contentDir = root / "content";
        std::filesystem::create_directories(dataDir);
        std::filesystem::create_directories(contentDir);
        engine::Application::persistentDataPath = dataDir.string();
        engine::Application::streamingAssetsPath = contentDir.string();
        // Only named here: data exists at this point, data/cache does not.
        engine::Application::temporaryCachePath = (dataDir / "cache").string();
        LuaConst::Reset();
        PathUtils::Reset();
        engine::Prefs::DeleteAll();
        // The name is recorded before the failure check, so a call made to fail still shows in
        // sdkCalls. With failingSdkCall set to "Init", a call of "Init" is listed and then throws
        // "no Init here". The lambda holds this, so it must not outlive the fixture.
        startup::StartupSeams::sdkCall = [this](std::string_view name,
                                                const startup::StartupSeams::JString&) {
            sdkCalls.emplace_back(name);
            if (name == failingSdkCall)
                throw std::runtime_error("no " + std::string(name) + " here");
        };
        crash = std::make_shared<engine::device::FakeCrashReport>();
        analytics = std::make_shared<engine::device::FakeEventAnalytics>();
        attribution = std::make_shared<engine::device::FakeAttribution>();
        customer = std::make_shared<engine::device::FakeCustomerService>();
        engine::device::CrashReportService::Set(crash);
        engine::device::EventAnalyticsService::Set(analytics);
        engine::device::AttributionService::Set(attribution);
        engine::device::CustomerService::Set(customer);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const auto& e : log.entries())
                std::fprintf(stderr, "  log: %s\n", e.message.c_str());
        }
        // Joined first, so that no worker is still running while the singletons are disposed of
        // and the folders deleted.
        Zip::JoinWorkers();
        DecompressedUI::GetInstance().Close();
        AllSingleton::DisposeAll();
        ResetClientState();
        engine::device::CrashReportService::Set(nullptr);
        engine::device::EventAnalyticsService::Set(nullptr);
        engine::device::AttributionService::Set(nullptr);
        engine::device::CustomerService::Set(nullptr);
        engine::Prefs::DeleteAll();
        EngineTest::TearDown();
        engine::Resources::UnloadAll();
        // The error_code overload does not throw, so a file that cannot be deleted does not fail a
        // test that passed; the next SetUp of the same test tries again.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void ResetClientState() {
        // Waiting callbacks are dropped before the client and the managers, so none is left that
        // could run against an object already gone.
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        GameClient::Set(nullptr);
        engine::tween::Tweens::Get().Clear();
        startup::StartupSeams::Reset();
        ObbFolder::Reset();
        startup::GameManager::ResetInstance();
        ControllerManager::ResetInstance();
        SkillManager::ResetInstance();
        LuaClient::binder = nullptr;
        VexaWrap::quitSteps = {};
        SDKInterface::Reset();
        PrivateTools::Reset();
        DataReportUtils::Reset();
    }

    // Frames of 20 ms until the condition holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // default limit of 3000 frames is 60 s of game time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Packs a content folder (Lua scripts and files) into the shipped folder.
    void PackContent(const std::filesystem::path& source) {
        Zip::ZipAssets(source.string(), contentDir.string() + "/", "ZEV_", 0x2800000);
    }

    // Index of the first log entry containing text, or -1.
    long Position(std::string_view text) const {
        const auto entries = log.entries();
        // When comparing two positions to check order, also check that the first is not -1: a
        // missing entry would count as earlier than a present one.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].message.find(text) != std::string::npos) return static_cast<long>(i);
        return -1;
    }

    std::filesystem::path root, dataDir, contentDir;
    std::vector<std::string> sdkCalls;
    std::string failingSdkCall;
    std::shared_ptr<engine::device::FakeCrashReport> crash;
    std::shared_ptr<engine::device::FakeEventAnalytics> analytics;
    std::shared_ptr<engine::device::FakeAttribution> attribution;
    std::shared_ptr<engine::device::FakeCustomerService> customer;
};

}  // namespace corva::testing
