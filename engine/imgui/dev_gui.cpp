/*
 * Runs the developer controls' draw pass: it picks one click, takes over the input scripted since
 * the last pass, calls the drawers, then publishes what they drew. Each control call records
 * itself first and then looks up its scripted value by id or competes for the click. Scripted
 * text, slider and scroll values live in pairs of maps, one being filled for the next pass and one
 * being read by the current one. Results are handed back once, so the drawer has to store them and
 * pass them in again.
 */
#include "engine/imgui/dev_gui.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"

namespace engine {

DevGui::Control& DevGui::Record(Kind kind, Rect rect, std::string_view text, const Style& style,
                                std::string_view id) {
    // The reference points into a growing vector and is good only until the next Record call.
    Control& c = drawing_.emplace_back();
    c.kind = kind;
    c.rect = rect;
    c.text = std::string(text);
    c.style = style;
    // Without an id the text serves as one, so a field whose text changes also changes its id;
    // give editable fields a fixed id.
    c.id = std::string(id.empty() ? text : id);
    c.depth = depth_;
    return c;
}

bool DevGui::Clicked(Rect rect) {
    // The first control to ask takes the click, so where two overlap the one drawn earlier wins.
    if (!click_ || clickTaken_ || !rect.Contains(*click_)) return false;
    clickTaken_ = true;
    return true;
}

bool DevGui::Button(Rect rect, std::string_view text, const Style& style) {
    Record(Kind::Button, rect, text, style, {});
    return Clicked(rect);
}

bool DevGui::RepeatButton(Rect rect, std::string_view text, const Style& style) {
    const Control& c = Record(Kind::RepeatButton, rect, text, style, {});
    if (held_.contains(c.id)) return true;
    // With the mouse up, only a queued click can count, and for one pass. With it down, the
    // pointer is tested directly and the click is left untaken.
    if (!Input::GetMouseButton(0)) return Clicked(rect);
    const Vector2 m = Input::mousePosition();
    return rect.Contains(Vector2{m.x, static_cast<float>(Screen::height) - m.y});
}

bool DevGui::Toggle(Rect rect, bool value, std::string_view text, const Style& style) {
    Control& c = Record(Kind::Toggle, rect, text, style, {});
    // The flip comes before the value is recorded, so the record shows the state after the click.
    if (Clicked(rect)) value = !value;
    c.value = value ? 1.0f : 0.0f;
    return value;
}

void DevGui::Label(Rect rect, std::string_view text, const Style& style) {
    Record(Kind::Label, rect, text, style, {});
}

void DevGui::Box(Rect rect, std::string_view text, const Style& style) {
    Record(Kind::Box, rect, text, style, {});
}

std::string DevGui::TextField(Rect rect, std::string_view text, std::string_view id,
                              const Style& style) {
    Control& c = Record(Kind::TextField, rect, text, style, id);
    // Typed text replaces the caller's for this pass only; a caller that drops the return value
    // shows its old text in the next pass.
    if (auto it = typed_.find(c.id); it != typed_.end()) c.text = it->second;
    return c.text;
}

std::string DevGui::TextArea(Rect rect, std::string_view text, std::string_view id,
                             const Style& style) {
    Control& c = Record(Kind::TextArea, rect, text, style, id);
    if (auto it = typed_.find(c.id); it != typed_.end()) c.text = it->second;
    return c.text;
}

float DevGui::HorizontalSlider(Rect rect, float value, float min, float max, std::string_view id) {
    Control& c = Record(Kind::Slider, rect, {}, {}, id);
    if (auto it = slid_.find(c.id); it != slid_.end()) value = it->second;
    // The bounds are put in order first because std::clamp is undefined when low exceeds high.
    // With min 10 and max 0, a value of 12 becomes 10.
    value = std::clamp(value, std::min(min, max), std::max(min, max));
    c.value = value;
    return value;
}

Vector2 DevGui::BeginScrollView(Rect rect, Vector2 position, std::string_view id) {
    Control& c = Record(Kind::ScrollView, rect, {}, {}, id);
    if (auto it = scrolled_.find(c.id); it != scrolled_.end()) position = it->second;
    c.scroll = position;
    // Raised after recording, so the view carries the outer depth and its content one more.
    ++depth_;
    return position;
}

void DevGui::EndScrollView() {
    if (depth_ > 0) --depth_;
}

void DevGui::DrawTexture(Rect rect, std::string_view name) {
    Record(Kind::Texture, rect, name, {}, {});
}

void DevGui::AddDrawer(const Component* owner, Drawer drawer) {
    // Registering again replaces the old drawer and moves the owner to the end of the drawing
    // order.
    RemoveDrawer(owner);
    drawers_.push_back({Ref<Component>(const_cast<Component*>(owner)), std::move(drawer)});
}

void DevGui::RemoveDrawer(const Component* owner) {
    std::erase_if(drawers_, [owner](const Entry& e) { return e.owner.get() == owner; });
}

void DevGui::Draw() {
    click_ = queued_;
    queued_.reset();
    // A queued click takes precedence; the frame's real mouse press is then ignored.
    if (!click_ && Input::GetMouseButtonDown(0)) {
        Vector2 m = Input::mousePosition();
        // The mouse's y counts from the bottom: at a height of 1080, y 1000 becomes 80 from the
        // top.
        click_ = Vector2{m.x, static_cast<float>(Screen::height) - m.y};
    }
    clickTaken_ = false;
    // The filled map becomes the one read, and the other is emptied for new input. A Type call
    // made by a drawer therefore waits for the next pass. Slider and scroll values work alike.
    typed_.swap(typing_);
    typing_.clear();
    slid_.swap(sliding_);
    sliding_.clear();
    scrolled_.swap(scrolling_);
    scrolling_.clear();
    drawing_.clear();
    depth_ = 0;
    skin_.clear();
    std::erase_if(drawers_, [](const Entry& e) { return !e.owner; });
    // A drawer may add or remove drawers; this pass runs the ones it started with.
    std::vector<Entry> pass = drawers_;
    for (const Entry& e : pass) {
        // Looked up again for each entry, since an earlier drawer in this pass may have destroyed
        // or disabled this owner.
        Component* c = e.owner.get();
        if (c && c->isActiveAndEnabled() && e.drawer) e.drawer();
        // A drawer that left a scroll view open must not deepen the next drawer's controls.
        depth_ = 0;
    }
    // Until this swap, Find and drawn() still give the previous pass, also inside a drawer.
    lastDrawn_.swap(drawing_);
    click_.reset();
    typed_.clear();
    slid_.clear();
    scrolled_.clear();
    ++passCount_;
}

void DevGui::Click(Vector2 point) {
    queued_ = point;
}

void DevGui::Type(std::string_view id, std::string_view text) {
    typing_.insert_or_assign(std::string(id), std::string(text));
}

void DevGui::Slide(std::string_view id, float value) {
    sliding_.insert_or_assign(std::string(id), value);
}

void DevGui::Scroll(std::string_view id, Vector2 position) {
    scrolling_.insert_or_assign(std::string(id), position);
}

void DevGui::Hold(std::string_view id, bool held) {
    if (held)
        held_.emplace(id);
    else if (auto it = held_.find(id); it != held_.end())
        held_.erase(it);
}

const DevGui::Control* DevGui::Find(std::string_view text) {
    // The first match in drawing order is returned; the pointer goes stale when the next pass
    // replaces the records.
    for (const Control& c : lastDrawn_)
        if (c.text == text) return &c;
    return nullptr;
}

const DevGui::Control* DevGui::FindId(std::string_view id) {
    for (const Control& c : lastDrawn_)
        if (c.id == id) return &c;
    return nullptr;
}

bool DevGui::ClickControl(std::string_view text) {
    const Control* c = Find(text);
    if (!c) return false;
    // True means the click was queued, not that the control got it: by the next pass it may have
    // moved or lie under one drawn earlier. A rect at x 100 with width 40 is clicked at x 120.
    Click(Vector2{c->rect.x + c->rect.width / 2, c->rect.y + c->rect.height / 2});
    return true;
}

void DevGui::Reset() {
    drawers_.clear();
    drawing_.clear();
    lastDrawn_.clear();
    click_.reset();
    queued_.reset();
    clickTaken_ = false;
    typed_.clear();
    typing_.clear();
    slid_.clear();
    sliding_.clear();
    scrolled_.clear();
    scrolling_.clear();
    held_.clear();
    skin_.clear();
    depth_ = 0;
    passCount_ = 0;
}

}  // namespace engine
