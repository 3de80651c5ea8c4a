/*
 * Connects engine toggles to a look and to index callbacks. A ToggleEx listens to its engine
 * toggle; on a switch it updates sprites, objects and changers first and reports its index last.
 * ToggleGroupEx::Init or AddItem gives a tab relays, so its report comes back to the group, which
 * passes it to its own callbacks while enableCallback is set. ToggleTextEx listens in the same way
 * but recolours texts. Switches go unnoticed until Awake has added the listener.
 */
#include "client/ui/toggles.h"

#include <charconv>

#include "client/scripting/game_helper.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"

namespace corva::ui {

namespace {

bool IsSpace(char c) {
    // The range '\t' to '\r' covers codes 9 to 13: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A decimal integer with an optional sign and white space around it.
bool ParseIndex(std::string_view s, int& out) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    // std::from_chars takes a leading '-' but no '+', so one '+' is stripped here; a second one,
    // as in "++5", is refused on the next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, so "3a" fails, and a number too large for int fails through
    // ec. On failure out keeps its old value.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace

// Copies the look and the sound but not the callbacks, the cached index, the toggle or the
// listener id, which belong to one live tab.
ToggleEx::ToggleEx(const ToggleEx& o)
    : Component(),
      clickSound(o.clickSound),
      children(o.children),
      childrenObj(o.childrenObj),
      changers(o.changers) {}

engine::Toggle* ToggleEx::_Toggle() {
    if (!toggle_)
        toggle_ = engine::Ref<engine::Toggle>(gameObject()->GetComponent<engine::Toggle>());
    return toggle_.get();
}

int ToggleEx::index() {
    if (_index == -1) {
        int parsed = 0;
        // An object named " 12 " gives 12; one named "Tab 2" falls back to the sibling index.
        _index = ParseIndex(gameObject()->name(), parsed) ? parsed : transform()->GetSiblingIndex();
    }
    return _index;
}

void ToggleEx::Init(IndexCallback handler, IndexCallback disableHandler,
                    ClickCallback clickHandler) {
    callBack = std::move(handler);
    disAbleCallBack = std::move(disableHandler);
    clickCallBack = std::move(clickHandler);
}

void ToggleEx::Awake() {
    engine::Toggle* t = _Toggle();
    if (!t) return;
    listener_ = t->onValueChanged.AddListener([this](bool on) { OnStateChanged(on); });
    // The listener hears later switches, so the present state is applied once by hand. Callbacks
    // set before Awake are run by this call too.
    OnStateChanged(t->isOn());
}

void ToggleEx::OnDestroy() {
    // The listener captures this, so it must not stay registered after the component is gone.
    if (toggle_ && listener_) toggle_->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

// The member pointer picks which of the three stored indices is sent, so one loop serves the on,
// off and press looks.
void ToggleEx::SwitchChangers(int ToggleChanger::*which) {
    for (auto& c : changers)
        if (c.changer) c.changer->ChangeToIndex(c.*which);
}

void ToggleEx::OnStateChanged(bool on) {
    for (auto& c : children)
        if (c.image) c.image->SetSprite(on ? c.highlightedSprite.get() : c.disabledSprite.get());
    for (auto& o : childrenObj) {
        if (o.disabledGo) o.disabledGo->SetActive(!on);
        if (o.highlightedGo) o.highlightedGo->SetActive(on);
    }
    SwitchChangers(on ? &ToggleChanger::highlightedIndex : &ToggleChanger::disabledIndex);
    // A callback may destroy this tab; the copies keep the calls sound.
    if (on) {
        if (auto cb = callBack) cb(index());
        if (auto cb = changeCallback) cb();
    } else if (auto cb = disAbleCallBack) {
        cb(index());
    }
}

void ToggleEx::OnPointerDown(engine::PointerEventData&) {
    if (engine::Toggle* t = _Toggle(); t && !t->isOn()) SwitchChangers(&ToggleChanger::pressIndex);
}

void ToggleEx::OnPointerUp(engine::PointerEventData&) {
    // A tab that is still off drops its press look; one that has gone on keeps the highlighted
    // look.
    if (engine::Toggle* t = _Toggle(); t && !t->isOn())
        SwitchChangers(&ToggleChanger::disabledIndex);
}

void ToggleEx::OnPointerClick(engine::PointerEventData&) {
    // Sound and callback do not depend on the toggle being interactable; the callback's second
    // argument tells it.
    GameHelper::PlayAudio2D(clickSound);
    engine::Toggle* t = _Toggle();
    if (auto cb = clickCallBack) cb(index(), t && t->IsInteractable());
}

// ---- the group ----

ToggleEx::IndexCallback ToggleGroupEx::Relay(bool on) {
    // The relay holds a Ref instead of a bare pointer and tests it at each call, so a tab can
    // outlast the group.
    engine::Ref<ToggleGroupEx> self(this);
    return [self, on](int index) {
        if (ToggleGroupEx* g = self.get())
            on ? g->OnSelecteChanged(index) : g->OnUnSelecteChanged(index);
    };
}

void ToggleGroupEx::Init(ToggleEx::IndexCallback handler, ToggleEx::IndexCallback disableHandler,
                         ToggleEx::ClickCallback clickHandler) {
    callBack = std::move(handler);
    disAbleCallBack = std::move(disableHandler);
    ListItem.clear();
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        ToggleEx* tab = t->GetChild(i)->gameObject()->GetComponent<ToggleEx>();
        if (!tab) continue;
        tab->Init(Relay(true), Relay(false), clickHandler);
        ListItem.emplace_back(tab);
        if (!clickSound.empty()) tab->clickSound = clickSound;
    }
    // Runs over a copy, because a callback raised by SetIsOn may change ListItem and would
    // invalidate the iteration.
    for (auto& tab : std::vector<engine::Ref<ToggleEx>>(ListItem))
        if (tab && tab->_Toggle()) tab->_Toggle()->SetIsOn(false);
}

void ToggleGroupEx::AddItem(engine::GameObject* go) {
    if (!go || !go->alive()) return;
    ToggleEx* tab = go->GetOrAddComponent<ToggleEx>();
    // Switched off before Init installs the relays, so this step is not reported to the group.
    if (engine::Toggle* t = tab->_Toggle()) t->SetIsOn(false);
    tab->Init(Relay(true), Relay(false), nullptr);
    ListItem.emplace_back(tab);
}

// The index is a position in ListItem, not the tab's own index(): with tabs named "1", "2" and
// "3", GetToggle(1) returns the one that reports 2.
ToggleEx* ToggleGroupEx::GetToggle(int index) const {
    if (index < 0 || index >= static_cast<int>(ListItem.size())) return nullptr;
    return ListItem[static_cast<size_t>(index)].get();
}

void ToggleGroupEx::OnSelecteChanged(int index) {
    if (!enableCallback) return;
    if (auto cb = callBack) cb(index);
}

void ToggleGroupEx::OnUnSelecteChanged(int index) {
    if (!enableCallback) return;
    if (auto cb = disAbleCallBack) cb(index);
}

void ToggleGroupEx::TurnOnToggle(int index) {
    if (index < 0 || index >= static_cast<int>(ListItem.size())) {
        SetAllTogglesOff(true);
        return;
    }
    const auto tabs = ListItem;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] && tabs[i]->_Toggle())
            tabs[i]->_Toggle()->SetIsOn(static_cast<int>(i) == index);
}

// Mutes the group's two callbacks during the switch. The tabs still change their look, since that
// happens in ToggleEx.
void ToggleGroupEx::TurnOnToggleNoCallback(int index) {
    enableCallback = false;
    TurnOnToggle(index);
    enableCallback = true;
}

void ToggleGroupEx::SetAllTogglesEnable(bool able) {
    for (auto& tab : ListItem)
        if (tab && tab->_Toggle()) tab->_Toggle()->SetInteractable(able);
}

void ToggleGroupEx::SetAllTogglesEnable(int bits) {
    // With bits = 5 (binary 101), tabs 0 and 2 become interactable and tab 1 does not; tab 32
    // follows bit 0 again.
    const auto mask = static_cast<uint32_t>(bits);
    for (size_t i = 0; i < ListItem.size(); ++i)
        if (ListItem[i] && ListItem[i]->_Toggle())
            ListItem[i]->_Toggle()->SetInteractable(((mask >> (i % 32)) & 1u) != 0);
}

void ToggleGroupEx::OnDestroy() {
    // Relays that still reach the group after this find empty callbacks and do nothing.
    callBack = nullptr;
    disAbleCallBack = nullptr;
    engine::ToggleGroup::OnDestroy();
}

// ---- texts ----

void ToggleTextEx::Awake() {
    toggle_ = engine::Ref<engine::Toggle>(gameObject()->GetComponent<engine::Toggle>());
    if (!toggle_) return;
    listener_ = toggle_->onValueChanged.AddListener([this](bool on) {
        for (auto& c : children)
            if (c.text) c.text->SetColor(on ? c.highlightedColor : c.disabledColor);
        if (!on || !callBack) return;
        int n = 0;
        // Parsed at each switch and not cached, so a renamed object reports its new number. There
        // is no sibling fallback here.
        if (!ParseIndex(gameObject()->name(), n)) {
            engine::Log::Warning("ToggleTextEx: the object name '" + gameObject()->name() +
                                 "' is not a number, so no index is reported");
            return;
        }
        if (auto cb = callBack) cb(n);
    });
}

void ToggleTextEx::OnDestroy() {
    if (toggle_ && listener_) toggle_->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

}  // namespace corva::ui
