// Component types from one Describe: the stored forms of template values, a described
// component read from a bundle's template (absent, bad and custom fields), copies of
// copyable and non-copyable components, references inside a template and its copies, and
// the engine's own types.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/component_types.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/lighting.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"

namespace corva::testing {
namespace {

using engine::AssetBundle;
using engine::BundleWriter;
using engine::GameObject;
using nlohmann::json;
using namespace nlohmann::literals;

// The gap between the values matters: a stored 2 has to give B by its number, not by its position
// in the list.
enum class Mode { A = 0, B = 2 };

// A plain struct, not a component. It has its own Describe, so it can be stored as a JSON object,
// here as an element of Gadget's slots.
struct Slot {
    int index = 0;
    engine::Ref<engine::Renderer> renderer;
    engine::Color tint;

    template <class D>
    static void Describe(D& d) {
        d.Field("index", &Slot::index);
        d.Field("renderer", &Slot::renderer);
        d.Field("tint", &Slot::tint);
    }
};

// Every kind of member, and no copy constructor: copies go through the stored fields.
class Gadget : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Gadget";
    std::string_view TypeName() const override { return kTypeName; }
    Gadget() = default;
    Gadget(const Gadget&) = delete;

    // The starting values are not zero or empty, so a test can tell a field that was left alone
    // from one that was cleared: count stays 3 and label stays "fresh" when nothing valid is
    // stored for them.
    int count = 3;
    std::string label = "fresh";
    Mode mode = Mode::A;
    std::vector<Slot> slots;
    engine::Ref<engine::Material> material;
    engine::Vector3 offset;
    int scriptOnly = 9;
    std::string note;  // filled by the custom reader

    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("count", &Gadget::count);
        d.Field("label", &Gadget::label);
        // speed_ is private, so the description reaches it through the getter and setter instead
        // of a member pointer.
        d.Property("speed", &Gadget::speed, &Gadget::SetSpeed);
        d.Stored("mode", &Gadget::mode);
        d.Stored("slots", &Gadget::slots);
        d.Stored("material", &Gadget::material);
        // Described by a pair of functions on the whole vector. A stored value with the wrong
        // number of elements never reaches the setter, so offset keeps its old value.
        d.Stored(
            "offset", [](const Gadget& g) { return g.offset; },
            [](Gadget& g, engine::Vector3 v) { g.offset = v; });
        // Described, but not read from a template: a stored "scriptOnly": 1 leaves the 9 in place.
        d.ScriptField("scriptOnly", &Gadget::scriptOnly);
        d.Method("Twice", [](const Gadget& g) { return g.count * 2; });
        // Runs on the component's raw JSON, so it can take a key that no described member has.
        // Without "legacyName" the note stays empty.
        d.Read([](Gadget& g, const json& f, engine::TemplateContext&) {
            if (auto it = f.find("legacyName"); it != f.end()) g.note = it->get<std::string>();
        });
    }

  private:
    float speed_ = 1.0f;
};

class ComponentTypesTest : public AssetTest {
  protected:
    // The base fixture goes first, as it resets the state the tests build on. The registrations
    // run again before each test, so they have to tolerate being repeated in one process.
    void SetUp() override {
        AssetTest::SetUp();
        engine::ComponentTypes::Register<Gadget>();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::RegisterPhysicsTypes();
    }
    // A bundle "t" with a material and one template "T" of the given root node.
    GameObject* LoadTemplate(const json& root) {
        // The material is in the same bundle so that a root node can name it with {"$ref":
        // "m.mat"}. The result is the template itself, not an instance, and it is null if the
        // bundle or the asset does not load, so callers assert on it before going on.
        BundleWriter w("t");
        w.Add("m.mat", "Material", {{"shader", "UI/Default"}});
        w.Add("T", "GameObject", {{"root", root}});
        AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
        if (!b) return nullptr;
        return b->LoadAsset<GameObject>("T");
    }
};

// ---- Stored forms of single values.

template <class V>
bool Reads(const json& j, V& out) {
    // The value is read without a component tree around it. Only TemplateValueError counts as a
    // refusal; an exception of another type escapes and fails the test instead of passing for a
    // false.
    engine::TemplateContext ctx(nullptr);
    try {
        engine::ReadTemplateValue(j, ctx, out);
        return true;
    } catch (const engine::TemplateValueError&) {
        return false;
    }
}

