/*
 * Tracks the selected object, gathers and orders raycast hits, and decides each frame which input
 * module runs. Raycasters add and remove themselves in a shared list that RaycastAll queries.
 * Event data objects hold a pointer to their event system and forward selection requests to it.
 * Update runs only on the current event system: it updates the supported modules, picks one,
 * switches if needed and lets it process input.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/input_module.h"

namespace engine {

namespace {
std::vector<Ref<BaseRaycaster>>& Raycasters() {
    static std::vector<Ref<BaseRaycaster>> all;
    return all;
}
}  // namespace

void BaseRaycaster::OnEnable() {
    Raycasters().push_back(this);
}

void BaseRaycaster::OnDisable() {
    std::erase_if(Raycasters(),
                  [this](const Ref<BaseRaycaster>& r) { return !r || r.get() == this; });
}

std::span<const Ref<BaseRaycaster>> BaseRaycaster::enabledRaycasters() {
    return Raycasters();
}

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(GameObject* go) {
    // Passes this event on, so the select and deselect handlers receive the same data object
    // instead of a fresh one.
    if (eventSystem_) eventSystem_->SetSelectedGameObject(go, *this);
}

void PointerEventData::SetPointerPress(GameObject* go) {
    // Setting the same object again must not overwrite lastPress: after A, B, B the last press is
    // still A.
    if (pointerPress_.get() == go) return;
    lastPress_ = pointerPress_;
    pointerPress_ = go;
}

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    BaseEventData data(this);
    SetSelectedGameObject(selected, data);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData& data) {
    // A handler that selects something during a selection change is refused, which keeps the
    // deselect and select calls paired and prevents recursion.
    if (selecting_) {
        Log::Error("Attempting to select " + (selected ? selected->name() : std::string("null")) +
                   " while already selecting an object.");
        return;
    }
    selecting_ = true;
    if (selected != selected_.get()) {
        // Deselect handlers run while the old object still counts as selected; select handlers
        // already see the new one.
        ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), data);
        selected_ = selected;
        ExecuteEvents::Execute<ISelectHandler>(selected, data);
    }
    selecting_ = false;
}

namespace {

// Returns true when a belongs in front of b. Larger values win for camera depth, priorities,
// layer, order and depth; smaller ones win for distance and index. Within one module a hit of
// sorting order 5 therefore precedes one of order 0 even if it is farther away.
bool FrontFirst(const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module) {
        Camera* ca = a.module->eventCamera();
        Camera* cb = b.module->eventCamera();
        // Camera depth decides only when both modules have a camera; otherwise the module
        // priorities are compared.
        if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        if (a.module->sortOrderPriority() != b.module->sortOrderPriority())
            return a.module->sortOrderPriority() > b.module->sortOrderPriority();
        if (a.module->renderOrderPriority() != b.module->renderOrderPriority())
            return a.module->renderOrderPriority() > b.module->renderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

}  // namespace

void EventSystem::RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    // Walks the live list, so a Raycast implementation must not enable or disable raycasters.
    for (const Ref<BaseRaycaster>& r : Raycasters())
        if (r && r->isActiveAndEnabled()) r->Raycast(eventData, results);
    // The stable sort keeps full ties in the order the raycasters were enabled and reported their
    // hits.
    std::stable_sort(results.begin(), results.end(), FrontFirst);
}

BaseInputModule* EventSystem::currentInputModule() const {
    return module_.get();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    return module_ && module_->IsPointerOverGameObject(pointerId);
}

bool EventSystem::IsTypingIntoSelection() {
    EventSystem* es = current();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return false;
    for (auto* field : selected->GetComponents<IMeshTextInput>())
        if (field->isFocused()) return true;
    return false;
}

void EventSystem::OnEnable() {
    // The event system enabled last becomes the current one.
    sCurrent = this;
}

void EventSystem::OnDisable() {
    if (module_) module_->DeactivateModule();
    module_.Reset();
    // Gives up the current slot only if it is its own; no other event system is promoted here.
    if (sCurrent.get() == this) sCurrent.Reset();
}

void EventSystem::Update() {
    if (current() != this) return;
    std::vector<BaseInputModule*> modules;
    for (BaseInputModule* m : gameObject()->GetComponents<BaseInputModule>())
        if (m->isActiveAndEnabled() && m->IsModuleSupported()) {
            // Modules that are not chosen are updated too, before any of them is asked whether it
            // wants to run.
            m->UpdateModule();
            modules.push_back(m);
        }
    // The first module that wants to run takes over; without one, the current keeps going, or
    // the first supported one starts.
    BaseInputModule* chosen = nullptr;
    // Component order is the priority: when two modules want to run, the earlier one wins, even
    // over the module already running.
    for (BaseInputModule* m : modules)
        if (m->ShouldActivateModule()) {
            chosen = m;
            break;
        }
    if (!chosen)
        chosen = module_ && module_->isActiveAndEnabled()
                     ? module_.get()
                     : (modules.empty() ? nullptr : modules.front());
    if (chosen != module_.get()) {
        // The old module is deactivated before the new one is activated, so the two are not active
        // together. A null choice just stops the old one.
        if (module_) module_->DeactivateModule();
        module_ = chosen;
        if (chosen) chosen->ActivateModule();
    }
    // A module activated just now already processes input in this same update.
    if (module_) module_->Process();
}

}  // namespace engine
