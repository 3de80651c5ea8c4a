// The resource-map parser over arbitrary text: it must answer or refuse, never crash, and
// every entry it keeps must be reachable and name a bundle inside the bundle root.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/content/resource_map.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsoleOutput(false);
        // Lines from a thread other than the main one wait for a frame that never comes.
        engine::MainThread::Set();
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corva::ResourceMap map;
    std::string error;
    if (!map.Build(text, &error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const auto& [path, info] : map.resources()) {
        if (map.Find(path) != &info) std::abort();
        if (!corva::IsSafeBundleName(info.assetBundleName)) std::abort();
        (void)map.FindResource(path);
        std::string_view atlas, sprite;
        (void)map.GetAtlasName(path, atlas, sprite);
    }
    for (const auto& [bundle, deps] : map.depends()) {
        for (const std::string& d : deps)
            if (!corva::IsSafeBundleName(d) || d == bundle) std::abort();
    }
    // The raw text as a path as well: the look-ups take any bytes.
    (void)map.FindResource(text);
    return 0;
}
