#pragma once
// Scripting tests of the files, device and web members of GameHelper: a client facade whose
// component hosts the routines, frames pumped until a condition holds (bounded in real time,
// for loopback transfers), and the helper's seams put back afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "client/core/game_client.h"
#include "client/scripting/game_helper.h"
#include "engine/device/google_sign_in.h"
#include "engine/device/native_dispatch.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "scripting_fixture.h"
#include "support/fake_game_client.h"

namespace corva::testing {

// The client facade: routines run on this component.
class ApiHost : public FakeClientComponent {
  public:
    std::string_view TypeName() const override { return "ApiHost"; }
};

class ApiTest : public ScriptingTest {
  protected:
    void TearDown() override {
        GameHelper::postTimeout = std::chrono::seconds(10);
        GameHelper::pictureTimeout = std::chrono::seconds(30);
        GameHelper::urlOpener = nullptr;
        GameHelper::pictureCache = {};
        engine::device::GoogleSignInService::Set(nullptr);
        engine::device::ClearNativeMessages();
        GameClient::Set(nullptr);
        ScriptingTest::TearDown();
    }

    ApiHost* InstallHost() {
        auto* go = engine::GameObject::Create("GameMain");
        host = go->AddComponent<ApiHost>();
        GameClient::Set(host);
        return host;
    }

    // Frames until cond holds; transfers run in real time, so the wait is bounded by a
    // generous real-time limit rather than a frame count.
    bool PumpUntil(const std::function<bool()>& cond,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }

    static std::string ApiFixture(const std::string& rel) {
        return std::string(CORVA_FIXTURES) + "/api/" + rel;
    }
    static void WriteFile(const std::filesystem::path& p, const std::string& text) {
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Standard output of a shell command, or nothing when it fails.
    static std::optional<std::string> Shell(const std::string& command) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return std::nullopt;
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        if (::pclose(pipe) != 0) return std::nullopt;
        return out;
    }

    ApiHost* host = nullptr;
};

}  // namespace corva::testing
