#pragma once
// The few outside doors of start-up, each a replaceable callable: the native SDK's calls,
// the expansion-file download, and the European-Union check. Empty means the
// real service; tests install recorders. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/routine.h"

namespace corva::startup {

struct StartupSeams {
    using JString = std::optional<std::string>;

    // A native SDK call without an answer.
    static inline std::function<void(std::string_view funcName, const JString& json)> sdkCall;
    // Downloads and checks the expansion file; the start-up runs the routine on the client.
    static inline std::function<engine::Routine(
        std::string url, std::string target, std::string md5, std::function<void(float)> progress,
        std::function<void()> done)>
        loadObb;
    // Whether the device is in the European Union; the routine calls back once.
    static inline std::function<engine::Routine(std::function<void(bool)>)> checkIsEU;

    static void Reset() {
        sdkCall = nullptr;
        loadObb = nullptr;
        checkIsEU = nullptr;
    }
};

}  // namespace corva::startup