// Uses no fixture, as single values need no bundle or scene. Variables are reused on purpose:
// after a refused read they must still hold the result of the last good one.
TEST(TemplateValueTest, ValuesReadFromTheirStoredForms) {
    bool b = false;
    EXPECT_TRUE(Reads(json(true), b) && b);
    // Numbers do not convert to bool, although C++ itself would allow it.
    EXPECT_FALSE(Reads(json(1), b));

    int i = 0;
    EXPECT_TRUE(Reads(json(-7), i) && i == -7);
    // A floating-point number is accepted for an int when it is whole: 4.0 reads as 4, while 2.5
    // below is refused.
    EXPECT_TRUE(Reads(json(4.0), i) && i == 4);
    i = 5;
    // 1e12 is whole but lies above the int maximum of 2147483647, so it is refused for its range
    // and not its form.
    for (const json& bad : {json(2.5), json(1e12), json("3"), json(nullptr)}) {
        EXPECT_FALSE(Reads(bad, i)) << bad;
        EXPECT_EQ(i, 5) << "a refused value leaves the field";
    }
    uint8_t u = 0;
    // The limits follow the target type: for uint8_t, -1 is one below the range 0 to 255 and 256
    // is one above it.
    EXPECT_FALSE(Reads(json(-1), u));
    EXPECT_FALSE(Reads(json(256), u));

    float f = 0;
    EXPECT_TRUE(Reads(json(0.25), f) && f == 0.25f);
    EXPECT_FALSE(Reads(json("x"), f));

    Mode m = Mode::A;
    EXPECT_TRUE(Reads(json(2), m) && m == Mode::B);

    std::string s;
    EXPECT_TRUE(Reads(json("txt"), s) && s == "txt");
    EXPECT_FALSE(Reads(json(1), s));

    engine::Vector3 v;
    EXPECT_TRUE(Reads(json{1, 2, 3}, v) && v.Equals({1, 2, 3}));
    // Too few, too many, one element of the wrong type, and no array at all: each is refused, and
    // the vector keeps all three old components.
    for (const json& bad : {json{1, 2}, json{1, 2, 3, 4}, json{1, "2", 3}, json(1)}) {
        EXPECT_FALSE(Reads(bad, v)) << bad;
        EXPECT_TRUE(v.Equals({1, 2, 3}));
    }
    engine::Vector2 v2;
    EXPECT_TRUE(Reads(json{5, 6}, v2) && v2.Equals({5, 6}));
    engine::Vector4 v4;
    EXPECT_TRUE(Reads(json{1, 2, 3, 4}, v4) && v4.w == 4);
    engine::Color c;
    EXPECT_TRUE(Reads(json{1, 0.5, 0, 0.25}, c) && c.g == 0.5f && c.a == 0.25f);
    // Alpha has no default here: a color needs all four numbers.
    EXPECT_FALSE(Reads(json{1, 0, 0}, c));
    engine::Quaternion q;
    EXPECT_TRUE(Reads(json{0, 0, 0, 1}, q) && q.w == 1);
    engine::Rect r;
    EXPECT_TRUE(Reads(json{1, 2, 30, 40}, r) && r.width == 30 && r.height == 40);
    engine::Vector2Int vi;
    EXPECT_TRUE(Reads(json{3, -4}, vi) && vi.x == 3 && vi.y == -4);
    // Integer vectors apply the int rule to each element, so the 3.5 spoils the whole value.
    EXPECT_FALSE(Reads(json{3.5, 4}, vi));
    engine::Vector3Int v3i;
    EXPECT_TRUE(Reads(json{1, 2, 3}, v3i) && v3i.z == 3);

    // The list starts with a 9 so that a good read is seen to replace the old contents and not
    // append to them.
    std::vector<int> list{9};
    EXPECT_TRUE(Reads(json{1, 2, 3}, list) && list == (std::vector<int>{1, 2, 3}));
    // The first element is valid by itself, so a reader that filled the list in place would leave
    // {1} behind.
    EXPECT_FALSE(Reads(json{1, "x"}, list));
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3})) << "a bad element leaves the whole list";
    // The JSON library turns a braced list of string-first pairs into an object, so this is {"a":
    // 1} and not a nested array.
    EXPECT_FALSE(Reads(json{{"a", 1}}, list));

    Slot slot;
    // There is no "renderer" key: a member that is absent is no error, even though one that is
    // present with a bad value refuses the struct.
    EXPECT_TRUE(Reads(json{{"index", 4}, {"tint", {0, 0, 1, 1}}}, slot));
    EXPECT_EQ(slot.index, 4);
    EXPECT_EQ(slot.tint.b, 1.0f);
    EXPECT_FALSE(Reads(json{1, 2}, slot));
    EXPECT_FALSE(Reads(json{{"index", "four"}}, slot));
    EXPECT_EQ(slot.index, 4);

    // References that name nothing loaded read as null; other forms are refused.
    engine::Material* mat = reinterpret_cast<engine::Material*>(&slot);
    EXPECT_TRUE(Reads(json{{"$ref", "Assets/None.mat"}}, mat) && mat == nullptr);
    EXPECT_TRUE(Reads(json(nullptr), mat) && mat == nullptr);
    EXPECT_FALSE(Reads(json("Assets/None.mat"), mat));
}

