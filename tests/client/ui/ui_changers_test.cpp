// State changers: the apply guard per index, target searches made once, sprites with the
// default sprite, replacement and exchange, objects switched by position, materials shared
// or per renderer, and groups forwarding an index; gray and graphic groups.
#include <gmock/gmock.h>

#include "client/ui/gray_groups.h"
#include "client/ui/ui_changers.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::Color;
using engine::Ref;
using engine::Sprite;
using engine::Vector2;

struct ChangerTest : ClientUiTest {
    // The sprite covers its whole 8 by 8 texture at 100 pixels per unit. Each call makes a new
    // asset, so tests can tell sprites apart by pointer.
    Sprite* MakeSprite(const char* name) {
        auto* tex = engine::NewAsset<engine::Texture2D>(8, 8);
        return Sprite::Create(tex, {0, 0, 8, 8}, {0.5f, 0.5f}, 100, name);
    }
};

// The guard, row by row: what each call does to a three-colour changer.
TEST_F(ChangerTest, AnIndexAppliesOnlyInsideTheListAndOnlyWhenItChanges) {
    auto* go = Child("Panel", canvasGo, {}, {10, 10});
    auto* img = go->AddComponent<engine::Image>();
    auto* c = go->AddComponent<ui::ColorChanger>();
    // The gray is not among the values. Painted before each row, it survives a call that is
    // ignored and disappears after one that applies.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, mark{0.5f, 0.5f, 0.5f, 1};
    c->values = {red, green, blue};
    struct Row {
        const char* what;
        std::function<void()> call;
        int index;
        bool applied;
    };
    // The rows share one changer and build on each other, so their order matters: each starts from
    // the index the previous row left. A refused index changes neither the colour nor the stored
    // index, as the row with 3 shows by staying at 2.
    const std::vector<Row> rows = {
        {"-1 is out of range", [&] { c->ChangeToIndex(-1); }, -1, false},
        {"the count is out of range", [&] { c->ChangeToIndex(3); }, -1, false},
        {"2 applies", [&] { c->ChangeToIndex(2); }, 2, true},
        {"2 again does not", [&] { c->ChangeToIndex(2); }, 2, false},
        {"after a reset 2 applies again",
         [&] {
             c->ResetIndex();
             c->ChangeToIndex(2);
         },
         2, true},
        {"3 leaves the index", [&] { c->ChangeToIndex(3); }, 2, false},
        {"0 applies", [&] { c->ChangeToIndex(0); }, 0, true},
    };
    for (const Row& r : rows) {
        img->SetColor(mark);
        r.call();
        EXPECT_EQ(c->index, r.index) << r.what;
        if (r.applied)
            EXPECT_EQ(img->color(), c->values[static_cast<size_t>(r.index)]) << r.what;
        else
            EXPECT_EQ(img->color(), mark) << r.what;
    }
}

// Each changer kind against its target, at two indices.
TEST_F(ChangerTest, EachChangerAppliesItsValueToItsTargets) {
    auto* go = Child("Panel", canvasGo, {}, {10, 10});
    auto* pos = go->AddComponent<ui::AnchoredPosChanger>();
    pos->values = {{1, 2}, {3, 4}};
    auto* size = go->AddComponent<ui::RectSizeChanger>();
    size->values = {{20, 30}, {40, 50}};
    auto* other = Child("Other", canvasGo, {}, {10, 10});  // the local position moves the anchors
    auto* local = other->AddComponent<ui::PosChanger>();
    local->values = {{1, 1, 1}, {2, 2, 2}};
    auto* scale = other->AddComponent<ui::ScaleChanger>();
    scale->values = {{2, 2, 2}, {3, 3, 3}};
    auto* filter = other->AddComponent<engine::MeshFilter>();
    auto* meshes = other->AddComponent<ui::MeshChanger>();
    meshes->values = {Ref<engine::Mesh>(engine::NewAsset<engine::Mesh>("a")),
                      Ref<engine::Mesh>(engine::NewAsset<engine::Mesh>("b"))};
    auto* label = go->AddComponent<engine::MeshText>();
    auto* asset = go->AddComponent<ui::ORVSpriteAssetChanger>();
    asset->values = {"icons", "flags"};
    // Going from 0 to 1 makes both steps real changes, since a changer ignores the index it
    // already has. The second round also shows that a target takes a new value after the first,
    // not just its initial one.
    for (int i : {0, 1}) {
        for (ui::UIChangerBase* c :
             std::vector<ui::UIChangerBase*>{pos, size, local, scale, asset, meshes})
            c->ChangeToIndex(i);
        const auto s = static_cast<size_t>(i);
        EXPECT_EQ(Rt(go)->anchoredPosition(), pos->values[s]);
        EXPECT_EQ(Rt(go)->rect().size(), size->values[s]);
        EXPECT_EQ(other->transform()->localPosition(), local->values[s]);
        EXPECT_EQ(other->transform()->localScale(), scale->values[s]);
        EXPECT_EQ(label->spriteAsset, asset->values[s]);
        EXPECT_EQ(filter->sharedMesh(), meshes->values[s].get());
    }
}

