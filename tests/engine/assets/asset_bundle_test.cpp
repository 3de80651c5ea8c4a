/*
 * Builds asset bundles, some of them damaged on purpose, and checks what loading returns, logs and
 * keeps alive. BundleA and BundleB describe two bundles, the first holding a template that needs a
 * material from the second; Write puts a bundle on disk, and Build gives the same container as
 * bytes. The tests follow assets from there through LoadAsset and Instantiate to Unload. Loaded
 * bundles are shared state keyed by name, so a test has to unload one before it can load it again.
 * Asynchronous loads finish when Frames runs or when their result is read early.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "asset_test_support.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/clips.h"
#include "engine/assets/data_asset.h"
#include "engine/assets/text_asset.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::AssetBundle;
using engine::AssetBundleTesting;
using engine::BundleWriter;
using nlohmann::json;

// Two wide and three high, so swapped dimensions would show. The two marked pixels sit in opposite
// corners with different colours and alpha, which exposes a flipped image or a lost alpha channel.
std::vector<uint8_t> SmallPng() {
    engine::Texture2D t(2, 3);
    t.SetPixel(0, 0, {255, 0, 0, 255});
    t.SetPixel(1, 2, {0, 0, 255, 128});
    return t.EncodeToPNG();
}

// Bundle "a" holds a texture and its sprite, a material and a template that uses the material
// of bundle "b".
BundleWriter BundleA() {
    BundleWriter w("a");
    w.Add("Assets/Art/UI/Btn.png", "Texture2D", {}, SmallPng());
    // The texture and the sprite share one path, so the reference also names the kind it wants;
    // the path alone would fit both entries.
    w.Add("Assets/Art/UI/Btn.png", "Sprite",
          {{"texture", BundleWriter::Ref("Assets/Art/UI/Btn.png", "", "Texture2D")},
           {"pivot", {0, 1}}});
    w.Add("Assets/Art/UI/Lang.txt", "TextAsset", {{"text", "k:v\n"}});
    // Holds its content as a raw blob where the entry above uses a "text" field. The 0 and 255
    // bytes would not survive being treated as a C string or as UTF-8.
    w.Add("Assets/Art/UI/Raw.bytes", "TextAsset", {}, {0, 1, 2, 255});
    w.Add("Assets/Art/UI/Clip.ogg", "AudioClip", {{"length", 1.5}});
    w.Add("Assets/Art/SkillConfig/1.Asset", "DataAsset",
          {{"class", "SkillConfig"}, {"data", {{"id", 1}}}});
    // The material is named by path and bundle. It resolves only if "b" is loaded when this
    // template is built, so the order in which tests load the two bundles matters.
    w.Add("Assets/Art/UI/P.prefab", "GameObject",
          {{"root",
            {{"name", "P"},
             {"transform", {{"position", {1, 2, 3}}, {"scale", {2, 2, 2}}}},
             {"components",
              {{{"type", "MaterialHolder"},
                {"label", "root"},
                {"material", BundleWriter::Ref("Assets/Art/M.mat", "b")}}}},
             {"children", {{{"name", "Child"}, {"active", false}}}}}}});
    return w;
}

BundleWriter BundleB() {
    BundleWriter w("b");
    // One property of each kind in use: a colour object, a fraction and a whole number.
    w.Add(
        "Assets/Art/M.mat", "Material",
        {{"shader", "UI/Default"},
         {"properties", {{"_Color", {{"color", {1, 0, 0, 1}}}}, {"_Cutoff", 0.25}, {"_Mode", 2}}}});
    return w;
}

class AssetBundleTest : public AssetTest {
  protected:
    // Returns the full path for LoadFromFile. The file name need not match the bundle, whose
    // identity is the name stored inside it.
    std::string Write(const BundleWriter& w, const std::string& file) {
        std::string p = Path(file);
        EXPECT_TRUE(w.WriteFile(p));
        return p;
    }
};

// One bundle is read back by full path, by short name and by kind, with the values compared to
// those in BundleA.
TEST_F(AssetBundleTest, RoundTripByPathNameAndKind) {
    AssetBundle* a = AssetBundle::LoadFromFile(Write(BundleA(), "a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "a");
    EXPECT_EQ(AssetBundle::FindLoaded("a"), a);

    auto* tex = a->LoadAsset<engine::Texture2D>("Assets/Art/UI/Btn.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 2);
    EXPECT_EQ(tex->height(), 3);
    EXPECT_EQ(tex->GetPixel(0, 0).r, 255);
    EXPECT_EQ(tex->GetPixel(1, 2).a, 128);

    // Same path, another kind; keys are case-insensitive and the short name works too.
    auto* sprite = a->LoadAsset<engine::Sprite>("assets/art/ui/btn.PNG");
    ASSERT_NE(sprite, nullptr);
    // The sprite's reference gives the very texture loaded above, not a second decoded copy.
    EXPECT_EQ(sprite->texture(), tex);
    // No rect was written for the sprite, so it covers the whole texture and takes its width of 2.
    EXPECT_EQ(sprite->rect().width, 2);
    EXPECT_EQ(sprite->normalizedPivot().y, 1);
    EXPECT_EQ(a->LoadAsset<engine::Sprite>("btn"), sprite);
    EXPECT_EQ(a->LoadAsset("Assets/Art/UI/Btn.png"), tex);  // the first entry of the path
    // The path exists but has no entry of this kind, so the result is null and not an object of
    // another type.
    EXPECT_EQ(a->LoadAsset<engine::Material>("Assets/Art/UI/Btn.png"), nullptr);

    EXPECT_EQ(a->LoadAsset<engine::TextAsset>("Lang")->text(), "k:v\n");
    auto bytes = a->LoadAsset<engine::TextAsset>("Raw")->bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{0, 1, 2, 255}));
    EXPECT_FLOAT_EQ(a->LoadAsset<engine::AudioClip>("Clip")->length, 1.5f);
    auto* cfg = a->LoadAsset<engine::DataAsset>("Assets/Art/SkillConfig/1.Asset");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->className(), "SkillConfig");
    EXPECT_EQ(cfg->data()["id"], 1);

    EXPECT_TRUE(a->Contains("Assets/Art/UI/P.prefab"));
    EXPECT_TRUE(a->Contains("p"));
    EXPECT_FALSE(a->Contains("nothing"));
    // Seven entries were added, and Btn.png holds two of them. Names are therefore counted as 6,
    // while loading every asset below gives 7.
    EXPECT_EQ(a->GetAllAssetNames().size(), 6u);  // one per path
    EXPECT_EQ(a->LoadAllAssets<engine::TextAsset>().size(), 2u);
    EXPECT_EQ(a->LoadAllAssets().size(), 7u);
    EXPECT_EQ(a->LoadAsset("missing"), nullptr);
}

TEST_F(AssetBundleTest, TemplateCarriesComponentFieldsAndInstantiates) {
    // The material's bundle goes first, so the reference can resolve when the template is built.
    AssetBundle* b = AssetBundle::LoadFromFile(Write(BundleB(), "b"));
    AssetBundle* a = AssetBundle::LoadFromFile(Write(BundleA(), "a"));
    ASSERT_TRUE(a && b);
    auto* tpl = a->LoadAsset<engine::GameObject>("Assets/Art/UI/P.prefab");
    ASSERT_NE(tpl, nullptr);
    // Templates are out of reach of the scene: no frame steps, no Find.
    EXPECT_FALSE(tpl->activeInHierarchy());
    EXPECT_EQ(engine::GameObject::Find("P"), nullptr);
    auto* holder = tpl->GetComponent<MaterialHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->label, "root");
    auto* mat = b->LoadAsset<engine::Material>("Assets/Art/M.mat");
    // The holder and a direct load share one material object.
    EXPECT_EQ(holder->material.get(), mat);
    EXPECT_EQ(mat->shaderName(), "UI/Default");
    EXPECT_EQ(mat->GetColor("_Color").g, 0);
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(mat->GetInt("_Mode"), 2);

    // The copy belongs to the scene: it is active and can be found by name, neither of which is
    // true of its template.
    engine::GameObject* inst = engine::GameObject::Instantiate(tpl);
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->activeInHierarchy());
    EXPECT_EQ(inst->transform()->position().y, 2);
    EXPECT_EQ(inst->transform()->localScale().x, 2);
    ASSERT_EQ(inst->transform()->childCount(), 1);
    // The child's own inactive flag is copied, although the root of the instance is active.
    EXPECT_FALSE(inst->transform()->GetChild(0)->gameObject()->activeSelf());
    // Components are copied, but the material they refer to is shared.
    EXPECT_EQ(inst->GetComponent<MaterialHolder>()->material.get(), mat);
    EXPECT_EQ(engine::GameObject::Find("P"), inst);

    // Unloading the material's bundle with its objects leaves the instance a dead handle.
    b->Unload(true);
    // WasDestroyed tells a reference whose object is gone from one that was never set.
    EXPECT_TRUE(inst->GetComponent<MaterialHolder>()->material.WasDestroyed());
}

TEST_F(AssetBundleTest, ReferencesResolveOnlyWhileTheDependencyIsLoaded) {
    // Bundle b is written to disk but not loaded yet, so the template below is built without its
    // material.
    std::string pb = Write(BundleB(), "b");
    AssetBundle* a = AssetBundle::LoadFromFile(Write(BundleA(), "a"));
    auto* tpl = a->LoadAsset<engine::GameObject>("P");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(tpl->GetComponent<MaterialHolder>()->material.get(), nullptr);
    // The field is plainly null, not a dead handle, because no material was ever found for it.
    EXPECT_FALSE(tpl->GetComponent<MaterialHolder>()->material.WasDestroyed());

    // Loaded later: the template already built keeps its null; a fresh load of a new bundle
    // copy resolves.
    a->Unload(true);
    ASSERT_NE(AssetBundle::LoadFromFile(pb), nullptr);
    a = AssetBundle::LoadFromFile(Path("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->LoadAsset<engine::GameObject>("P")->GetComponent<MaterialHolder>()->material.get(),
              nullptr);
}

// Identity is the stored name, so the same path, a copy elsewhere, bytes in memory and an
// asynchronous load are all refused while "a" is loaded.
TEST_F(AssetBundleTest, SecondLoadOfALoadedBundleFails) {
    std::string p = Write(BundleA(), "a");
    AssetBundle* first = AssetBundle::LoadFromFile(p);
    ASSERT_NE(first, nullptr);
    // A copy of the file elsewhere is the same bundle.
    std::filesystem::copy_file(p, Path("copy"));
    std::vector<uint8_t> bytes = BundleA().Build();
    EXPECT_EQ(AssetBundle::LoadFromFile(p), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromFile(Path("copy")), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
    // The request object is still returned; the refusal shows as a null bundle.
    auto req = AssetBundle::LoadFromFileAsync(p);
    EXPECT_EQ(req->assetBundle(), nullptr);
    EXPECT_TRUE(
        log.Contains("AssetBundle: '" + p +
                     "' can't be loaded because another bundle named 'a' is already loaded"));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    EXPECT_TRUE(first->alive());

    // The name is free again right after the unload, even when the loaded objects are kept.
    first->Unload(false);
    AssetBundle* again = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(AssetBundle::FindLoaded("a"), again);
}

TEST_F(AssetBundleTest, UnloadFalseKeepsObjectsUnloadTrueDestroysThem) {
    std::string p = Write(BundleA(), "a");
    AssetBundle* a = AssetBundle::LoadFromFile(p);
    // Ref handles notice when their object is destroyed, so they can be tested after an unload
    // where a raw pointer could not.
    engine::Ref<engine::Texture2D> tex(a->LoadAsset<engine::Texture2D>("Btn"));
    engine::Ref<engine::GameObject> tpl(a->LoadAsset<engine::GameObject>("P"));
    engine::Ref<AssetBundle> handle(a);
    a->Unload(false);
    // The bundle counts as dead at once, although its memory is released later, at a frame.
    EXPECT_FALSE(handle);
    EXPECT_EQ(AssetBundle::FindLoaded("a"), nullptr);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 2);
    EXPECT_TRUE(tpl);
    Frames(1);  // the bundle's memory goes; the kept objects stay
    EXPECT_TRUE(tex);

    // A new copy of the bundle builds new objects; Unload(true) destroys those only.
    a = AssetBundle::LoadFromFile(p);
    engine::Ref<engine::Texture2D> tex2(a->LoadAsset<engine::Texture2D>("Btn"));
    engine::Ref<engine::Sprite> sprite2(a->LoadAsset<engine::Sprite>("Btn"));
    engine::Ref<engine::GameObject> tpl2(a->LoadAsset<engine::GameObject>("P"));
    // The texture kept from the first copy is not reused; each loaded copy of a bundle owns the
    // objects it builds.
    EXPECT_NE(tex2.get(), tex.get());
    engine::GameObject* inst = engine::GameObject::Instantiate(tpl2.get());
    a->Unload(true);
    EXPECT_TRUE(tex2.WasDestroyed());
    EXPECT_TRUE(sprite2.WasDestroyed());
    EXPECT_TRUE(tpl2.WasDestroyed());
    EXPECT_TRUE(inst->alive());  // instances belong to the scene
    EXPECT_TRUE(tex);
    // Keep this before the next Frames call. The bundle's memory is released at a frame, and the
    // raw pointer must not be used after that.
    a->Unload(true);  // a second unload of a dead bundle does nothing
}

// Two loads are started, and one of them is read before the frame that would have finished it.
TEST_F(AssetBundleTest, AsyncLoadCompletesNextFrameAndEarlyReadCompletesAtOnce) {
    std::string pa = Write(BundleA(), "a"), pb = Write(BundleB(), "b");
    auto ra = AssetBundle::LoadFromFileAsync(pa);
    auto rb = AssetBundle::LoadFromFileAsync(pb);
    std::vector<std::string> order;
    ra->OnCompleted([&](engine::AssetBundleCreateRequest& r) {
        order.push_back("a:" + (r.assetBundle() ? r.assetBundle()->name() : std::string("null")));
    });
    rb->OnCompleted([&](engine::AssetBundleCreateRequest&) { order.push_back("b"); });
    EXPECT_FALSE(ra->isDone());
    // Starting a load does not register the bundle; its name appears once the load completes.
    EXPECT_EQ(AssetBundle::FindLoaded("a"), nullptr);
    EXPECT_EQ(AssetBundleTesting::asyncLoadsStarted(), 2);

    // Read early: loaded now, callbacks still wait for the next frame.
    AssetBundle* b = rb->assetBundle();
    // Reading the result completes that load on the spot and leaves the other one pending.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(rb->isDone());
    EXPECT_EQ(AssetBundle::FindLoaded("b"), b);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(AssetBundleTesting::PendingLoads(), 1u);

    Frames(1);
    EXPECT_TRUE(ra->isDone());
    EXPECT_EQ(ra->progress(), 1.0f);
    // Completion order: b was completed by the early read, a at the frame.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a:a"}));
    Frames(1);
    EXPECT_EQ(order.size(), 2u);  // once only
    // A callback added afterwards runs at once.
    bool late = false;
    ra->OnCompleted([&](engine::AssetBundleCreateRequest&) { late = true; });
    EXPECT_TRUE(late);
    EXPECT_EQ(AssetBundleTesting::loadFromFileCalls(), 0);  // async loads are counted apart
}

TEST_F(AssetBundleTest, AsyncHoldReleaseAndFailures) {
    std::string pa = Write(BundleA(), "a");
    // Held by bundle name and set before the load starts. The frames below then finish the missing
    // file's request but not this one.
    AssetBundleTesting::Hold("a");
    auto ra = AssetBundle::LoadFromFileAsync(pa);
    auto missing = AssetBundle::LoadFromFileAsync(Path("none"));
    int calls = 0;
    ra->OnCompleted([&](engine::AssetBundleCreateRequest&) {
        // Counted before the throw, so the total of 2 shows that both callbacks ran.
        ++calls;
        throw std::runtime_error("requester failed");
    });
    ra->OnCompleted([&](engine::AssetBundleCreateRequest&) { ++calls; });
    Frames(3);
    EXPECT_FALSE(ra->isDone());
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(missing->assetBundle(), nullptr);
    EXPECT_TRUE(log.Contains("would not load: file not found"));
    // Releasing does not complete the load by itself; the next frame does.
    AssetBundleTesting::Release("a");
    Frames(1);
    EXPECT_TRUE(ra->isDone());
    EXPECT_NE(ra->assetBundle(), nullptr);
    EXPECT_EQ(calls, 2);  // a throwing callback does not stop the next one
    EXPECT_TRUE(log.Contains("requester failed"));

    // Several frames to complete.
    ra->assetBundle()->Unload(true);
    // Two frames leave the load unfinished and the third completes it.
    AssetBundleTesting::SetFramesToComplete(3);
    auto again = AssetBundle::LoadFromFileAsync(pa);
    Frames(2);
    EXPECT_FALSE(again->isDone());
    Frames(1);
    EXPECT_TRUE(again->isDone());
}

TEST_F(AssetBundleTest, LoadAssetAsync) {
    AssetBundle* a = AssetBundle::LoadFromFile(Write(BundleA(), "a"));
    auto r1 = a->LoadAssetAsync<engine::Sprite>("Btn");
    auto r2 = a->LoadAssetAsync<engine::TextAsset>("Lang");
    engine::Object* got = nullptr;
    r1->OnCompleted([&](engine::AssetBundleRequest& r) { got = r.asset(); });
    // Completes r2 alone; r1, from the same bundle, still waits for the frame.
    EXPECT_NE(r2->asset(), nullptr);  // early read
    EXPECT_FALSE(r1->isDone());
    Frames(1);
    // "Btn" names both a texture and a sprite, so the cast confirms that the requested kind was
    // delivered.
    EXPECT_NE(dynamic_cast<engine::Sprite*>(got), nullptr);
    auto all = a->LoadAssetAsync<engine::Texture2D>("");
    EXPECT_EQ(all->allAssets().size(), 1u);
}

TEST_F(AssetBundleTest, FaultHooks) {
    std::string p = Write(BundleA(), "a");
    // The count is the number of loads that will fail; this one is used up by the next call.
    AssetBundleTesting::FailLoadFromFile(p, 1);
    EXPECT_EQ(AssetBundle::LoadFromFile(p), nullptr);
    EXPECT_TRUE(log.Contains("AssetBundle: '" + p + "' would not load: damaged file"));
    std::vector<uint8_t> bytes;
    // Besides proving the file intact, this fills the bytes for the memory loads below.
    EXPECT_EQ(engine::ReadFileBytes(p, bytes), engine::FileError::None);  // file untouched
    AssetBundleTesting::FailLoadFromMemory(1);
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
    AssetBundle* a = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(a, nullptr);
    // Frees the name, so the file loads that follow can fail only because of the injected error.
    a->Unload(true);

    // Direct reads and bundle loads draw on the same count. ReadFileBytes uses the first locked
    // result, LoadFromFile the second, and the third read succeeds.
    engine::FileFaults::InjectRead(p, engine::FileError::Locked, 2);
    EXPECT_EQ(engine::ReadFileBytes(p, bytes), engine::FileError::Locked);
    // A failed read empties the buffer, so the earlier content cannot be mistaken for a result.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(AssetBundle::LoadFromFile(p), nullptr);
    EXPECT_TRUE(log.Contains("would not load: file is locked"));
    EXPECT_NE(AssetBundle::LoadFromFile(p), nullptr);  // two times only
    // Failed attempts count as well: the damaged, the locked and the successful load make 3.
    EXPECT_EQ(AssetBundleTesting::loadFromFileCalls(), 3);
    EXPECT_EQ(AssetBundleTesting::loadFromMemoryCalls(), 2);

    EXPECT_EQ(engine::ReadFileBytes(Path("nope"), bytes), engine::FileError::NotFound);
    EXPECT_EQ(engine::ReadFileBytes(dir.string(), bytes), engine::FileError::Io);
}

// Each container is broken in one place, and its reason must name that fault and not a later one,
// which also fixes the order of the loader's checks.
TEST_F(AssetBundleTest, DamagedContainersAreRefusedWithAReason) {
    std::vector<uint8_t> good = BundleA().Build();
    // Replaces the last four bytes with a fresh CRC of the rest, lowest byte first. Without this a
    // changed header would be refused for its checksum before the check under test was reached.
    auto withCrc = [](std::vector<uint8_t> v) {
        v.resize(v.size() - 4);
        uint32_t c = engine::bundle_format::Crc32(v);
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(c >> (8 * i)));
        return v;
    };
    // Wraps header JSON in a container with no blobs, so the cases built with it fail on the
    // header's content.
    auto header = [&](const std::string& text) {
        return engine::bundle_format::Assemble(json::parse(text), {});
    };
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> badVersion = good;
    // The checksum is left stale here, as it is for the bad magic. Both are still reported by
    // their own reason, so they are checked before the checksum.
    badVersion[4] = 9;
    std::vector<uint8_t> hugeHeader = good;
    // Byte 11 is the highest byte of the little-endian header length, so the header claims to run
    // about 2 GB, far past the end of the data.
    hugeHeader[11] = 0x7f;
    std::vector<uint8_t> notJson = good;
    // Byte 12 is the first byte of the JSON text. The checksum is then renewed so the parser gets
    // to see it.
    notJson[12] = '!';
    notJson = withCrc(notJson);

    // Deep enough to overflow the stack of a recursive copy, if it were accepted.
    std::string deep =
        R"({"name":"x","assets":[{"path":"p","name":"n","type":"DataAsset","fields":{"data":)" +
        std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    // Assembled by hand because the header helper would first parse this text into a JSON value.
    // The layout is magic, version, header length, JSON text, checksum.
    std::vector<uint8_t> deepHeader = {'C', 'V', 'A', 'B', 1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) deepHeader.push_back(static_cast<uint8_t>(deep.size() >> (8 * i)));
    deepHeader.insert(deepHeader.end(), deep.begin(), deep.end());
    // Adds four bytes for withCrc to cut off; without them it would remove the end of the JSON.
    deepHeader.resize(deepHeader.size() + 4);
    deepHeader = withCrc(deepHeader);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The 12-byte prefix ends right after the header length, and the 40-byte cut lies inside the
    // JSON. A cut in the blobs leaves the header whole, so the checksum finds it.
    std::vector<Case> cases = {
        {"empty", {}, "truncated"},
        {"prefix only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "truncated"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "truncated"},
        {"cut in the blobs", std::vector<uint8_t>(good.begin(), good.end() - 10), "checksum"},
        {"bit flip", flipped, "checksum mismatch"},
        {"bad magic", badMagic, "bad magic"},
        {"bad version", badVersion, "unsupported format version 9"},
        {"header length", hugeHeader, "truncated"},
        {"not JSON", notJson, "bad header"},
        {"no name", header(R"({"assets":[]})"), "missing \"name\""},
        {"asset not object", header(R"({"name":"x","assets":[1]})"), "assets[0]: not an object"},
        {"asset no type", header(R"({"name":"x","assets":[{"path":"p","name":"n"}]})"),
         "missing \"type\""},
        {"blob outside",
         header(
             R"({"name":"x","assets":[{"path":"p","name":"n","type":"TextAsset","blob":[0,5]}]})"),
         "blob outside"},
        {"blob negative",
         header(
             R"({"name":"x","assets":[{"path":"p","name":"n","type":"TextAsset","blob":[-1,5]}]})"),
         "[offset, length]"},
        {"scenes not array", header(R"({"name":"x","scenes":{}})"), "\"scenes\" is not an array"},
        {"deep nesting", deepHeader, "nested deeper than 256"},
    };
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes, c.what), nullptr) << c.what;
        auto errors = log.Messages(engine::LogType::Error);
        // Exactly one error for each refusal, so a fault is not reported again at a second level.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(std::string("AssetBundle: '") + c.what + "' would not load: "),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << c.what << ": " << errors[0];
    }
    // Every truncation of a good file is refused, never read past its end.
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_EQ(AssetBundle::LoadFromMemory(std::span(good).first(n)), nullptr) << n;
    // None of the refused containers may stay registered under its name.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

    // A truncated file on disk gives the same.
    std::ofstream(Path("cut"), std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), 30);
    EXPECT_EQ(AssetBundle::LoadFromFile(Path("cut")), nullptr);
}

// The container is sound, but many entries in it are not. A bad one costs its own load and one
// error, and the rest can still be loaded.
TEST_F(AssetBundleTest, DamagedAssetsFailAloneAndTheBundleStaysUsable) {
    BundleWriter w("d");
    // A correct PNG signature followed by bytes that form no image, so the decoder has to reject
    // it, not a check of the first bytes.
    w.Add("bad.png", "Texture2D", {}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
    // Claims ten billion pixels with no data behind them, and has to be refused by its size.
    w.Add("huge.png", "Texture2D", {{"width", 100000}, {"height", 100000}});
    // Three bytes are too few for the four pixels of a 2 by 2 texture.
    w.Add("rawbad", "Texture2D", {{"width", 2}, {"height", 2}}, {1, 2, 3});
    w.Add("sprite", "Sprite", {{"rect", "wide"}});
    w.Add("m.mat", "Material", {{"properties", {{"_X", "text"}}}});
    w.Add("unknown", "Hologram");
    // The reference runs one way: loop2 does not point back, so loop1 is expected to load.
    w.Add("loop1", "Sprite", {{"texture", BundleWriter::Ref("loop2")}});
    w.Add("loop2", "Texture2D", {{"width", 1}, {"height", 1}});
    w.Add("self", "GameObject",
          {{"root",
            {{"components",
              {{{"type", "MaterialHolder"}, {"material", BundleWriter::Ref("self")}}}}}}});
    w.Add("deep", "GameObject", {{"root", json::object()}});
    // The component reader throws, yet the label is expected to be kept and the template to load;
    // just the error is logged.
    w.Add("thrower", "GameObject",
          {{"root",
            {{"components", {{{"type", "MaterialHolder"}, {"throw", true}, {"label", "kept"}}}}}}});
    w.Add("nocomp", "GameObject", {{"root", {{"components", {{{"type", "NoSuchComponent"}}}}}}});
    // The child is a number where a node object is needed, which fails the whole template.
    w.Add("badnode", "GameObject", {{"root", {{"children", {1}}}}});
    w.Add("ok.txt", "TextAsset", {{"text", "fine"}});
    json deep = json::object();
    // Each pass adds an object and an array, so 100 nodes make about 200 JSON levels. That stays
    // under the container's limit of 256, and the refusal comes from the template reader.
    for (int i = 0; i < 100; ++i) deep = {{"children", json::array({deep})}};
    w.Add("toodeep", "GameObject", {{"root", deep}});

    AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
    ASSERT_NE(b, nullptr);
    for (const char* key :
         {"bad.png", "huge.png", "rawbad", "sprite", "m.mat", "unknown", "badnode", "toodeep"}) {
        log.Clear();
        EXPECT_EQ(b->LoadAsset(key), nullptr) << key;
        // One error for each key; the log is cleared before each load so that counts do not add
        // up.
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << key;
    }
    EXPECT_NE(b->LoadAsset<engine::Sprite>("loop1"), nullptr);
    // A template that refers to itself gets a null field, not a loop.
    auto* self = b->LoadAsset<engine::GameObject>("self");
    ASSERT_NE(self, nullptr);
    EXPECT_NE(b->LoadAsset<engine::GameObject>("deep"), nullptr);
    auto* thrower = b->LoadAsset<engine::GameObject>("thrower");
    ASSERT_NE(thrower, nullptr);
    EXPECT_EQ(thrower->GetComponent<MaterialHolder>()->label, "kept");
    EXPECT_TRUE(log.Contains("reader failed"));
    auto* nocomp = b->LoadAsset<engine::GameObject>("nocomp");
    ASSERT_NE(nocomp, nullptr);
    // An unknown component is left out and reported, while the object itself still loads.
    EXPECT_TRUE(log.Contains("unknown component type 'NoSuchComponent'"));
    // Four templates have loaded by this point: self, deep, thrower and nocomp. The count below
    // depends on that, so a new entry that loads as a template changes it.
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("ok")->text(), "fine");
    // Failed templates leave no objects behind.
    EXPECT_EQ(engine::detail::TemplateHolder()->transform()->childCount(), 4);
}

TEST_F(AssetBundleTest, ManifestAndScenes) {
    // An entry holds all dependencies, then the direct ones, then the hash. Bundle a needs c only
    // through b, so its two lists differ; c has no entries at all.
    std::map<std::string, engine::AssetBundleManifest::Entry> m = {
        {"a", {{"b", "c"}, {"b"}, "h1"}}, {"b", {{"c"}, {"c"}, "h2"}}, {"c", {}}};
    AssetBundle* mb = AssetBundle::LoadFromMemory(engine::ManifestBundle(m).Build());
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->name(), "AssetBundle");
    auto* manifest = mb->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    // The manifest outlives its bundle, and the queries below run on the kept object.
    mb->Unload(false);
    ASSERT_TRUE(manifest->alive());
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(manifest->GetAllDependencies("a"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(manifest->GetDirectDependencies("a"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(manifest->GetAssetBundleHash("b"), "h2");
    // An unknown bundle name gives an empty list, not an error.
    EXPECT_TRUE(manifest->GetAllDependencies("zz").empty());

    BundleWriter w("levels/one");
    w.AddScene("One", "Assets/Levels/One.corva",
               json::array({{{"name", "Ground"}, {"children", {{{"name", "Tile"}}}}},
                            {{"name", "Off"}, {"active", false}}}));
    AssetBundle* lb = AssetBundle::LoadFromMemory(w.Build());
    ASSERT_NE(lb, nullptr);
    EXPECT_TRUE(lb->isStreamedSceneAssetBundle());
    EXPECT_EQ(lb->GetAllSceneNames(), (std::vector<std::string>{"One"}));
    EXPECT_EQ(lb->GetAllScenePaths(), (std::vector<std::string>{"Assets/Levels/One.corva"}));
    // A scene bundle is found by scene name, whatever the case, or by full scene path; the
    // bundle's own name, "levels/one", plays no part.
    EXPECT_EQ(AssetBundle::FindSceneBundle("one"), lb);
    EXPECT_EQ(AssetBundle::FindSceneBundle("Assets/Levels/One.corva"), lb);
    EXPECT_EQ(AssetBundle::FindSceneBundle("Two"), nullptr);
    auto roots = lb->InstantiateScene("One");
    ASSERT_EQ(roots.size(), 2u);
    // Names a child by its path from the root, which shows that the hierarchy was built along with
    // the roots.
    EXPECT_EQ(engine::GameObject::Find("Ground/Tile")->name(), "Tile");
    EXPECT_FALSE(roots[1]->activeSelf());
    // An unknown scene gives no roots and nothing to destroy.
    EXPECT_TRUE(lb->InstantiateScene("Two").empty());
}

}  // namespace
}  // namespace corva::testing