// ---- A described component in a template.

TEST_F(ComponentTypesTest, StoredFieldsComeFromTheDescription) {
    // The hat comes after the gadget that names it: fields are read once the whole tree
    // exists.
    GameObject* t = LoadTemplate(R"({
        "name": "T",
        "components": [{"type": "Gadget", "count": 12, "speed": 2.5, "mode": 2,
                        "material": {"$ref": "m.mat"}, "offset": [1, 2, 3], "scriptOnly": 1,
                        "legacyName": "old",
                        "slots": [{"index": 1, "renderer": {"$node": "Body"}},
                                  {"index": 2, "renderer": {"$node": "Body/Hat",
                                                            "type": "SpriteRenderer"}},
                                  {"index": 3, "renderer": {"$node": "Nowhere"}}]}],
        "children": [{"name": "Body", "components": [{"type": "MeshRenderer"}],
                      "children": [{"name": "Hat",
                                    "components": [{"type": "SpriteRenderer"}]}]}]})"_json);
    ASSERT_NE(t, nullptr);
    auto* g = t->GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, 12);
    EXPECT_EQ(g->label, "fresh") << "an absent field keeps the fresh component's value";
    EXPECT_EQ(g->speed(), 2.5f);
    EXPECT_EQ(g->mode, Mode::B);
    ASSERT_NE(g->material.get(), nullptr);
    // The material is stored under "m.mat" and its name comes out without the extension.
    EXPECT_EQ(g->material->name(), "m");
    EXPECT_TRUE(g->offset.Equals({1, 2, 3}));
    EXPECT_EQ(g->scriptOnly, 9) << "a script-only field is not stored";
    EXPECT_EQ(g->note, "old");
    ASSERT_EQ(g->slots.size(), 3u);
    auto* body = t->transform()->Find("Body")->gameObject();
    auto* hat = t->transform()->Find("Body/Hat")->gameObject();
    // This reference gives no "type", so the member's declared type decides: a MeshRenderer
    // satisfies a Ref to Renderer. The next slot names SpriteRenderer explicitly.
    EXPECT_EQ(g->slots[0].renderer.get(), body->GetComponent<engine::MeshRenderer>());
    EXPECT_EQ(g->slots[1].renderer.get(), hat->GetComponent<engine::SpriteRenderer>());
    // A path that matches no node gives null and is not reported, which is why the error count
    // below must still be zero.
    EXPECT_EQ(g->slots[2].renderer.get(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u)
        << ::testing::PrintToString(log.Messages(engine::LogType::Error));
}

