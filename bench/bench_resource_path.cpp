// Resource-path look-up over a large map with a realistic mix, the map parse, and a load and
// release cycle of a cached asset. Target: no allocation on the look-up and cached paths.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "alloc_counter.h"
#include "client/content/path_utils.h"
#include "client/content/resource_helper.h"
#include "client/content/resource_map.h"
#include "client/content/resource_node.h"
#include "client/core/game_client.h"
#include "engine//assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/file_io.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"
#include "support/fake_game_client.h"

namespace {

// Number of generated queries: each step of the loop in MakeMapText pushes exactly one, while only
// the hit kinds also add a row to the map.
constexpr int kEntries = 150'000;

// 50% "_Base/" hits, 30% plain hits, 10% sprites resolved through their atlas, 10% misses.
std::string MakeMapText(std::vector<std::string>& queries) {
    // Builds the JSON by hand and fills queries as it goes. Paths and bundle names are pasted in
    // unescaped, so they must not contain quotes or backslashes.
    std::string text = "{\"infoList\":[";
    auto add = [&](const std::string& path, const std::string& bundle, bool comma = true) {
        if (comma) text += ",";
        text += "{\"resourceName\":\"n\",\"resourcePath\":\"" + path + "\",\"assetBundleName\":\"" +
                bundle + "\"}";
    };
    // Only the very first row goes without a leading comma; every later one, in this loop or the
    // next, puts its comma in front, so none trails at the end.
    bool first = true;
    for (int a = 0; a < 64; ++a) {
        add("Assets/Art/Atlas/F" + std::to_string(a) + "Atlas.spriteatlas",
            "atlas/f" + std::to_string(a), !first);
        first = false;
    }
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        // The last decimal digit picks the kind, which gives the mix exactly: 0-4 "_Base/", 5-7
        // plain, 8 sprite, 9 miss.
        const int kind = i % 10;
        if (kind < 5) {
            // The row has "_Base/" in its path and the query does not. For i = 12 the row is
            // Assets/Art/_Base/Units/u12/model.prefab and the query
            // Assets/Art/Units/u12/model.prefab.
            add("Assets/Art/_Base/Units/u" + n + "/model.prefab", "units/u" + n);
            queries.push_back("Assets/Art/Units/u" + n + "/model.prefab");
        } else if (kind < 8) {
            add("Assets/Art/Effects/e" + n + ".prefab", "effects/e" + n);
            queries.push_back("Assets/Art/Effects/e" + n + ".prefab");
        } else if (kind == 8) {
            // No row is added for the sprite itself; its folder name matches one of the atlas
            // rows. For i = 138, 138 % 64 = 10, so the query is under UI/F10 and the atlas row is
            // F10Atlas. As i ends in 8 it is even, so only even-numbered atlases are asked for.
            queries.push_back("Assets/Art/UI/F" + std::to_string(i % 64) + "/s" + n + ".png");
        } else {
            queries.push_back("Assets/Art/Missing/m" + n + ".prefab");
        }
    }
    text += "],\"depenInfoList\":[]}";
    return text;
}

struct Fixture {
    Fixture() {
        engine::Log::SetConsoleOutput(false);
        engine::MainThread::Set();
        // MakeMapText fills queries as a side effect, so text and queries always belong together.
        // The text is kept because the parse benchmark builds from it again.
        text = MakeMapText(queries);
        map.Build(text);
    }
    std::string text;
    std::vector<std::string> queries;
    corva::ResourceMap map;
};

