// Effect LOD groups by quality mask, the markers' index-safe getters, and the preview tool
// driven through its on-screen buttons.

#include <gtest/gtest.h>

#include "client/combat/skill_markers.h"
#include "combat_fixture.h"
#include "engine/imgui/gui.h"

namespace corva {
namespace {

using testing::CombatTest;

// Low shares no bit with masks 3 and 1 but does with 4, and -1 has every bit set. The shared
// object sits in both entries, so whatever the High entry decided is overwritten when Low is
// handled after it.
TEST_F(CombatTest, LodEntriesShowWhenTheMaskSharesABitAndTheLastEntryWins) {
    struct Case {
        int mask;
        bool low;     // entry {Low}
        bool shared;  // in entries {High} then {Low}: the later one decides
    };
    const Case cases[] = {{-1, true, true}, {3, false, false}, {1, false, false}, {4, true, true}};
    for (const Case& c : cases) {
        skills->skillEffctCullingMask = c.mask;
        engine::GameObject* fx = engine::GameObject::Create("fx");
        // The object stays inactive while the group is added and filled, so the activation further
        // down finds both entries and the new mask in place.
        fx->SetActive(false);
        engine::GameObject* low = engine::GameObject::Create("low");
        engine::GameObject* shared = engine::GameObject::Create("shared");
        auto* group = fx->AddComponent<SkillEffectLODGroup>();
        SkillEffectLOD high;
        high.cullingMask = static_cast<int>(LODType::High);
        high.list = {shared};
        SkillEffectLOD lowOnly;
        lowOnly.cullingMask = static_cast<int>(LODType::Low);
        // The null stands for a slot left empty, which the group has to pass over while it still
        // handles the objects beside it.
        lowOnly.list = {low, shared, nullptr};
        group->list = {high, lowOnly};
        fx->SetActive(true);  // as when the pool hands it out again
        EXPECT_EQ(low->activeSelf(), c.low) << "mask " << c.mask;
        EXPECT_EQ(shared->activeSelf(), c.shared) << "mask " << c.mask;
    }
    // The default mask shows everything.
    SkillEffectLOD e;
    EXPECT_EQ(e.cullingMask, 3);
}

// Two role points make 0 and 1 the valid indices, so -1 and 2 probe just outside both ends. An
// index out of range gives null, not an exception, and callers must check for it.
TEST_F(CombatTest, MarkersGiveNothingOutsideTheirLists) {
    auto* stage = engine::GameObject::Create("stage")->AddComponent<TurnBattleSkillParam>();
    stage->caster = Unit("caster", {});
    stage->rolePoints = {Unit("p0", {}), Unit("p1", {})};
    stage->cvCameras = {engine::GameObject::Create("cam")->AddComponent<VirtualCamera>()};
    EXPECT_EQ(stage->GetCaster()->gameObject()->name(), "caster");
    EXPECT_EQ(stage->GetRolePoint(1)->gameObject()->name(), "p1");
    EXPECT_EQ(stage->GetRolePoint(-1), nullptr);
    EXPECT_EQ(stage->GetRolePoint(2), nullptr);
    EXPECT_NE(stage->GetVantorVirtualCamera(0), nullptr);
    EXPECT_EQ(stage->GetVantorVirtualCamera(1), nullptr);
}

TEST_F(CombatTest, ThePreviewToolCastsFromItsButtons) {
    engine::GameObject* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::GameObject* heroPrefab = engine::GameObject::Create("heroT");
    engine::GameObject* soldierPrefab = engine::GameObject::Create("soldierT");
    SkillPreviewManager* tool = SkillPreviewManager::GetInstance();
    EXPECT_EQ(SkillPreviewManager::GetInstance(), tool);
    EXPECT_EQ(tool->gameObject()->name(), "SkillPreviewManager");
    tool->StartSkillPreview(heroPrefab, soldierPrefab, 2, *skills->GetSkillConfig(2));
    EXPECT_TRUE(tool->isSkillPreview);
    ASSERT_NE(engine::GameObject::Find("defender_1"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("defender_1")->transform()->position(),
              (engine::Vector3{5, 0, 5}));
    EXPECT_EQ(engine::GameObject::Find("hero")->transform()->position(),
              (engine::Vector3{0, 0, 3}));
    EXPECT_EQ(camera->transform()->position(), (engine::Vector3{-3.15f, 2, 0}));
    // Controls exist only once a frame has drawn them, and a click is taken up by the next frame,
    // so frames run both before and after each click.
    Frames(1);
    // Pause toggle, then the three casts under the skill's id.
    ASSERT_TRUE(engine::Gui::ClickControl("切换暂停"));
    Frames(1);
    EXPECT_TRUE(skills->isPause);
    ASSERT_TRUE(engine::Gui::ClickControl("切换暂停"));
    Frames(1);
    EXPECT_FALSE(skills->isPause);
    EXPECT_EQ(engine::Gui::Find("停止当前技能"), nullptr) << "no cast held yet";
    engine::Gui::Click({150, 80});  // the pre-cast button
    Frames(1);
    EXPECT_EQ(tool->timeline, "1");
    EXPECT_EQ(skills->timeLineCount(), 1u);
    // The stop button is drawn only while a cast is held, so one more frame runs with the id set
    // before the button is looked for.
    Frames(1);
    ASSERT_TRUE(engine::Gui::ClickControl("停止当前技能"));
    Frames(1);
    EXPECT_TRUE(tool->timeline.empty());
    // A stop first marks the timeline and a later step removes it, so either state counts as
    // stopped here.
    SkillTimeLine* stopped = skills->FindTimeLine("1");
    EXPECT_TRUE(!stopped || stopped->isStop);
    // Effect preview: one button casting on the defenders.
    tool->StartEffectPreview(heroPrefab, 1, *skills->GetEffectConfig(10));
    Frames(2);
    EXPECT_EQ(engine::GameObject::Find("attacker"), nullptr);
    ASSERT_TRUE(engine::Gui::ClickControl("10"));
    Frames(1);
    // Skill and effect casts draw ids from one counter, so this effect follows the pre-cast's "1".
    EXPECT_EQ(tool->timeline, "2");
}

}  // namespace
}  // namespace corva
