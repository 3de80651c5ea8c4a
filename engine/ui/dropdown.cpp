/*
 * Keeps a chosen index into the options, mirrors it in the caption, and builds a temporary list of
 * toggles to pick from. Show copies the template, finds the item inside the copy and clones it
 * once per option; turning a clone on sets the value and closes the list. The list reference
 * doubles as the open state, so Show does nothing while it is set and Hide does nothing without
 * it. Value changes go through Set, apart from ClearOptions, which resets the index without an
 * event.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"

namespace engine {

void MeshTextDropdown::Set(int v, bool notify) {
    const int n = static_cast<int>(options.size());
    // With three options 7 becomes 2 and -1 becomes 0; the empty case is separate because clamp
    // needs a lower bound no greater than the upper.
    v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    if (v == value_) return;
    // Stored before the caption and the event, so listeners that read value() get the new one.
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void MeshTextDropdown::SetValue(int v) {
    Set(v, true);
}
void MeshTextDropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

void MeshTextDropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, {}});
    // The index may stay the same while the text behind it changes, for example when the first
    // options arrive at index 0.
    RefreshShownValue();
}

void MeshTextDropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void MeshTextDropdown::RefreshShownValue() {
    auto* caption = captionText.get();
    if (!caption) return;
    // The options are public and can shrink without the index following; an index past the end
    // shows an empty caption.
    const bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
    caption->SetText(has ? options[value_].text : std::string());
}

GameObject* MeshTextDropdown::CreateDropdownList(GameObject* templateObject) {
    return GameObject::Instantiate(templateObject, transform(), false);
}

void MeshTextDropdown::DestroyDropdownList(GameObject* list) {
    Destroy(list);
}

Toggle* MeshTextDropdown::CreateItem(Toggle* itemTemplate) {
    GameObject* copy = GameObject::Instantiate(itemTemplate->gameObject(),
                                               itemTemplate->transform()->parent(), false);
    return copy->GetComponent<Toggle>();
}

// Items inside the list need no work here, because they go when Hide destroys the list.
void MeshTextDropdown::DestroyItem(Toggle*) {}

void MeshTextDropdown::Show() {
    if (!IsActive() || !IsInteractable() || list_) return;
    RectTransform* tmpl = m_Template.get();
    if (!tmpl) {
        Log::Error("The dropdown template is not assigned.");
        return;
    }
    GameObject* templateObject = tmpl->gameObject();
    // The item is the template's toggle that holds the item label.
    MeshText* label = itemText.get();
    Toggle* itemTemplate = nullptr;
    for (Transform* t = label ? label->transform() : nullptr; t && !itemTemplate; t = t->parent())
        itemTemplate = t->gameObject()->GetComponent<Toggle>();
    if (!itemTemplate) itemTemplate = templateObject->GetComponentInChildren<Toggle>(true);
    if (!itemTemplate) {
        Log::Error("The dropdown template has no item with a Toggle.");
        return;
    }
    // Find the item's path below the template so the copy's item can be found.
    std::vector<int> path;
    // Inserting at the front turns the climb into a top-down path: an item that is child 2 of the
    // template's child 1 gives {1, 2}, which is then followed from the copy's root.
    for (Transform* t = itemTemplate->transform(); t && t != tmpl; t = t->parent())
        path.insert(path.begin(), t->GetSiblingIndex());
    GameObject* list = CreateDropdownList(templateObject);
    if (!list) return;
    list->SetActive(true);
    list_ = list;
    Transform* at = list->transform();
    for (int index : path) at = at ? at->GetChild(index) : nullptr;
    Toggle* listItem = at ? at->gameObject()->GetComponent<Toggle>() : nullptr;
    if (!listItem) return;
    // The copied item serves only as the pattern for the clones, so it stays hidden and each clone
    // is activated by itself.
    listItem->gameObject()->SetActive(false);
    items_.clear();
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        Toggle* item = CreateItem(listItem);
        if (!item) continue;
        item->gameObject()->SetActive(true);
        item->gameObject()->SetName("Item " + std::to_string(i) + ": " + options[i].text);
        if (auto* t = item->gameObject()->GetComponentInChildren<MeshText>(true))
            t->SetText(options[i].text);
        item->SetIsOnWithoutNotify(i == value_);
        // The index is captured by value, so an item still picks its own option if an earlier one
        // was skipped. Items being turned off are ignored.
        item->onValueChanged.AddListener([this, i](bool on) {
            if (!on) return;
            SetValue(i);
            Hide();
        });
        items_.push_back(item);
    }
}

void MeshTextDropdown::Hide() {
    GameObject* list = list_.get();
    if (!list) return;
    for (auto& item : items_)
        if (auto* t = item.get()) DestroyItem(t);
    items_.clear();
    // Reset before the destroy hook runs, so a hook that asks sees the dropdown closed and a
    // nested Hide returns at once.
    list_.Reset();
    DestroyDropdownList(list);
}

void MeshTextDropdown::OnPointerClick(PointerEventData& e) {
    if (IsExpanded())
        Hide();
    else
        Show();
}

// Unlike a click, submitting does not toggle: on an open list Show returns without effect.
void MeshTextDropdown::OnSubmit(BaseEventData&) {
    Show();
}

void MeshTextDropdown::OnDisable() {
    Hide();
    Selectable::OnDisable();
}

}  // namespace engine
