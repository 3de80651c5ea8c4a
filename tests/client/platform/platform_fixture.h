/*
 * Gives platform tests a base class that swaps the phone for a fake and turns hub traffic into
 * lines of text. SetUp starts the engine fixture, clears the platform's statics, installs the fake
 * and subscribes to four hub events; the handlers append to one shared vector, so a test compares
 * texts and their order at once. TearDown clears the statics while the fake still exists and ends
 * the engine fixture last. A derived fixture has to call both base methods, since nothing else
 * here installs or clears the phone.
 */
#pragma once
// A clean platform per test: the recording phone installed, Android as the platform, every
// static of the platform folder back to its start value, a hub recorder, and frames that
// deliver native messages (frame start) and the main-thread queue (late step).

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "client/core/corva_main.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/platform_events.h"
#include "client/platform/platform_settings.h"
#include "client/platform/private_tools.h"
#include "client/platform/sdk_interface.h"
#include "engine/core/application.h"
#include "engine/core/prefs.h"
#include "engine/device/device_info.h"
#include "engine/device/fakes.h"
#include "engine/device/native_dispatch.h"
#include "engine/device/utc_clock.h"
#include "support/engine_fixture.h"

namespace corva::testing {

// "OnRecvPushToken,tok", "OnShowEvaluation,true,text": an object array as text.
inline std::string ArrayText(const ObjectArray& args) {
    std::string out;
    for (const std::any& a : args) {
        if (!out.empty()) out += ",";
        // The cast matches the exact type and gives null instead of throwing, so an int or a const
        // char* comes out as "?".
        if (auto* s = std::any_cast<std::string>(&a))
            out += *s;
        else if (auto* b = std::any_cast<bool>(&a))
            out += *b ? "true" : "false";
        else
            out += "?";
    }
    return out;
}

class PlatformTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetStatics();
        phone = std::make_unique<engine::device::FakePhone>();
        engine::Application::platform = engine::RuntimePlatform::Android;
        // Pins the clock so that times read through UtcClock do not depend on when the test runs;
        // TearDown returns to the real one.
        engine::device::UtcClock::Set(1'700'000'000'000);
        auto* hub = CorvaMain::Instance();
        // Each handler puts its own prefix before the payload, which tells the events apart in one
        // list: Debug_ShowDebug with true becomes "Debug true".
        hub->Subscribe<ObjectArray>(HubEvents::Device_OnDeviceEvent,
                                    Delegate<void(ObjectArray)>([this](ObjectArray a) {
                                        events.push_back("Device " + ArrayText(a));
                                    }));
        hub->Subscribe<std::string>(
            HubEvents::SDK_CallBack,
            Delegate<void(std::string)>([this](std::string s) { events.push_back("SDK " + s); }));
        hub->Subscribe<bool>(HubEvents::Debug_ShowDebug, Delegate<void(bool)>([this](bool b) {
                                 events.push_back(std::string("Debug ") + (b ? "true" : "false"));
                             }));
        hub->Subscribe<int, std::string>(
            HubEvents::ChatSDK_Call, Delegate<void(int, std::string)>([this](int t, std::string s) {
                events.push_back("Chat " + std::to_string(t) + " " + s);
            }));
    }
    void TearDown() override {
        ResetStatics();
        phone.reset();
        engine::device::UtcClock::UseReal();
        EngineTest::TearDown();
    }
    void ResetStatics() {
        SDKInterface::Reset();
        GameUtil::Device::Reset();
        DataReportUtils::Reset();
        PrivateTools::Reset();
        PlatformSettings::Reset();
        MainThreadActionQueue::Clear();
        SchedulerService::Clear();
        engine::device::ClearNativeMessages();
        engine::DeviceInfo::Reset();
        engine::Prefs::DeleteAll();
    }

    // Owned here, and replaceable in the middle of a test when a case needs fresh recorded calls.
    std::unique_ptr<engine::device::FakePhone> phone;
    std::vector<std::string> events;
};

}  // namespace corva::testing
