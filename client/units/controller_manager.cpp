/*
 * Keeps controllers by id and runs them each tick in list order. roleDict_ holds that order and
 * index_ maps an id to its position there, so Add and Remove must keep the two in step. Update
 * walks a snapshot, which lets a controller add or remove others while it runs. Init comes before
 * the first tick, as it registers Update and sets values_, without which Update does nothing.
 */
#include "client/units/controller_manager.h"
#include "client/core/service_slot.h"

#include "client/core/update_registration.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

namespace {
ServiceSlot<ControllerManager> sInstance;
}  // namespace

ControllerManager* ControllerManager::GetInstance() {
    return sInstance.Get();
}

void ControllerManager::ResetInstance() {
    sInstance.Reset();
}

void ControllerManager::Init() {
    UpdateRegistration::AddUpdateDelegate(Action::Bind<&ControllerManager::Update>(this));
    InitValues();
}

void ControllerManager::InitValues() {
    values_ = &roleDict_;
}

void ControllerManager::Update() {
    if (!values_) return;
    const size_t n = values_->size();
    // Only ever grows, so the storage is reused between ticks; n, not its size, bounds the walk.
    if (valuesArray_.size() < n) valuesArray_.resize(n);
    for (size_t i = 0; i < n; ++i) valuesArray_[i] = (*values_)[i];
    // Cleared however the walk ends, so the snapshot keeps no controller alive between ticks.
    struct Clear {
        std::vector<std::shared_ptr<Slot>>& v;
        size_t n;
        ~Clear() {
            for (size_t i = 0; i < n; ++i) v[i].reset();
        }
    } clear{valuesArray_, n};
    for (size_t i = 0; i < n; ++i) {
        Slot* slot = valuesArray_[i].get();
        // live is read at the moment of the call: a slot removed or replaced earlier in this walk
        // is still in the snapshot but is skipped. One added now runs from the next tick.
        if (slot->live && slot->controller) slot->controller->Update();
    }
}

void ControllerManager::Add(const std::string& id, std::shared_ptr<BaseController> controller) {
    auto slot = std::make_shared<Slot>(Slot{id, std::move(controller), true});
    if (auto it = index_.find(id); it != index_.end()) {
        engine::Log::Warning("Already has a role named:" + id);
        // Tells a walk in progress to skip the old slot. The new one takes over its position, so
        // the running order stays.
        roleDict_[it->second]->live = false;
        roleDict_[it->second] = std::move(slot);
        return;
    }
    // The size before the push is the position the new slot will get.
    index_.emplace(id, roleDict_.size());
    roleDict_.push_back(std::move(slot));
}

// The unnamed flag has no effect on the search.
std::shared_ptr<BaseController> ControllerManager::Find(const std::string& id, bool) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : roleDict_[it->second]->controller;
}

void ControllerManager::Remove(const std::string& id) {
    auto it = index_.find(id);
    if (it == index_.end()) return;
    const size_t at = it->second;
    roleDict_[at]->live = false;
    roleDict_.erase(roleDict_.begin() + static_cast<std::ptrdiff_t>(at));
    index_.erase(it);
    // Positions after the gap move down by one: with A, B and C at 0, 1 and 2, removing B leaves C
    // at 1.
    for (auto& [key, i] : index_)
        if (i > at) --i;
}

void BaseController::Bind(lua::Module& m) {
    lua::Class<BaseController>(m, "BaseController").Method("Update", &BaseController::Update);
}

void ControllerManager::Bind(lua::Module& m) {
    lua::Class<ControllerManager>(m, "ControllerManager")
        .Static("GetInstance", &ControllerManager::GetInstance)
        .Method("Init", &ControllerManager::Init)
        .Method("InitValues", &ControllerManager::InitValues)
        .Method("Update", &ControllerManager::Update)
        .Method("Add", &ControllerManager::Add)
        .Method("Find", &ControllerManager::Find)
        .Method("Find",
                [](ControllerManager& self, const std::string& id) { return self.Find(id); })
        .Method("Remove", &ControllerManager::Remove)
        .Field("modelFixDistance", &ControllerManager::modelFixDistance);
}

}  // namespace corva