// Directors on the changer's object and, with ControlChildren, under it; an empty entry
// is no state, and a new timeline stops what the director played.
TEST_F(ChangerTest, TimelinesGoToEveryDirectorUnderTheChanger) {
    auto* go = Child("Cutscene", canvasGo, {}, {10, 10});
    auto* own = go->AddComponent<engine::PlayableDirector>();
    auto* child = Child("Camera", go, {}, {10, 10})->AddComponent<engine::PlayableDirector>();
    auto* c = go->AddComponent<ui::TimelineChanger>();
    // Without this, the search would not go down to the director on the child object.
    c->ControlChildren = true;
    auto* intro = engine::NewAsset<engine::TimelineAsset>("intro");
    auto* outro = engine::NewAsset<engine::TimelineAsset>("outro");
    c->values = {Ref<engine::TimelineAsset>(intro), {}, Ref<engine::TimelineAsset>(outro)};
    c->ChangeToIndex(0);
    EXPECT_EQ(own->playableAsset(), intro);
    EXPECT_EQ(child->playableAsset(), intro);
    // Started so that the later switch has something to stop.
    own->Play();
    ASSERT_EQ(own->state(), engine::PlayState::Playing);
    // Entry 1 is empty, so the call is ignored as if out of range: the index stays 0 and the
    // director keeps its timeline.
    c->ChangeToIndex(1);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(own->playableAsset(), intro);
    // Both directors take the new timeline, and the one that was playing ends up paused instead of
    // running on into the new asset.
    c->ChangeToIndex(2);
    EXPECT_EQ(own->playableAsset(), outro);
    EXPECT_EQ(child->playableAsset(), outro);
    EXPECT_EQ(own->state(), engine::PlayState::Paused);
}

