// corva: the headless client. Builds the first scene, runs frames in real time until the
// scripts quit or the frame/second limit is reached, then shuts down in order. The exit
// status is 0 unless start-up failed, a package did not unpack, a script ran past the
// limit (1), the scripts quit with a status of their own, or the command line was wrong (2).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "client/content/packages/assets_util.h"
#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/zip.h"
#include "client/scripting/lua_watchdog.h"
#include "client/startup/first_scene.h"
#include "client/startup/game_main.h"
#include "client/startup/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/imgui/gui.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/graphics.h"
#include "engine/scene/player.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/web/web_request.h"

namespace {

// Turns the command line into Options, prepares the data folder and the engine's paths, registers
// the frame systems, builds the first scene and hands control to player.Run. The local status in
// main is shared by two AfterLateUpdate systems and the checks after the loop. Each writes it only
// while it is still 0, so the first failure found decides the exit status. The systems hold
// references and raw pointers to main's locals, so those locals have to stay alive until
// player.Run has returned.
constexpr const char* kUsage =
    "usage: corva --data DIR --content DIR [--server HOST:PORT] [--frames N | --seconds S]\n"
    "\n"
    "Runs the game client headless.\n"
    "  --data DIR         persistent data folder (created when missing): unpacked content,\n"
    "                     settings, logs\n"
    "  --content DIR      shipped content folder (read only): packages, bundles, zip.json\n"
    "  --server HOST:PORT the game server the scripts connect to (GameMain's ipAddress and\n"
    "                     portAddress)\n"
    "  --frames N         stop after N frames\n"
    "  --seconds S        stop after S seconds of real time\n"
    "  --help             this text\n";

// Zero means "not given" for serverPort, frames and seconds. Parsing refuses 0 for all three, so a
// user cannot set one to that mark by hand.
struct Options {
    std::string data;
    std::string content;
    std::string serverHost;
    int serverPort = 0;
    long long frames = 0;
    double seconds = 0;
};

// Splits at the last colon, so "localhost:7000" gives localhost and 7000, and a host may hold
// colons itself. Options is written only after both checks pass, so a refused value leaves it as
// it was.
bool ParseServer(std::string_view text, Options& o, std::string& error) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        error = "--server needs HOST:PORT";
        return false;
    }
    const std::string port(text.substr(colon + 1));
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    // A non-zero *end means text was left after the digits, as in "7000x". The range is tested on
    // the long, before the cast to int, so an oversized number cannot wrap into a valid port.
    if (port.empty() || *end || p <= 0 || p > 65535) {
        error = "--server needs a port from 1 to 65535";
        return false;
    }
    o.serverHost = std::string(text.substr(0, colon));
    o.serverPort = static_cast<int>(p);
    return true;
}

