// corva: the headless client. Builds the first scene, runs frames in real time until the
// scripts quit or the frame/second limit is reached, then shuts down in order.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/core/corva_main.h"
#include "client/core/scheduler_service.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/player.h"
#include "engine/scene/scene.h"

namespace {

constexpr const char* kUsage =
    "usage: corva --data DIR --content DIR [--frames N | --seconds S]\n"
    "\n"
    "Runs the game client headless.\n"
    "  --data DIR      persistent data folder (created when missing): unpacked content,\n"
    "                  settings, logs\n"
    "  --content DIR   shipped content folder (read only): packages, bundles, zip.json\n"
    "  --frames N      stop after N frames\n"
    "  --seconds S     stop after S seconds of real time\n"
    "  --help          this text\n";

struct Options {
    std::string data;
    std::string content;
    long long frames = 0;
    double seconds = 0;
};

bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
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
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            char* end = nullptr;
            o.frames = std::strtoll(v, &end, 10);
            if (*end || o.frames <= 0) {
                error = "--frames needs a positive whole number";
                return false;
            }
        } else if (a == "--seconds") {
            const char* v = value("--seconds");
            if (!v) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v, &end);
            if (*end || !(o.seconds > 0)) {
                error = "--seconds needs a positive number";
                return false;
            }
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    if (o.data.empty() || o.content.empty()) {
        error = "--data and --content are required";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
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
    engine::Application::persistentDataPath = std::filesystem::absolute(opt.data).string();
    engine::Application::streamingAssetsPath = std::filesystem::absolute(opt.content).string();
    engine::Application::temporaryCachePath = engine::Application::persistentDataPath + "/cache";

    engine::Player player;
    engine::Log::Info("corva: starting on " + engine::Application::PlatformName() + ", data " +
                      engine::Application::persistentDataPath + ", content " +
                      engine::Application::streamingAssetsPath);

    // The first scene: for now the hub and its lists; later the entry components.
    corva::CorvaMain::Instance();
    int64_t ticks = 0;
    corva::Action heartbeat = [&ticks] {
        if (++ticks % 60 == 0)
            engine::Log::Info("tick: frame " + std::to_string(engine::Time::frameCount) + ", " +
                              std::to_string(engine::Time::realtimeSinceStartup).substr(0, 5) + " s");
    };
    corva::SchedulerService::AddUpdate(heartbeat);

    const int64_t frames = player.Run(opt.frames, opt.seconds);
    engine::Log::Info("corva: stopped after " + std::to_string(frames) + " frames");
    engine::ResetWorld();
    return 0;
}
