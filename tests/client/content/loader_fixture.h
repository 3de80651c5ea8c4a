/*
 * Writes real bundle files to disk and runs the loader against them, so tests exercise the path
 * from resource map to loaded asset. SetUp resets state shared by the whole process, installs the
 * client, writes the content and only then sets up the loader, which needs those files. A test
 * then queues requests and steps time by hand with Frame, reading counts from the cache and load
 * state from the engine. TearDown removes the loader before the world, cache and client it works
 * with.
 */
#pragma once
// A bundle root built for each test from tests/fixtures/content/loader/content.json, a client
// with release resources on, and a fresh loader. A "frame" here is what the frame loop does
// for the loader: the engine's asynchronous completions, then the loader's pump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/content/content_types.h"
#include "client/content/path_utils.h"
#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/content/resource_node.h"
#include "client/core/game_client.h"
#include "client/core/scheduler_service.h"
#include "engine//assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/file_io.h"
#include "engine/assets/resources.h"
#include "engine/core/main_thread.h"
#include "engine/render/render_types.h"
#include "support/engine_fixture.h"
#include "support/fake_game_client.h"

namespace corva::testing {

// Release resources on, a 1280x720 screen at 60 frames a second.
struct FakeClient : FakeGameClient {
    FakeClient() {
        fps = 60;
        lowFps = 30;
        screenW = 1280;
        screenH = 720;
        release = true;
    }
};

// Writes the bundle files, the manifest bundle and "ResourceMap.json" of a description.
inline void BuildContent(const nlohmann::json& desc, const std::string& root) {
    // File names are appended to root by plain concatenation, so root must end with a slash.
    std::filesystem::create_directories(root);
    std::map<std::string, engine::AssetBundleManifest::Entry> manifest;
    std::vector<engine::ResourceMapEntry> infos;
    std::vector<engine::ResourceMapDependence> depends;
    auto write = [&](const std::string& name, const engine::BundleWriter& w, bool damage) {
        std::vector<uint8_t> bytes = w.Build();
        // XOR with a non-zero value always changes the byte, so the file keeps its length but its
        // content no longer matches what was built.
        if (damage) bytes[bytes.size() / 2] ^= 0x5A;
        // A failed ASSERT returns from this lambda only. The test is marked as failed, but the
        // remaining files are still written.
        ASSERT_EQ(engine::WriteFileAtomic(root + name, bytes), engine::FileError::None) << name;
    };
    for (const auto& [name, b] : desc["bundles"].items()) {
        engine::BundleWriter w(name);
        for (const auto& a : b["assets"]) {
            std::vector<uint8_t> blob;
            if (a.contains("rgba")) blob = a["rgba"].get<std::vector<uint8_t>>();
            const std::string path = a["path"];
            const std::string shortName = a.value("name", std::string());
            w.Add(path, a["type"], a.value("fields", nlohmann::json::object()), blob, shortName);
            std::string resName = shortName;
            // Without an explicit short name, the map uses the file name without its extension:
            // "Assets/Data/notes.txt" becomes "notes". The bundle writer still gets the empty
            // name.
            if (resName.empty()) {
                resName = std::filesystem::path(path).stem().string();
            }
            infos.push_back({resName, path, name});
        }
        engine::AssetBundleManifest::Entry e;
        if (b.contains("deps")) e.all = b["deps"].get<std::vector<std::string>>();
        // The description has a single dependency list, so direct and indirect dependencies are
        // not told apart and "deps" must name them all.
        e.direct = e.all;
        manifest[name] = e;
        // A bundle marked "noFile" stays in the manifest and the map, so the loader finds the path
        // but no file behind it.
        if (!b.value("noFile", false)) write(name, w, b.value("damage", false));
    }
    // A value of 12 would give "many/b0" to "many/b11", each with one text that holds its bundle's
    // name.
    for (int i = 0; i < desc.value("many", 0); ++i) {
        const std::string name = "many/b" + std::to_string(i);
        engine::BundleWriter w(name);
        const std::string path = "Assets/Data/many/t" + std::to_string(i) + ".txt";
        w.Add(path, "TextAsset", {{"text", name}});
        infos.push_back({"t" + std::to_string(i), path, name});
        manifest[name] = {};
        write(name, w, false);
    }
    // Runs after both loops because it reads the finished manifest. A name without an entry gets
    // an empty one from operator[], and that entry is then written to the manifest bundle too.
    for (const auto& name : desc.value("mapDepends", std::vector<std::string>()))
        depends.push_back({name, manifest[name].all});
    write(std::string(engine::kManifestBundleName), engine::ManifestBundle(manifest), false);
    std::ofstream(root + "ResourceMap.json") << engine::ResourceMapJson(infos, depends);
}

inline nlohmann::json LoaderDescription() {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/content/loader/content.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // If the file cannot be opened the text is empty, and parse throws instead of returning an
    // empty description.
    return nlohmann::json::parse(ss.str());
}

class LoaderTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::MainThread::Set();
        engine::RegisterRenderTypes();
        RegisterContentTypes();
        SchedulerService::Clear();
        engine::AssetBundleTesting::Reset();
        engine::FileFaults::Clear();
        GameClient::Set(&client);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name give each test its own directory. It is deleted first, so files from
        // an earlier run cannot leak in.
        dataDir = std::string(CORVA_BINARY_DIR) + "/test-data/content/" + info->test_suite_name() +
                  "." + info->name();
        std::filesystem::remove_all(dataDir);
        // Must come before BuildContent, because the bundle root used there is derived from this
        // path.
        PathUtils::SetVersoinRoot(dataDir + "/Android/");
        BuildContent(LoaderDescription(), PathUtils::assetBundleRoot());
        ResourceHelper::IsDebug = false;
        helper = ResourceHelper::Instance();
        ASSERT_TRUE(helper->Setup());
        // Drops what setup logged, so a test sees only its own lines.
        log.Clear();
    }
    void TearDown() override {
        ResourceHelper::DisposeCurrent();
        // Destroying objects gives back bundle references, so the world goes while the cache still
        // has its records.
        engine::ResetWorld();
        ResourceCache::Clear();
        engine::AssetBundleTesting::Reset();
        engine::FileFaults::Clear();
        engine::Resources::Clear();
        SchedulerService::Clear();
        // The client is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        GameClient::Set(nullptr);
        PathUtils::Reset();
        ResourceHelper::IsDebug = false;
        EngineTest::TearDown();
    }

    // The loader's part of one frame: due completions, then the pump.
    void Frame() {
        // Completions come first so that the pump can answer them in the same frame: after a
        // Release, a single Frame is enough to deliver a text without dependencies.
        engine::AssetBundleTesting::Pump();
        SchedulerService::OnUpdate();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Gives 0 both for a bundle without a record and for a record with no references. Use Loaded
    // or GetRecord to tell them apart.
    static int Count(const std::string& bundle) {
        BundleCache* r = ResourceCache::GetRecord(bundle);
        return r ? r->refCount : 0;
    }
    // Asks the engine, not the cache, so it can be true for a bundle that has no cache record.
    static bool Loaded(const std::string& bundle) {
        return engine::AssetBundle::FindLoaded(bundle) != nullptr;
    }
    engine::GameObject* Holder(const char* name = "holder") {
        return engine::GameObject::Create(name);
    }

    FakeClient client;
    ResourceHelper* helper = nullptr;
    std::string dataDir;
};

}  // namespace corva::testing