TEST_F(ChangerTest, RectSizeKeepsTheAnchorsOfAStretchedRectangle) {
    auto* parent = Child("Parent", canvasGo, {}, {200, 100});
    auto* go = Child("Bar", parent, {}, {0, 0});
    // With the anchors on opposite corners the rectangle follows its parent, and the size delta is
    // the difference from the parent's size rather than the size itself.
    Rt(go)->SetAnchorMin({0, 0});
    Rt(go)->SetAnchorMax({1, 1});
    Rt(go)->SetSizeDelta({0, 0});
    auto* c = go->AddComponent<ui::RectSizeChanger>();
    c->values = {{150, 40}};
    c->ChangeToIndex(0);
    EXPECT_EQ(Rt(go)->anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(Rt(go)->anchorMax(), (Vector2{1, 1}));
    // The wanted size minus the parent's size: 150 - 200 = -50 and 40 - 100 = -60. Writing 150 and
    // 40 straight into the delta would give a rectangle of 350 by 140.
    EXPECT_EQ(Rt(go)->sizeDelta(), (Vector2{-50, -60}));
    EXPECT_EQ(Rt(go)->rect().size(), (Vector2{150, 40}));
}

TEST_F(ChangerTest, TargetsAreSearchedOnceIncludingInactiveChildrenWithOneWarning) {
    auto* go = Child("Panel", canvasGo, {}, {10, 10});
    auto* hidden = Child("Hidden", go, {}, {10, 10});
    auto* hiddenImg = hidden->AddComponent<engine::Image>();
    // Inactive before the first apply, so the search has to include inactive objects to find this
    // image.
    hidden->SetActive(false);
    auto* c = go->AddComponent<ui::ColorChanger>();
    c->ControlChildren = true;
    c->values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
    c->ChangeToIndex(0);
    EXPECT_EQ(hiddenImg->color(), c->values[0]);
    // Added after the first apply: not seen.
    auto* late = Child("Late", go, {}, {10, 10})->AddComponent<engine::Image>();
    // The targets found by the first apply are used again. The late image therefore keeps its
    // white, and code that adds children at run time cannot expect them to follow an existing
    // changer.
    c->ChangeToIndex(1);
    EXPECT_EQ(hiddenImg->color(), c->values[1]);
    EXPECT_EQ(late->color(), Color::white());

    engine::LogCapture log;
    auto* bare = Child("Bare", canvasGo, {}, {10, 10});
    auto* sprites = bare->AddComponent<ui::ColorChanger>();
    // The graphic type decides which component is searched for, and this object has no sprite
    // renderer.
    sprites->graphicType = ui::ColorChanger::GraphicType::SpriteRender;
    sprites->values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
    sprites->ChangeToIndex(0);
    // A search that found nothing is remembered as well. The second apply neither searches nor
    // warns again, so the log holds exactly one message.
    sprites->ChangeToIndex(1);
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              (std::vector<std::string>{"Bare (ColorChanger) miss component SpriteRenderer"}));
}

TEST_F(ChangerTest, SpritesWithEmptyEntriesTheDefaultSpriteAndExchange) {
    auto* go = Child("Icon", canvasGo, {}, {10, 10});
    auto* img = go->AddComponent<engine::Image>();
    auto* c = go->AddComponent<ui::SpriteChanger>();
    Sprite* a = MakeSprite("a");
    Sprite* b = MakeSprite("b");
    Sprite* fallback = MakeSprite("fallback");
    // The empty middle entry counts towards the size of the list but is not a state that can be
    // chosen.
    c->values = {Ref<Sprite>(a), Ref<Sprite>(), Ref<Sprite>(b)};
    EXPECT_FALSE(c->HasIndexValue(1));
    c->ChangeToIndex(1);  // empty entry: ignored
    EXPECT_EQ(c->index, -1);
    c->ChangeToIndex(2);
    EXPECT_EQ(img->sprite(), b);
    // A static field, so it serves every sprite changer and not just this one.
    ui::SpriteChanger::defaultSprite = Ref<Sprite>(fallback);
    // Index 2 is what the image shows now, so the replacement has to be drawn immediately. Asking
    // for index 2 again would be ignored as unchanged.
    c->ReplaceSprite(2, nullptr);  // the current state: shown at once, the default on images
    EXPECT_EQ(img->sprite(), fallback);
    c->ReplaceSprite(7, a);  // out of range: nothing
    EXPECT_EQ(c->values.size(), 3u);

    c->values = {Ref<Sprite>(a), Ref<Sprite>(b)};
    // Assigning a new list does not touch the stored index. The reset forgets the 2 that belonged
    // to the old list of three.
    c->ResetIndex();
    c->ChangeToIndex(0);
    EXPECT_EQ(img->sprite(), a);
    // Afterwards the list is b, a while the image still shows a. Forgetting the index lets the
    // next call for 0 apply and show b; had 0 been kept as current, that call would be skipped.
    c->ExchangeSprite(0, 1);  // swapped, nothing redrawn, the state forgotten
    EXPECT_EQ(img->sprite(), a);
    EXPECT_EQ(c->index, -1);
    c->ChangeToIndex(0);
    EXPECT_EQ(img->sprite(), b);
    // Index 5 does not exist, so nothing is swapped, and the current state has to survive a call
    // that did nothing.
    c->ExchangeSprite(0, 5);  // out of range: not even the state is forgotten
    EXPECT_EQ(c->index, 0);
}

