// The bundle reader over arbitrary bytes: the container check, then (with the checksum
// repaired, so the fuzzer gets past it) loading the bundle, every asset and every scene.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"

namespace {

// A null bundle ends the run here. Otherwise each scene's objects are destroyed before the bundle
// they came from is unloaded.
void LoadEverything(const std::vector<uint8_t>& bytes) {
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bytes, "fuzz");
    if (!b) return;
    b->LoadAllAssets();
    for (const std::string& name : b->GetAllAssetNames()) b->LoadAsset(name);
    for (const std::string& scene : b->GetAllSceneNames())
        for (engine::GameObject* go : b->InstantiateScene(scene)) engine::DestroyImmediate(go);
    b->Unload(true);
    engine::FlushDestroyedAssets();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs on the first input only, so later inputs in the same process
    // skip this setup.
    static bool init = [] {
        engine::Log::SetConsoleOutput(false);
        engine::MainThread::Set();
        return true;
    }();
    (void)init;

    // A private copy, because the fuzzer's buffer is const and the checksum bytes are overwritten
    // below.
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    (void)engine::bundle_format::Parse(bytes, &error);
    LoadEverything(bytes);

    // Shorter inputs skip the second pass, which also keeps the unsigned subtraction below from
    // wrapping.
    if (bytes.size() >= engine::bundle_format::kPrefixSize + engine::bundle_format::kTrailerSize) {
        size_t body = bytes.size() - engine::bundle_format::kTrailerSize;
        uint32_t crc = engine::bundle_format::Crc32(std::span(bytes).first(body));
        // Stored low byte first: a crc of 0x11223344 becomes 44 33 22 11 from offset body onwards.
        for (int i = 0; i < 4; ++i) bytes[body + i] = static_cast<uint8_t>(crc >> (8 * i));
        LoadEverything(bytes);
    }
    return 0;
}