// The good field is described between the two bad ones, so reading has to carry on past the first
// failure. Both failures end up in a single message that gives each field and what was expected.
TEST_F(ComponentTypesTest, BadFieldIsNamedAndTheOthersAreStillRead) {
    GameObject* t = LoadTemplate(R"({
        "name": "T",
        "components": [{"type": "Gadget", "count": "many", "label": "kept", "offset": [1, 2]}]})"_json);
    // Bad fields do not make the load fail: the template and its component still exist.
    ASSERT_NE(t, nullptr);
    auto* g = t->GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, 3);
    EXPECT_EQ(g->label, "kept");
    EXPECT_TRUE(g->offset.Equals({0, 0, 0}));
    EXPECT_TRUE(
        log.Contains("Template 'T': fields of 'Gadget' not read: 'count': a number "
                     "expected; 'offset': 3 numbers expected"))
        << ::testing::PrintToString(log.Messages(engine::LogType::Error));
}

TEST_F(ComponentTypesTest, CopiesKeepStoredFieldsAndFollowTheCopiedTree) {
    GameObject* t = LoadTemplate(R"({
        "name": "T",
        "components": [{"type": "Gadget", "count": 5, "material": {"$ref": "m.mat"},
                        "slots": [{"index": 1, "renderer": {"$node": "Body"}}]}],
        "children": [{"name": "Body", "components": [{"type": "MeshRenderer"}]}]})"_json);
    ASSERT_NE(t, nullptr);
    // Gadget's copy constructor is deleted, so Instantiate cannot clone it directly and has to
    // carry the values over through the description.
    GameObject* copy = GameObject::Instantiate(t);
    auto* g = copy->GetComponent<Gadget>();
    ASSERT_NE(g, nullptr) << "a non-copyable component is copied through its stored fields";
    EXPECT_EQ(g->count, 5);
    EXPECT_EQ(g->material.get(), t->GetComponent<Gadget>()->material.get()) << "assets are shared";
    ASSERT_EQ(g->slots.size(), 1u);
    auto* copyBody = copy->transform()->Find("Body")->gameObject();
    EXPECT_EQ(g->slots[0].renderer.get(), copyBody->GetComponent<engine::MeshRenderer>())
        << "a reference inside the tree points at the copy's object";
    // The copy must not have pulled the template's own reference along with it.
    EXPECT_NE(t->GetComponent<Gadget>()->slots[0].renderer.get(), g->slots[0].renderer.get());
}

TEST_F(ComponentTypesTest, RegistrationIsExplicitAndRepeatable) {
    // SetUp has already registered these types, so these are the second and third calls for this
    // test.
    engine::RegisterRenderTypes();
    engine::RegisterRenderTypes();
    for (const char* name : {"Gadget", "Renderer", "MeshRenderer", "SpriteRenderer", "Light",
                             "Graphic", "SphereCollider", "BoxCollider"}) {
        // Has, Names and AddComponent by name must agree, and the created component must report
        // the same name it was asked for by.
        EXPECT_TRUE(engine::ComponentTypes::Has(name)) << name;
        auto names = engine::ComponentTypes::Names();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        auto* go = GameObject::Create(name);
        engine::Component* c = go->AddComponent(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->TypeName(), name);
    }
    EXPECT_FALSE(engine::ComponentTypes::Has("Collider")) << "an abstract base is not a type";
}

// A member stored under "type" would read the component's type name.
class TypeClash : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TypeClash";
    std::string_view TypeName() const override { return kTypeName; }
    int type = 0;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("type", &TypeClash::type);
    }
};

TEST_F(ComponentTypesTest, AStoredMemberNamedTypeIsRefused) {
    EXPECT_THROW(engine::ComponentTypes::Register<TypeClash>(), std::logic_error);
    // The refused registration must leave no entry behind, not merely throw.
    EXPECT_FALSE(engine::ComponentTypes::Has("TypeClash"));
}

// ---- The engine's own types keep their stored forms.

