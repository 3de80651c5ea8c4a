#pragma once
// A list view under the canvas: the view, a viewport of the same size, the content, and a
// cell template (with a child, the part the animations move), with the list types registered.

#include <string>
#include <vector>

#include "client/ui/list_types.h"
#include "client/ui/table_view.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/anim/anim_types.h"

namespace corva::testing {

class ListTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        ui::RegisterListTypes();
        engine::RegisterAnimTypes();  // the legacy clip player of the clip intro
        ui::TableView::disableAllAnimatoin = false;
    }
    void TearDown() override {
        ui::TableView::disableAllAnimatoin = false;
        ClientUiTest::TearDown();
    }

    engine::GameObject* MakeTemplate(engine::Vector2 size) {
        engine::GameObject* cell = engine::GameObject::CreateUI("Cell");
        Rt(cell)->SetSizeDelta(size);
        cell->AddComponent<ui::TableViewCell>();
        engine::GameObject* body = engine::GameObject::CreateUI("Body");
        body->transform()->SetParent(cell->transform(), false);
        return cell;
    }

    // A started view (its content set up) with a template, not yet reloaded.
    ui::TableView* MakeView(bool horizontal, engine::Vector2 view, engine::Vector2 cell,
                            int count) {
        engine::GameObject* go = Child("List", canvasGo, {}, view);
        auto* viewportGo = Child("Viewport", go, {}, view);
        auto* contentGo = Child("Content", viewportGo, {}, view);
        auto* t = go->AddComponent<ui::TableView>();
        t->content = engine::Ref<engine::RectTransform>(Rt(contentGo));
        t->viewport = engine::Ref<engine::RectTransform>(Rt(viewportGo));
        t->horizontal = horizontal;
        t->vertical = !horizontal;
        t->movementType = engine::ScrollRect::MovementType::Unrestricted;
        t->inertia = false;
        t->numOfCell = count;
        Frames(1);  // Start
        t->SetCellTemp(MakeTemplate(cell));
        return t;
    }

    static std::vector<int> Indices(const ui::TableView& t) {
        std::vector<int> out;
        for (const auto& c : t.mCellsUsed) out.push_back(c->index);
        return out;
    }
    static std::vector<engine::Vector2> Positions(const ui::TableView& t) {
        std::vector<engine::Vector2> out;
        for (const auto& c : t.mCellsUsed) out.push_back(c->rect()->anchoredPosition());
        return out;
    }
    // Moves the content and lets the scroll view report it from its late step.
    void ScrollTo(ui::TableView* t, engine::Vector2 p) {
        t->content->SetAnchoredPosition(p);
        Frames(1);
    }
};

}  // namespace corva::testing
