// Synchronous loads by resource path: resolution, reference counting with dependencies,
// resource nodes, release by path, and damaged or missing bundles.

#include <gtest/gtest.h>

#include "client/content/content_game_helper.h"
#include "engine/assets/text_asset.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "loader_fixture.h"

namespace corva {
namespace {

using testing::LoaderTest;

// Both the short path and the "_Base/" path end at the bundle ui/panel, so the second load raises
// its count from 1 to 2. ResPathToABName answers with the plain entry's bundle instead, and that
// bundle is never loaded by either call.
TEST_F(LoaderTest, BaseFormShadowsThePlainEntry) {
    engine::GameObject* go = helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "Panel");  // from the "_Base/" template, not "PlainPanel"
    // No node was passed to the load, so the new object carries one itself. The bundle reference
    // is recorded there and lives as long as the object does.
    auto* node = go->GetComponent<ResourceNode>();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->RefCount("ui/panel"), 1);
    EXPECT_EQ(helper->ResPathToABName("Assets/Art/UI/Panel.prefab"), "ui/panel_plain");
    // A "_Base/" path is taken as it stands.
    engine::GameObject* again = helper->LoadGameObject("Assets/Art/_Base/UI/Panel.prefab");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Count("ui/panel"), 2);
    EXPECT_FALSE(Loaded("ui/panel_plain"));
}

// Each load of the material takes one reference on mat/common and one on its dependency
// tex/common. The counts go 2 and 2 after two loads, 1 and 1 after one release, and both bundles
// unload when the holder is destroyed.
TEST_F(LoaderTest, DependenciesAreCountedAndUnloadAtZero) {
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    engine::Material* m1 = helper->LoadMaterial("Assets/Art/Mat/m.mat", node);
    engine::Material* m2 = helper->LoadMaterial("Assets/Art/Mat/m.mat", node);
    ASSERT_NE(m1, nullptr);
    // The second load returns the same material object but is still counted, so each load needs
    // its own release.
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(node->RefCount("mat/common"), 2);
    EXPECT_EQ(Count("mat/common"), 2);
    EXPECT_EQ(Count("tex/common"), 2);
    // The cross-bundle texture resolved because its bundle was loaded first.
    engine::Ref<engine::Texture2D> tex(m1->GetTexture("_MainTex"));
    ASSERT_TRUE(tex);
    // A Ref turns false once its object has been destroyed. The two Refs let the end of the test
    // see that unloading the bundles also took the material and the texture; raw pointers would
    // dangle there.
    engine::Ref<engine::Material> mat(m1);

    // The release names the asset path while the counts are kept by bundle name. The path is
    // mapped to mat/common and one of the node's two references goes back.
    node->RemoveAssetRef("Assets/Art/Mat/m.mat");
    EXPECT_EQ(Count("mat/common"), 1);
    EXPECT_EQ(Count("tex/common"), 1);
    // The flag is computed inside the callback, so it records the state at that very moment.
    // Checking the bundles after DestroyImmediate would show that they are gone, but not that they
    // went before the callback ran.
    bool calledAfterRelease = false;
    node->AddDestroyCall(
        [&] { calledAfterRelease = !Loaded("mat/common") && !Loaded("tex/common"); });
    engine::DestroyImmediate(holder);
    EXPECT_TRUE(calledAfterRelease);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
    EXPECT_FALSE(mat);
    EXPECT_FALSE(tex);
}