TEST_F(ComponentTypesTest, EngineTypesReadTheirStoredFields) {
    GameObject* t = LoadTemplate(R"({
        "name": "T",
        "components": [
            {"type": "Light", "intensity": 2, "lightmapBakeType": 1, "mixedLightingMode": 3,
             "color": [1, 0, 0, 1]},
            {"type": "Graphic", "color": [0, 1, 0, 0.5], "raycastTarget": false},
            {"type": "SpriteRenderer", "material": {"$ref": "m.mat"}, "forceRenderingOff": true,
             "lightmapIndex": 2, "lightmapScaleOffset": [1, 2, 3, 4], "shadowCastingMode": 0,
             "sortingOrder": 7, "color": [0, 0, 1, 1]},
            {"type": "MeshRenderer", "materials": [{"$ref": "m.mat"}, null]},
            {"type": "SphereCollider", "center": [0, 1, 0], "radius": 2, "isTrigger": true},
            {"type": "BoxCollider", "size": [2, 3, 4]},
            {"type": "Image", "imageType": 1, "fillAmount": 0.25}]})"_json);
    ASSERT_NE(t, nullptr);
    // A field whose value is refused is logged as an error, so this covers stored fields that have
    // no check of their own below.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u)
        << ::testing::PrintToString(log.Messages(engine::LogType::Error));
    auto* light = t->GetComponent<engine::Light>();
    EXPECT_EQ(light->intensity, 2.0f);
    // The template keeps this key flat beside "intensity", but its value lands in the nested
    // bakingOutput.
    EXPECT_EQ(light->bakingOutput.lightmapBakeType, 1);
    EXPECT_EQ(light->bakingOutput.mixedLightingMode, 3);
    EXPECT_EQ(light->color.g, 0.0f);
    auto* image = t->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    // The key is "imageType" because "type" already selects the component. The stored 1 gives
    // Sliced.
    EXPECT_EQ(image->type(), engine::ImageType::Sliced);
    EXPECT_EQ(image->fillAmount(), 0.25f);
    auto* graphic = t->GetComponent<engine::Graphic>();
    EXPECT_EQ(graphic->color().a, 0.5f);
    EXPECT_FALSE(graphic->raycastTarget());
    auto* sprite = t->GetComponent<engine::SpriteRenderer>();
    // The sprite stores one "material", while the mesh below stores a "materials" list.
    ASSERT_NE(sprite->sharedMaterial(), nullptr);
    EXPECT_TRUE(sprite->forceRenderingOff());
    EXPECT_EQ(sprite->lightmapIndex(), 2);
    EXPECT_EQ(sprite->lightmapScaleOffset().w, 4.0f);
    EXPECT_EQ(sprite->shadowCastingMode(), engine::ShadowCastingMode::Off);
    EXPECT_EQ(sprite->sortingOrder(), 7);
    EXPECT_EQ(sprite->color().b, 1.0f);
    auto* mesh = t->GetComponent<engine::MeshRenderer>();
    // A null entry keeps its place in the list: the size is 2, not 1, so the positions of the
    // other materials do not shift.
    ASSERT_EQ(mesh->sharedMaterials().size(), 2u);
    EXPECT_NE(mesh->sharedMaterials()[0], nullptr);
    EXPECT_EQ(mesh->sharedMaterials()[1], nullptr);
    // The mesh stores no "shadowCastingMode" and keeps On, whereas the sprite's stored 0 gave Off.
    EXPECT_EQ(mesh->shadowCastingMode(), engine::ShadowCastingMode::On);
    auto* sphere = t->GetComponent<engine::SphereCollider>();
    EXPECT_TRUE(sphere->center.Equals({0, 1, 0}));
    EXPECT_EQ(sphere->radius, 2.0f);
    EXPECT_TRUE(sphere->isTrigger);
    auto* box = t->GetComponent<engine::BoxCollider>();
    EXPECT_TRUE(box->size.Equals({2, 3, 4}));
    // Only the sphere stores "isTrigger", so the box shows the default.
    EXPECT_FALSE(box->isTrigger);

    // Samples one value from each of three components to check that copying keeps what was read,
    // including a value nested in bakingOutput.
    GameObject* copy = GameObject::Instantiate(t);
    EXPECT_EQ(copy->GetComponent<engine::Light>()->bakingOutput.lightmapBakeType, 1);
    EXPECT_EQ(copy->GetComponent<engine::SpriteRenderer>()->sortingOrder(), 7);
    EXPECT_EQ(copy->GetComponent<engine::BoxCollider>()->size.y, 3.0f);
}

}  // namespace
}  // namespace corva::testing
