/*
 * Runs a draw pass over the registered drawers and gives at most one click to the buttons they lay
 * out. The click comes from Click() or else from the mouse, is offered in drawing order and is
 * gone after the pass. The records are published at the end, so Find and ClickControl called from
 * a drawer still see the previous pass. The developer controls' pass follows in the same call.
 */
#include "engine/imgui/gui.h"

#include "engine/imgui/dev_gui.h"

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"

namespace engine {

bool Gui::Button(Rect rect, std::string_view text) {
    drawing_.push_back({Kind::Button, rect, std::string(text)});
    if (!click_ || clickTaken_ || !rect.Contains(*click_)) return false;
    // Marks the click as used, so a button drawn later over the same spot stays unclicked.
    clickTaken_ = true;
    return true;
}

void Gui::Label(Rect rect, std::string_view text) {
    drawing_.push_back({Kind::Label, rect, std::string(text)});
}

void Gui::AddDrawer(const Component* owner, Drawer drawer) {
    RemoveDrawer(owner);
    drawers_.push_back({Ref<Component>(const_cast<Component*>(owner)), std::move(drawer)});
}

void Gui::RemoveDrawer(const Component* owner) {
    std::erase_if(drawers_, [owner](const Entry& e) { return e.owner.get() == owner; });
}

void Gui::Draw() {
    click_ = queued_;
    queued_.reset();
    if (!click_ && Input::GetMouseButtonDown(0)) {
        Vector2 m = Input::mousePosition();
        click_ = Vector2{m.x, static_cast<float>(Screen::height) - m.y};
    }
    clickTaken_ = false;
    drawing_.clear();
    std::erase_if(drawers_, [](const Entry& e) { return !e.owner; });
    // A drawer may add or remove drawers; this pass runs the ones it started with.
    std::vector<Entry> pass = drawers_;
    for (const Entry& e : pass) {
        Component* c = e.owner.get();
        if (c && c->isActiveAndEnabled() && e.drawer) e.drawer();
    }
    lastDrawn_.swap(drawing_);
    click_.reset();
    // This pass reads the mouse itself, so one press can hit a button here and a control there; a
    // queued click stays with the class it was queued on.
    DevGui::Draw();
}

void Gui::Click(Vector2 point) {
    queued_ = point;
}

const Gui::Control* Gui::Find(std::string_view text) {
    for (const Control& c : lastDrawn_)
        if (c.text == text) return &c;
    return nullptr;
}

bool Gui::ClickControl(std::string_view text) {
    const Control* c = Find(text);
    if (!c) return false;
    Click(Vector2{c->rect.x + c->rect.width / 2, c->rect.y + c->rect.height / 2});
    return true;
}

void Gui::RegisterFrameSystem() {
    // Reset leaves this flag set because the system stays registered; adding it twice would run
    // two passes a frame.
    static bool done = false;
    if (done) return;
    done = true;
    Player::AddSystem(Player::Phase::AfterLateUpdate, [] { Draw(); });
}

void Gui::Reset() {
    drawers_.clear();
    drawing_.clear();
    lastDrawn_.clear();
    click_.reset();
    queued_.reset();
    clickTaken_ = false;
    DevGui::Reset();
}

}  // namespace engine