// Goes through the arguments once, left to right, so a repeated option keeps its last value. On
// failure error holds the text for the user, and Options may be partly filled.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves the loop's own index forward, so the value is not read again as an option. The
        // next argument is taken whatever it looks like: in "--data --content x" the data folder
        // becomes "--content", and x then fails as an unknown option.
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--data") {
            const char* v = value("--data");
            if (!v) return false;
            o.data = v;
        } else if (a == "--content") {
            const char* v = value("--content");
            if (!v) return false;
            o.content = v;
        } else if (a == "--server") {
            const char* v = value("--server");
            if (!v || !ParseServer(v, o, error)) return false;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            char* end = nullptr;
            o.frames = std::strtoll(v, &end, 10);
            // "10x" stops at the x and "1.5" at the dot, so both are refused. An empty value
            // parses as 0 and falls to the second test.
            if (*end || o.frames <= 0) {
                error = "--frames needs a positive whole number";
                return false;
            }
        } else if (a == "--seconds") {
            const char* v = value("--seconds");
            if (!v) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v, &end);
            // Written as a negated comparison so that "nan", which strtod accepts, is refused too:
            // seconds <= 0 would be false for it.
            if (*end || !(o.seconds > 0)) {
                error = "--seconds needs a positive number";
                return false;
            }
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    // Tested after the loop, so the options can come in either order. An empty value counts as
    // missing.
    if (o.data.empty() || o.content.empty()) {
        error = "--data and --content are required";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Looks for help before any parsing, so it works without the required options and in any
    // position, even where a value is expected.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Options opt;
    std::string error;
    if (!Parse(argc, argv, opt, error)) {
        std::fprintf(stderr, "corva: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }

    std::error_code ec;
    // A folder that already exists is not an error here. The error_code form reports a failure
    // through ec instead of throwing.
    std::filesystem::create_directories(opt.data, ec);
    if (ec) {
        std::fprintf(stderr, "corva: cannot create data folder %s: %s\n", opt.data.c_str(),
                     ec.message().c_str());
        return 1;
    }
    if (!std::filesystem::is_directory(opt.content)) {
        std::fprintf(stderr, "corva: content folder %s does not exist\n", opt.content.c_str());
        return 1;
    }
    // Made absolute so that a later change of working directory cannot move the folders.
    engine::Application::persistentDataPath = std::filesystem::absolute(opt.data).string();
    engine::Application::streamingAssetsPath = std::filesystem::absolute(opt.content).string();
    engine::Application::temporaryCachePath = engine::Application::persistentDataPath + "/cache";

    engine::Player player;
    engine::web::RegisterFrameSystem();
    engine::tween::RegisterFrameSystem();
    engine::Gui::RegisterFrameSystem();
    engine::RegisterRenderFrameSystem();
    engine::RegisterNavFrameSystem();
    engine::Log::Info("corva: starting on " + engine::Application::PlatformName() + ", data " +
                      engine::Application::persistentDataPath + ", content " +
                      engine::Application::streamingAssetsPath);
    // Tested before the scene is built, so unreadable settings end the run before any frame.
    if (const std::string why = engine::Prefs::LoadError(); !why.empty()) {
        engine::Log::Error("corva: start-up failed: the settings cannot be read: " + why);
        return 1;
    }

    // serverPort is still 0 when --server was not given, and GameMain then keeps its own address
    // settings.
    corva::startup::FirstScene::Build([&opt](corva::GameMain& main) {
        if (opt.serverPort == 0) return;
        main.changeGameServer = true;
        main.ipAddress = opt.serverHost;
        main.portAddress = opt.serverPort;
    });

    // Nobody can answer a headless run: a start-up that stopped, or one waiting on the
    // player's choice, ends the run with an error instead of a frozen progress bar.
    int status = 0;
    engine::Player::AddSystem(engine::Player::Phase::AfterLateUpdate, [&status] {
        if (status != 0) return;
        std::string why;
        // A recorded failure is looked at before the open window, so its own reason is the one
        // logged.
        if (corva::startup::GameManager::failed()) {
            why = corva::startup::GameManager::failure();
        } else if (corva::DecompressedUI::GetInstance().windowVisible()) {
            why = "waiting for an answer to \"" +
                  corva::DecompressedUI::GetInstance().windowText() + "\"";
        }
        if (why.empty()) return;
        status = 1;
        engine::Log::Error("corva: start-up failed: " + why + "; stopping");
        engine::Application::Quit();
    });

    // A limited run ends at its limit even inside a script that never returns: the watchdog
    // breaks a frame that runs past the deadline (with a second's grace for a frame that was
    // already running) or longer than its threshold, and the run stops as failed.
    std::unique_ptr<corva::LuaWatchdog> watchdog;
    if (opt.frames > 0 || opt.seconds > 0) {
        corva::LuaWatchdog::Options w;
        // With --seconds 30 and the clock at 100, the deadline is 131. With --frames alone the
        // deadline keeps its default.
        if (opt.seconds > 0) w.deadline = engine::SystemClock().Now() + opt.seconds + 1.0;
        watchdog = std::make_unique<corva::LuaWatchdog>(std::move(w));
        watchdog->Start();
        // Timed from each frame's start to the next one's, so every step of a frame counts.
        engine::Player::AddSystem(engine::Player::Phase::FrameStart,
                                  [w = watchdog.get()] { w->FrameBegin(); });
        engine::Player::AddSystem(
            engine::Player::Phase::AfterLateUpdate, [&status, w = watchdog.get()] {
                if (w->breaks() == 0 || status != 0) return;
                status = 1;
                engine::Log::Error("corva: a script ran past the run's limit; stopping");
                engine::Application::Quit();
            });
        // Starts the timing by hand, before the first FrameStart system can run.
        watchdog->FrameBegin();
    }

    const int64_t frames = player.Run(opt.frames, opt.seconds);
    engine::Log::Info("corva: stopped after " + std::to_string(frames) + " frames");
    if (watchdog) {
        watchdog->Stop();
        // Reads the count again because the loop may end before the AfterLateUpdate system has
        // seen a break.
        if (status == 0 && watchdog->breaks() > 0) {
            status = 1;
            engine::Log::Error("corva: a script ran past the run's limit");
        }
    }
    // Joined before unpackFailure is read, so the result is judged when no zip worker is still
    // running.
    corva::Zip::JoinWorkers();
    if (status == 0 && !corva::AssetsUtil::unpackFailure.empty()) {
        status = 1;
        engine::Log::Error("corva: the content did not unpack: " +
                           corva::AssetsUtil::unpackFailure);
    }
    // Comes last, so a failure found above keeps its status of 1 even if the scripts also set an
    // exit code.
    if (status == 0 && engine::Application::exitCode != 0) {
        status = engine::Application::exitCode;
        engine::Log::Error("corva: the scripts ended the run with status " +
                           std::to_string(status));
    }
    engine::ResetWorld();
    return status;
}