TEST_F(ChangerTest, SpritesOnNineSliceFillImagesTakeTheirNativeSize) {
    auto* go = Child("Bar", canvasGo, {}, {10, 10});
    auto* plain = go->AddComponent<engine::Image>();
    auto* fill = go->AddComponent<engine::NineSliceFillImage>();
    auto* c = go->AddComponent<ui::SpriteChanger>();
    // Both image kinds sit on the same object. This setting sends the sprite to the fill image,
    // and the plain one must stay without a sprite.
    c->graphicType = ui::SpriteChanger::GraphicType::NineSliceFill;
    c->autoNativeSize = true;
    Sprite* s = MakeSprite("bar");
    c->values = {Ref<Sprite>(s)};
    c->ChangeToIndex(0);
    EXPECT_EQ(fill->sprite(), s);
    EXPECT_EQ(plain->sprite(), nullptr);
    // The rectangle starts at 10 by 10 and takes the 8 by 8 size of the sprite.
    EXPECT_EQ(Rt(go)->rect().size(), (Vector2{8, 8}));
}

TEST_F(ChangerTest, ObjectsAreShownByPositionAndDestroyedOnesSkipped) {
    auto* go = Child("Tabs", canvasGo, {}, {10, 10});
    std::vector<engine::GameObject*> objs;
    for (const char* n : {"A", "B", "C"}) objs.push_back(Child(n, go, {}, {1, 1}));
    auto* c = go->AddComponent<ui::GameObjectChanger>();
    // The entries refer to objects by position: choosing an index activates that object and
    // deactivates the others in the list.
    for (auto* o : objs) c->values.emplace_back(o);
    c->ChangeToIndex(1);
    EXPECT_FALSE(objs[0]->activeSelf());
    EXPECT_TRUE(objs[1]->activeSelf());
    EXPECT_FALSE(objs[2]->activeSelf());
    // The reference in entry 0 turns empty, but the entry keeps its place, so B and C are still 1
    // and 2.
    engine::DestroyImmediate(objs[0]);
    c->ChangeToIndex(0);  // a destroyed entry is empty: ignored
    EXPECT_EQ(c->index, 1);
    c->ChangeToIndex(2);
    // This pass walks over the destroyed entry on its way to B and C, so it must be skipped and
    // not dereferenced.
    EXPECT_FALSE(objs[1]->activeSelf());
    EXPECT_TRUE(objs[2]->activeSelf());
}

