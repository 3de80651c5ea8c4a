#pragma once
// Shared set-up of the package tests: a temporary data folder, a client facade that hosts
// routines, frame stepping with the main-thread queue drained, content folders and packages
// made on the fly, and loopback HTTP servers started inside the test.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/content/obb_folder.h"
#include "client/content/packages/assets_util.h"
#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/package_types.h"
#include "client/content/packages/zip.h"
#include "client/content/packages/zip_archive.h"
#include "client/content/path_utils.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "client/core/singleton.h"
#include "engine/core/application.h"
#include "engine/device/device_info.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "support/engine_fixture.h"
#include "support/fake_game_client.h"

namespace corva::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Bytes that do not compress to nothing.
inline std::string Noise(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// The client facade: routines run on this component, a quit is recorded.
using FakeClient = FakeClientComponent;

class PackagesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterPackageTypes();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        engine::tween::Tweens::Clear();
        root = fs::temp_directory_path() /
               ("corva-packages-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "streaming");
        engine::Application::persistentDataPath = (root / "data").string();
        engine::Application::streamingAssetsPath = (root / "streaming").string();
        engine::DeviceInfo::Reset();
        LuaConst::osDir = "Android";
        PathUtils::Reset();
        ObbFolder::Reset();
        clientObject = engine::GameObject::Create("Client");
        client = clientObject->AddComponent<FakeClient>();
        GameClient::Set(client);
        DecompressedUI::GetInstance().Close();
        AssetsUtil::retryDelaySeconds = 0.3f;
        auto* canvasRoot = engine::GameObject::CreateUI("UI");
        auto* canvas = engine::GameObject::CreateUI("Canvas");
        canvas->transform()->SetParent(canvasRoot->transform(), false);
    }
    void TearDown() override {
        Zip::JoinWorkers();
        MainThreadActionQueue::Clear();
        GameClient::Set(nullptr);
        AllSingleton::DisposeAll();
        SchedulerService::Clear();
        engine::tween::Tweens::Clear();
        EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void Drain() {
        while (MainThreadActionQueue::Count() > 0) MainThreadActionQueue::Process();
    }
    // One frame, then everything the workers handed to the main thread.
    void Frame(float seconds = 0.02f) {
        player->StepFrame(seconds);
        Drain();
    }
    // Frames until done() holds; worker threads and servers run in real time meanwhile.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::string Data(const std::string& rel = "") const {
        return (root / "data").string() + "/" + rel;
    }
    std::string Streaming(const std::string& rel = "") const {
        return (root / "streaming").string() + "/" + rel;
    }
    std::string ContentRoot() const { return Data("Android/"); }

    // A content folder with the three sub-folders and the given files (relative path, bytes).
    std::string MakeContent(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path dir = root / name;
        for (const char* sub : {"Lua", "Data", "AssetBundle"}) fs::create_directories(dir / sub);
        for (const auto& [rel, bytes] : files) WriteFile(dir / rel, bytes);
        return dir.string();
    }

    fs::path root;
    engine::GameObject* clientObject = nullptr;
    FakeClient* client = nullptr;
};

// A zip file written entry by entry, for archives the packer would never make.
struct RawEntry {
    std::string name;
    std::string data;
    bool link = false;
};

inline void WriteRawZip(const std::string& path, const std::vector<RawEntry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& e : entries) {
        // The entries' bytes live until the archive is closed below.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << zip_strerror(za);
        if (e.link) {
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             (0120777u) << 16);
        }
    }
    ASSERT_EQ(zip_close(za), 0);
}

// A loopback server whose routes each test adds before Start().
class Server {
  public:
    Server() { http.set_keep_alive_max_count(1); }
    ~Server() { Stop(); }
    void Start() {
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(1ms);
    }
    void Stop() {
        stopping = true;
        if (thread.joinable()) {
            http.stop();
            thread.join();
        }
    }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
    }
    // A body served in pieces; `gate(offset)` may hold or end (false) the transfer.
    void Serve(const std::string& path, std::string body,
               std::function<bool(size_t offset, int request)> gate = {}, size_t piece = 4096) {
        http.Get(path, [this, body = std::move(body), gate, piece](const httplib::Request&,
                                                                   httplib::Response& res) {
            const int request = ++requests;
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [this, body, gate, piece, request](size_t offset, size_t, httplib::DataSink& sink) {
                    if (gate && !gate(offset, request)) return false;
                    if (stopping) return false;
                    const size_t n = std::min(piece, body.size() - offset);
                    sink.write(body.data() + offset, n);
                    return true;
                });
        });
    }
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<int> requests{0};
    std::atomic<bool> stopping{false};
};

// Waits up to `limit`, returning early once `stop` is set (servers holding a response).
inline void HoldFor(std::chrono::milliseconds limit, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
}

}  // namespace corva::testing