// Built on the first call and then shared by the look-up and parse benchmarks, which both call it
// before their timed loops.
Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_ResourcePathLookup(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    size_t hits = 0;
    // Warm the scratch buffer once, as the first frames of a session would.
    for (const std::string& q : f.queries) benchmark::DoNotOptimize(f.map.FindResource(q));
    // Taken after the warm-up pass, so allocations made there are not counted.
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        const corva::ResourceInfo* info = f.map.FindResource(f.queries[i]);
        hits += info != nullptr;
        benchmark::DoNotOptimize(info);
        // Queries are walked in generated order and wrap at the end; over whole passes the hit
        // rate is 0.9 when every sprite resolves.
        if (++i == f.queries.size()) i = 0;
    }
    const long long allocs = bench::gAllocations.load() - before;
    state.counters["allocs/lookup"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["hit_rate"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResourcePathLookup);

void BM_ResourceMapParse(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // A new map for each iteration, so every build starts from empty; its destruction falls
        // inside the timed body too.
        corva::ResourceMap map;
        benchmark::DoNotOptimize(map.Build(f.text));
    }
    state.counters["entries"] = kEntries + 64;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.text.size()));
}
// The fixed count replaces the library's own choice of how many iterations to run.
BENCHMARK(BM_ResourceMapParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// A cached asset whose bundle has 10 dependencies, loaded and given back through a node.
void BM_CachedLoadReleaseCycle(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    // Release resources on; nothing else is asked of the client here.
    static corva::testing::FakeGameClient client;
    client.release = true;
    // The client is static because this pointer is not reset when the function returns.
    corva::GameClient::Set(&client);
    const std::string root =
        std::filesystem::temp_directory_path().string() + "/corva-bench-content/";
    // Removes what an earlier run left, so only the bundles written below are found.
    std::filesystem::remove_all(root);
    corva::PathUtils::SetVersoinRoot(root);
    // Read after the root is set, since the bundles, manifest and map below are all written under
    // it.
    const std::string abRoot = corva::PathUtils::assetBundleRoot();
    std::map<std::string, engine::AssetBundleManifest::Entry> manifest;
    std::vector<engine::ResourceMapEntry> infos;
    engine::AssetBundleManifest::Entry mainEntry;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "dep/d" + std::to_string(i);
        engine::BundleWriter w(name);
        w.Add("Assets/Data/d" + std::to_string(i) + ".txt", "TextAsset", {{"text", name}});
        w.WriteFile(abRoot + name);
        // An empty entry: the dependency bundles have no dependencies of their own.
        manifest[name] = {};
        mainEntry.all.push_back(name);
    }
    engine::BundleWriter main("main/bundle");
    // Stored under "_Base/" but loaded below without it, so each load also needs the path resolved
    // as in the look-up benchmark.
    main.Add("Assets/Art/_Base/Main/thing.txt", "TextAsset", {{"text", "main"}});
    main.WriteFile(abRoot + "main/bundle");
    // The entry is copied into the manifest, so this has to follow the loop that fills its
    // dependency list.
    manifest["main/bundle"] = mainEntry;
    infos.push_back({"thing", "Assets/Art/_Base/Main/thing.txt", "main/bundle"});
    engine::ManifestBundle(manifest).WriteFile(abRoot + "AssetBundle");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Setup runs.
    std::ofstream(abRoot + "ResourceMap.json") << engine::ResourceMapJson(infos, {});

    corva::ResourceHelper* helper = corva::ResourceHelper::Instance();
    helper->Setup();
    engine::GameObject* holder = engine::GameObject::Create("holder");
    auto* node = holder->AddComponent<corva::ResourceNode>();
    // One load kept, so every cycle below finds the bundles cached.
    helper->Load<engine::TextAsset>("Assets/Art/Main/thing.txt");
    // The same cycle as the timed one, run untimed first so that storage can reach its working
    // size before allocations are counted.
    for (int i = 0; i < 100; ++i) {
        helper->Load<engine::TextAsset>("Assets/Art/Main/thing.txt", node);
        node->RemoveAssetRef("Assets/Art/Main/thing.txt");
    }
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            helper->Load<engine::TextAsset>("Assets/Art/Main/thing.txt", node));
        // Gives back the reference the load above put on the node, under the same path, so
        // references do not pile up from one cycle to the next.
        node->RemoveAssetRef("Assets/Art/Main/thing.txt");
    }
    const long long allocs = bench::gAllocations.load() - before;
    // Covers the load and the release together, averaged over all cycles.
    state.counters["allocs/cycle"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedLoadReleaseCycle);

}  // namespace