TEST_F(ChangerTest, MaterialsGoToRenderersByDefaultAndColoursSharedOrPerRenderer) {
    auto* go = Child("Prop", canvasGo, {}, {10, 10});
    // Sits beside the renderer to show that the default target is the renderer and not the
    // graphic.
    auto* img = go->AddComponent<engine::Image>();
    auto* r1 = go->AddComponent<engine::MeshRenderer>();
    auto* m0 = engine::NewAsset<engine::Material>("Std");
    auto* m1 = engine::NewAsset<engine::Material>("Fade");
    auto* mc = go->AddComponent<ui::MaterialChanger>();
    mc->values = {Ref<engine::Material>(m0), Ref<engine::Material>(m1)};
    mc->ChangeToIndex(1);
    EXPECT_EQ(r1->sharedMaterial(), m1);
    EXPECT_NE(img->material(), m1);

    auto* other = Child("Other", canvasGo, {}, {1, 1});
    auto* r2 = other->AddComponent<engine::MeshRenderer>();
    // Two renderers now share one material, so a write that leaks into it would show on the other
    // object.
    r2->SetSharedMaterial(m1);
    // Left at its defaults, this changer writes "_Color" into the renderer's own copy of the
    // material. The shared asset does not even gain the property.
    auto* own = go->AddComponent<ui::MaterialColorChanger>();
    own->values = {Color{1, 0, 0, 1}};
    own->ChangeToIndex(0);
    EXPECT_EQ(r1->material()->GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(m1->HasProperty("_Color"));  // the other renderer's material is untouched
    auto* shared = other->AddComponent<ui::MaterialColorChanger>();
    // With this set the colour goes into the shared material itself, and so reaches every renderer
    // that uses it.
    shared->shared = true;
    shared->propertyName = "_Tint";
    shared->values = {Color{0, 0, 1, 1}};
    shared->ChangeToIndex(0);
    EXPECT_EQ(r2->sharedMaterial()->GetColor("_Tint"), (Color{0, 0, 1, 1}));
    // The property name has been resolved to an id by the time the first colour is applied.
    EXPECT_NE(shared->_propertyID, 0);

    auto* tex = engine::NewAsset<engine::Texture2D>(4, 4);
    auto* tc = go->AddComponent<ui::TextureChanger>();
    tc->values = {Ref<engine::Texture2D>(tex)};
    // Textures also go to the renderer's own material, here under "_MainTex", and the shared asset
    // stays without one.
    tc->ChangeToIndex(0);
    EXPECT_EQ(r1->material()->GetTexture("_MainTex"), tex);
    EXPECT_EQ(m1->GetTexture("_MainTex"), nullptr);
}

TEST_F(ChangerTest, GroupsForwardTheirIndexWithoutTestsOfTheirOwn) {
    auto* go = Child("Group", canvasGo, {}, {10, 10});
    auto* a = Child("A", go, {}, {1, 1});
    auto* b = Child("B", go, {}, {1, 1});
    auto* ia = a->AddComponent<engine::Image>();
    auto* ib = b->AddComponent<engine::Image>();
    auto* ca = a->AddComponent<ui::ColorChanger>();
    // Three entries against two in the other changer, so index 2 is valid for only one of them.
    ca->values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
    auto* cb = b->AddComponent<ui::ColorChanger>();
    cb->values = {Color{1, 1, 0, 1}, Color{0, 1, 1, 1}};
    auto* group = go->AddComponent<ui::UIChangerGroup>();
    group->changers = {Ref<ui::UIChangerBase>(ca), Ref<ui::UIChangerBase>(cb)};
    group->ChangeToIndex(2);  // out of b's range: only a changes
    // The group stores the index even though one member refused it. The range check belongs to
    // each changer, so members with lists of different length can share a group.
    EXPECT_EQ(group->index, 2);
    EXPECT_EQ(ia->color(), ca->values[2]);
    EXPECT_EQ(ib->color(), Color::white());

    auto* search = Child("Search", canvasGo, {}, {10, 10});
    auto* c1 = Child("C1", search, {}, {1, 1});
    auto* i1 = c1->AddComponent<engine::Image>();
    auto* k1 = c1->AddComponent<ui::ColorChanger>();
    k1->values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
    auto* g2 = search->AddComponent<ui::UIChangerGroup>();
    // The members are collected from the children on the first change instead of being listed by
    // hand.
    g2->findType = ui::UIGroupBase::FindType::FromChildren;
    g2->ChangeToIndex(0);
    EXPECT_EQ(i1->color(), k1->values[0]);
    // Added after the group's first change, when its members had already been collected.
    auto* c2 = Child("C2", search, {}, {1, 1});
    auto* i2 = c2->AddComponent<engine::Image>();
    c2->AddComponent<ui::ColorChanger>()->values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
    g2->ChangeToIndex(1);  // the later changer is not seen
    EXPECT_EQ(i1->color(), k1->values[1]);
    EXPECT_EQ(i2->color(), Color::white());
}

// Gray groups: black and white, the clamped brightness, markers only, inactive members.
struct GrayGroupTest : ClientUiTest {};

TEST_F(GrayGroupTest, GrayGroupsReachMarkedMembersOnlyAndKeepNoState) {
    auto* panel = Child("Panel", canvasGo, {}, {100, 100});
    // Only the marked types, GrayImage and GrayText, are members. The plain image next to them is
    // there to be left alone.
    auto* gi = Child("GI", panel, {}, {1, 1})->AddComponent<ui::GrayImage>();
    auto* hidden = Child("Hidden", panel, {}, {1, 1});
    auto* gt = hidden->AddComponent<ui::GrayText>();
    // Inactive before the group is first used, and still expected to take each colour below.
    hidden->SetActive(false);
    auto* plain = Child("Plain", panel, {}, {1, 1})->AddComponent<engine::Image>();
    auto* group = panel->AddComponent<ui::UIGrayGroup>();
    group->findType = ui::UIGroupBase::FindType::FromChildren;
    const Color black{0, 0, 0, 1}, white = Color::white();
    // The lowest brightness the group will set. Asking for 0 gives this dark gray, whereas
    // SetGray(true) goes to full black.
    const float k = 7.0f / 255.0f;
    struct Row {
        std::function<void()> call;
        Color expect;
    };
    // The rows run in order on one group. Brightness is held between the lower limit and 1, so 2
    // gives plain white. The last row follows a brightness of 0.5 and still returns to white,
    // because no earlier level is stored.
    const std::vector<Row> rows = {
        {[&] { group->SetGray(true); }, black},
        {[&] { group->SetGray(false); }, white},
        {[&] { group->SetBrightness(0); }, Color{k, k, k, 1}},
        {[&] { group->SetBrightness(2); }, white},
        {[&] { group->SetBrightness(0.5f); }, Color{0.5f, 0.5f, 0.5f, 1}},
        {[&] { group->SetGray(false); }, white},  // not back to 0.5
    };
    for (const Row& r : rows) {
        // The odd starting colour has an alpha of 0.2. Each call has to replace it completely,
        // alpha included; scaling the member's present colour would give another result.
        gi->SetColor(Color{0.3f, 0.3f, 0.3f, 0.2f});
        r.call();
        EXPECT_EQ(gi->color(), r.expect);
        EXPECT_EQ(gt->color(), r.expect);
    }
    EXPECT_EQ(plain->color(), white);
    // The last row left the group white, the colour the plain image had anyway, so that check
    // alone proves little. Gray on white or black cannot be confused with a change made by the
    // group.
    plain->SetColor(Color{0.3f, 0.3f, 0.3f, 1});
    group->SetGray(true);
    EXPECT_EQ(plain->color(), (Color{0.3f, 0.3f, 0.3f, 1}));
}

TEST_F(GrayGroupTest, GraphicGroupsReachEveryGraphicAndSkipEmptyEntries) {
    auto* panel = Child("Panel", canvasGo, {}, {100, 100});
    auto* img = Child("Img", panel, {}, {1, 1})->AddComponent<engine::Image>();
    auto* label = Child("Label", panel, {}, {1, 1})->AddComponent<engine::MeshText>();
    auto* text = Child("Text", panel, {}, {1, 1})->AddComponent<engine::Text>();
    // Unlike the gray group this one needs no marked types: image, mesh text and text are all
    // reached as graphics.
    auto* search = panel->AddComponent<ui::UIGraphicGroup>();
    search->findType = ui::UIGroupBase::FindType::FromChildren;
    search->SetGray(true);
    for (engine::Graphic* g : std::vector<engine::Graphic*>{img, label, text})
        EXPECT_EQ(g->color(), (Color{0, 0, 0, 1}));

    // No search is set here, so the group works from its own list of graphics.
    auto* listed = Child("Listed", canvasGo, {}, {1, 1})->AddComponent<ui::UIGraphicGroup>();
    auto* gone = Child("Gone", panel, {}, {1, 1})->AddComponent<engine::Image>();
    // Holds a live graphic, an entry that was always empty and one that is destroyed before the
    // call. The last two must be skipped without an error.
    listed->graphics = {Ref<engine::Graphic>(img), Ref<engine::Graphic>(),
                        Ref<engine::Graphic>(gone)};
    engine::DestroyImmediate(gone->gameObject());
    listed->SetBrightness(0.25f);
    EXPECT_EQ(img->color(), (Color{0.25f, 0.25f, 0.25f, 1}));
    // Not in the list, so it keeps the black that the searching group gave it earlier.
    EXPECT_EQ(text->color(), (Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace corva::testing