// The count follows the node that recorded the load, not the object that was created. It goes to 1
// with a, to 2 with b, stays at 2 when b dies, falls to 1 with a, and the bundle unloads when the
// holder goes.
TEST_F(LoaderTest, TemplateNodeAndCallerNode) {
    // A template carrying a node: the instance's copy records, and starts empty.
    engine::GameObject* a = helper->LoadGameObject("Assets/Art/UI/Noded.prefab");
    ASSERT_NE(a, nullptr);
    // The node copied from the template is used as it is. A second one beside it would split the
    // record of what this object holds.
    ASSERT_EQ(a->GetComponents<ResourceNode>().size(), 1u);
    EXPECT_EQ(a->GetComponent<ResourceNode>()->RefCount("ui/panel"), 1);
    // Loaded through a caller's node: that node records, the new object owns nothing.
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    engine::GameObject* b = node->LoadGameObject("Assets/Art/UI/Panel.prefab");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetComponent<ResourceNode>(), nullptr);
    EXPECT_EQ(Count("ui/panel"), 2);
    engine::DestroyImmediate(b);
    EXPECT_EQ(Count("ui/panel"), 2);
    engine::DestroyImmediate(a);
    EXPECT_EQ(Count("ui/panel"), 1);
    engine::DestroyImmediate(holder);
    EXPECT_FALSE(Loaded("ui/panel"));
}

// One reference on tex/common belongs to the node and one belongs to nobody, which makes a count
// of 2. Release by path may take only the second kind, because otherwise the node would later give
// back a reference that is already gone.
TEST_F(LoaderTest, ReleaseByPathGivesBackOnlyUnownedReferences) {
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    ASSERT_NE(helper->LoadTexture("Assets/Art/Tex/t.png", node), nullptr);
    // Loading without a node leaves the reference unowned. No object's destruction gives it back,
    // so the caller has to release it by path.
    ASSERT_NE(helper->Load<engine::Texture2D>("Assets/Art/Tex/t.png"), nullptr);
    EXPECT_EQ(Count("tex/common"), 2);
    helper->RemoveRefWithResPath("Assets/Art/Tex/t.png");
    EXPECT_EQ(Count("tex/common"), 1);
    // A second release by path would take the node's reference: refused.
    helper->RemoveRefWithResPath("Assets/Art/Tex/t.png");
    EXPECT_EQ(Count("tex/common"), 1);
    EXPECT_TRUE(
        log.Contains("RemoveRefWithResPath: no reference without a resource node on tex/common"));
    // Nor can a node claim a reference nobody took.
    node->AddAssetRef("TEX/Common");
    EXPECT_EQ(node->RefCount("tex/common"), 1);
    // AddAssetRef was given TEX/Common, yet the log names tex/common, so bundle names are brought
    // to lower case before the lookup.
    EXPECT_TRUE(log.Contains("ResourceNode.AddAssetRef: no reference to take over on tex/common"));
    // Unknown paths and paths never loaded through the node change nothing.
    node->RemoveAssetRef("Assets/Nope.png");
    node->RemoveAssetRef("Assets/Data/notes.txt");
    helper->RemoveRefWithResPath("Assets/Nope.png");
    EXPECT_EQ(Count("tex/common"), 1);
    // The node's reference is the last one left, so destroying the holder is what unloads the
    // bundle. This also shows that the refused calls above did not disturb the count.
    engine::DestroyImmediate(holder);
    EXPECT_FALSE(Loaded("tex/common"));
}

// A load that finds no matching asset returns null and gives back the bundle reference it took.
// The first call fails on the asset's type and the second on the sub-asset's name, and both leave
// the cache empty.
TEST_F(LoaderTest, MissingAssetHoldsNothing) {
    EXPECT_EQ(helper->Load<engine::Material>("Assets/Data/notes.txt"), nullptr);  // not a material
    EXPECT_EQ(helper->LoadSubAsset<engine::Sprite>("Assets/Art/UI/icon.png", "nosuch"), nullptr);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
    EXPECT_FALSE(Loaded("text/notes"));
    // A sprite found by name.
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    EXPECT_NE(node->LoadSubSprite("Assets/Art/UI/icon.png", "icon"), nullptr);
    // The sprite sits inside ui/panel, and a sub-asset load is counted on its bundle just like the
    // load of a whole asset.
    EXPECT_EQ(node->RefCount("ui/panel"), 1);
}

// Each failure logs its own cause and then the common line about the bundle name. A lost main
// bundle makes the load return null, whereas a lost dependency only costs a warning.
TEST_F(LoaderTest, DamagedOrMissingBundlesGiveNull) {
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"Assets/Art/Bad/bad.prefab", "is damaged and would not load"},
        {"Assets/Art/Absent/a.prefab", "not exists!!"},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case, so the second cannot pass on lines written by the
        // first.
        log.Clear();
        EXPECT_EQ(helper->LoadGameObject(c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(c.line)) << c.path;
        EXPECT_TRUE(log.Contains("Can not found assetbundle by name:")) << c.path;
    }
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
    // A lost dependency: a warning, the main bundle loads all the same.
    engine::GameObject* lost = helper->LoadGameObject("Assets/Art/Lost/lost.prefab");
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(log.Contains(
        "LoadMainAssetBundle:asset name ui/lostdep lost depen asset bundle ghost/gone"));
    // A locked file.
    engine::FileFaults::InjectRead(PathUtils::GetAssetBundlePath("ui/corrupt"),
                                   engine::FileError::Locked);
    // The damaged prefab from the table is loaded again, now with a read fault on its file.
    // Clearing the log first ensures that the reported cause belongs to this attempt.
    log.Clear();
    EXPECT_EQ(helper->LoadGameObject("Assets/Art/Bad/bad.prefab"), nullptr);
    EXPECT_TRUE(log.Contains("is locked "));
    // The file was left as it was (no rewrite).
    EXPECT_TRUE(std::filesystem::exists(PathUtils::GetAssetBundlePath("ui/corrupt")));
}

TEST_F(LoaderTest, FailedMainBundleGivesBackItsDependencies) {
    // "ui/panel" needs "mat/common" and "tex/common"; make its own file fail once.
    engine::AssetBundleTesting::FailLoadFromFile(PathUtils::GetAssetBundlePath("ui/panel"));
    // Loading from the file and loading from memory are both made to fail. With either one left
    // working, the bundle could still come in and the load would not return null.
    engine::AssetBundleTesting::FailLoadFromMemory();
    EXPECT_EQ(helper->LoadGameObject("Assets/Art/UI/Panel.prefab"), nullptr);
    // The dependencies themselves are healthy, so only the failed main bundle can be the reason
    // for their release. If their references stayed, nothing would own them and they would remain
    // loaded.
    EXPECT_EQ(Count("mat/common"), 0);
    EXPECT_FALSE(Loaded("mat/common"));
    EXPECT_FALSE(Loaded("tex/common"));
}

// With release off, Setup() still reports success but loads return null. The flag can be switched
// on the client without building a new helper.
TEST_F(LoaderTest, ReleaseOffAndEmptyPaths) {
    client.release = false;
    EXPECT_TRUE(helper->Setup());
    EXPECT_EQ(helper->LoadGameObject("Assets/Art/UI/Panel.prefab"), nullptr);
    EXPECT_EQ(helper->LoadTexture("Assets/Art/Tex/t.png", nullptr), nullptr);
    client.release = true;
    // From here on the null comes from the path itself, first an empty one and then an unknown
    // one. Neither leaves a record in the cache.
    EXPECT_EQ(helper->LoadGameObject(""), nullptr);
    EXPECT_EQ(helper->LoadGameObject("Assets/Unknown.prefab"), nullptr);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
}

TEST_F(LoaderTest, ManifestMissingIsLoggedOnce) {
    std::filesystem::remove(PathUtils::GetAssetBundlePath("AssetBundle"));
    // The removed manifest matters only to a helper that sets itself up afterwards, so the current
    // one is disposed. The fixture's pointer must then be fetched again, since it still refers to
    // the old helper.
    ResourceHelper::DisposeCurrent();
    helper = ResourceHelper::Instance();
    // A manifest that cannot be loaded is logged but does not make the set-up fail, because the
    // resource map alone is enough for many loads.
    ASSERT_TRUE(helper->Setup());
    EXPECT_TRUE(log.Contains("Load AssetBundle failed:"));
    log.Clear();
    // "mat/common" is listed in the map itself; "ui/panel" needs the manifest.
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    EXPECT_NE(helper->LoadMaterial("Assets/Art/Mat/m.mat", node), nullptr);
    // The dependency is found and counted without the manifest, because the map lists it.
    EXPECT_EQ(Count("tex/common"), 1);
    EXPECT_NE(helper->LoadGameObject("Assets/Art/UI/Panel.prefab"), nullptr);
    EXPECT_NE(helper->LoadGameObject("Assets/Art/UI/Panel.prefab"), nullptr);
    // Panel is loaded twice but the complaint about the manifest appears once. The log was cleared
    // after Setup(), so the error from the set-up is not part of this count.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("no bundle manifest is loaded"));
    EXPECT_FALSE(helper->IsValidResource("Assets/Art/Absent/a.prefab"));
    EXPECT_TRUE(helper->IsValidResource("Assets/Art/UI/Panel.prefab"));
}

TEST_F(LoaderTest, SetupFailsClearlyOnABadMap) {
    // The JSON breaks off inside the array. The temporary stream is destroyed at the end of the
    // statement, so the text is on disk before Setup() reads it.
    std::ofstream(PathUtils::GetAssetBundlePath("ResourceMap.json")) << "{\"infoList\": [";
    // Emptying the scheduler first makes the zero below meaningful: a failed set-up must not
    // register an update action of its own.
    SchedulerService::Clear();
    EXPECT_FALSE(helper->Setup());
    EXPECT_TRUE(log.Contains("Load Json failed:"));
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
    // The tables of the earlier set-up stay.
    EXPECT_NE(helper->LoadGameObject("Assets/Art/UI/Panel.prefab"), nullptr);
    // A map that is absent altogether fails in the same way as one that cannot be parsed.
    std::filesystem::remove(PathUtils::GetAssetBundlePath("ResourceMap.json"));
    EXPECT_FALSE(helper->Setup());
}

TEST_F(LoaderTest, DependencyLookupAsksTheManifestOnce) {
    const auto* a = helper->_GetDependenciesNames("ui/panel");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, (std::vector<std::string>{"mat/common", "tex/common"}));
    // The addresses are compared, not the contents. Getting the same vector back shows that the
    // first answer was stored and is reused.
    EXPECT_EQ(helper->_GetDependenciesNames("ui/panel"), a);
    EXPECT_EQ(helper->DumpDependenciesInfo("ui/panel"), "mat/common\ntex/common\n");
    EXPECT_TRUE(helper->CheckFilesExist("ui/panel", a));
    // CheckFilesExist checks the list it is handed, so a made-up dependency can be tried without
    // changing the manifest.
    std::vector<std::string> ghost{"ghost/gone"};
    EXPECT_FALSE(helper->CheckFilesExist("ui/lostdep", &ghost));
    EXPECT_TRUE(log.Contains("Missing Depen File:ui/lostdep||ghost/gone"));
}

// Three loads differ only in what is switched on: a listener with the flag off, a listener with
// the flag on, and the flag on with the listener removed. Only the middle one is reported.
TEST_F(LoaderTest, CreateObjectListenerOnlyWithDynamicSortOrder) {
    std::vector<std::string> seen;
    // The callback is kept in a variable because removing it takes the same object that was
    // registered.
    ResourceHelper::CreateGameObjectCallback cb(
        [&](const std::string& path, engine::GameObject* go) {
            seen.push_back(path + ":" + go->name());
        });
    helper->RegistCreateGameObjectListener(cb);
    helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    EXPECT_TRUE(seen.empty());
    // The flag is set after the registration and still takes effect, so it is consulted when an
    // object is created.
    client.dynamicSortOrder = true;
    helper->LoadGameObject("Assets/Art/UI/Panel.prefab", engine::Vector3{1, 2, 3},
                           engine::Quaternion::identity());
    // The listener receives the path as the caller wrote it, not the "_Base/" path it resolved to.
    // The overload with a position and rotation notifies as well.
    EXPECT_EQ(seen, (std::vector<std::string>{"Assets/Art/UI/Panel.prefab:Panel"}));
    helper->UnRegistCreateGameObjectListener(cb);
    helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(LoaderTest, CacheDumpAndRecordReuse) {
    helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    const std::string dump = ResourceCache::DumpCacheInfo(true, true);
    // The dump gives the count and the bundle name, then one indented line for each direct
    // dependency. Two Panel loads also put two references on tex/common, which has its own entry
    // without such lines.
    EXPECT_NE(dump.find("RefCount:2 || ui/panel\n    ->mat/common\n    ->tex/common\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("RefCount:2 || tex/common\n"), std::string::npos) << dump;
    // The hook runs once, before the unload; a reused record is clean.
    int hookRuns = 0;
    bool liveInHook = false;
    // The hook receives the record before its bundle is dropped. Storing whether the bundle is
    // still set proves the order from the inside.
    ResourceCache::GetRecord("ui/panel")->onBeforeUnload = [&](BundleCache& r) {
        ++hookRuns;
        liveInHook = static_cast<bool>(r.assetBundle);
    };
    // Five references are given back although only two are held. The count stops at zero, the
    // unload and its hook happen once, and the dependencies are released too, which leaves the
    // cache empty.
    ResourceCache::RemoveBundleAndDepenRef("ui/panel", 5, true);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_TRUE(liveInHook);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
    EXPECT_NE(helper->Load<engine::TextAsset>("Assets/Data/notes.txt"), nullptr);
    BundleCache* r = ResourceCache::GetRecord("text/notes");
    ASSERT_NE(r, nullptr);
    // A hook left over from ui/panel would run when text/notes unloads, and a leftover dependency
    // list would give back references this bundle never took.
    EXPECT_FALSE(r->onBeforeUnload);
    EXPECT_FALSE(r->depenList());
}

TEST_F(LoaderTest, BundleUnloadedBehindTheCacheIsReplaced) {
    ASSERT_NE(helper->Load<engine::TextAsset>("Assets/Data/notes.txt"), nullptr);
    // The bundle is unloaded through the engine, so the cache keeps a record with a count of 1
    // whose bundle is dead. GetBundle reports that as null instead of handing out the dead bundle.
    engine::AssetBundle::FindLoaded("text/notes")->Unload(true);
    EXPECT_EQ(ResourceCache::GetBundle("text/notes"), nullptr);
    ASSERT_NE(helper->Load<engine::TextAsset>("Assets/Data/notes.txt"), nullptr);
    // The new bundle goes into the existing record. The earlier reference still counts, so the
    // total is 2 and both must be given back before it unloads.
    EXPECT_EQ(Count("text/notes"), 2);
    ResourceCache::RemoveBundleRef("text/notes", 2, true);
    EXPECT_FALSE(Loaded("text/notes"));
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
}

TEST_F(LoaderTest, BuiltInTemplatesBeforeAnyBundle) {
    // The function fills the root object on creation, here with one child, so these templates need
    // neither a bundle nor the resource map.
    engine::Resources::RegisterTemplate("Update/SplashUI", [](engine::GameObject& root) {
        engine::GameObject::Create("Bar")->transform()->SetParent(root.transform(), false);
    });
    engine::GameObject* go = ContentGameHelper::LoadGOFromResource("Update/SplashUI");
    ASSERT_NE(go, nullptr);
    // The object takes its name from the last part of the path: "Update/SplashUI" gives
    // "SplashUI".
    EXPECT_EQ(go->name(), "SplashUI");
    EXPECT_TRUE(go->activeInHierarchy());
    // Each call builds a new object, so the caller owns what it gets and may destroy it freely.
    EXPECT_NE(go, ContentGameHelper::LoadGOFromResource("Update/SplashUI"));
    EXPECT_EQ(ContentGameHelper::LoadGOFromResource("Update/Nothing"), nullptr);
}

}  // namespace
}  // namespace corva
