/*
 * Keeps registered transforms scaled to the last reported camera state, all in static storage.
 * Scale stores that state, drops the cached factors and rescales the enabled records;
 * GetScaleValue then works out each configuration's factor once and shares it until the state or a
 * ratio changes. Calls that take an id resolve it through Record, which rejects ids whose slot has
 * passed to a new owner.
 */
#include "client/map/lod_scale.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "lua/binder.h"

namespace corva {

void LodScale::SetGameObject(engine::GameObject* object, int cfgId) {
    if (!object) return;
    trans = object->transform();
    scaleCfgId = cfgId;
}

void LodScale::Scale() {
    if (!trans) return;
    const float v = defaultScale * LodScaleManager::GetScaleValue(scaleCfgId);
    scaleValue = v;
    currentScale = {v, v, v};
    trans->SetLocalScale(currentScale);
}

// The low 20 bits are the slot and the rest is the generation: id 3145733 is slot 5, generation 3.
// Once slot 5 is reused its generation is 4, and the old id gives null.
LodScale* LodScaleManager::Record(int id) {
    if (id < 0) return nullptr;
    const int slot = id & ((1 << kSlotBits) - 1);
    const int gen = id >> kSlotBits;
    if (slot >= static_cast<int>(map_.size()) || generation_[static_cast<size_t>(slot)] != gen)
        return nullptr;
    return &map_[static_cast<size_t>(slot)];
}

// The pointer leads into a vector that New may reallocate, so keep the id, not the pointer.
LodScale* LodScaleManager::Get(int id) {
    return Record(id);
}

int LodScaleManager::New(engine::GameObject* object, int scaleCfgId, float defaultScale) {
    int slot;
    if (!pool_.empty()) {
        slot = pool_.back();
        pool_.pop_back();
        // Ten bits of generation keep every id a positive int.
        generation_[static_cast<size_t>(slot)] =
            (generation_[static_cast<size_t>(slot)] + 1) & 0x3FF;
    } else {
        slot = static_cast<int>(map_.size());
        map_.emplace_back();
        generation_.push_back(0);
    }
    LodScale& r = map_[static_cast<size_t>(slot)];
    r.SetGameObject(object, scaleCfgId);
    // Set before Enable, which may apply the scale at once.
    r.defaultScale = defaultScale;
    const int id = slot | (generation_[static_cast<size_t>(slot)] << kSlotBits);
    Enable(id);
    return id;
}

void LodScaleManager::Enable(int id) {
    LodScale* r = Record(id);
    if (!r || std::find(list_.begin(), list_.end(), id) != list_.end()) return;
    list_.push_back(id);
    // Until a ratio is set and a LOD step above 0 is reported, the object keeps its own scale.
    if (!scaleDatas_.empty() && lodScaleData_.lod > 0) r->Scale();
}

// The transform keeps the scale it last received.
void LodScaleManager::Disable(int id) {
    if (!Record(id)) return;
    std::erase(list_, id);
}

void LodScaleManager::Remove(int id) {
    LodScale* r = Record(id);
    if (!r) return;
    Disable(id);
    r->OnDeSpawn();
    const int slot = id & ((1 << kSlotBits) - 1);
    // A removed id still resolves until its slot is reused, so a second Remove can get here. A
    // slot pooled twice would give one record to two owners.
    if (std::find(pool_.begin(), pool_.end(), slot) == pool_.end()) pool_.push_back(slot);
}

void LodScaleManager::Scale(float maxFov, int lod, float y, float fov) {
    // The state and the empty cache come first, because each record's Scale reads them through
    // GetScaleValue.
    lodScaleData_ = {maxFov, lod, y, fov};
    ClearCache();
    for (int id : list_)
        if (LodScale* r = Record(id)) r->Scale();
}

// Works on disabled ids as well. The state it stores is shared, but other objects keep their size
// until they are next scaled.
void LodScaleManager::ScaleOne(int id, float maxFov, int lod, float y, float fov) {
    LodScale* r = Record(id);
    if (!r) return;
    const LodScaleData now{maxFov, lod, y, fov};
    // Factors cached for another camera state would be stale for this one.
    if (!(now == lodScaleData_)) ClearCache();
    lodScaleData_ = now;
    r->Scale();
}

float LodScaleManager::GetScaleValue(int scaleCfgId) {
    if (const auto it = scaleValues_.find(scaleCfgId); it != scaleValues_.end()) return it->second;
    float factor = 1;
    if (const auto g = scaleDatas_.find(scaleCfgId); g != scaleDatas_.end()) {
        LodScaleRatio k;
        float h;
        if (lodScaleData_.maxFov > lodScaleData_.fov) {
            h = lodScaleData_.fov;
            k = g->second.fovRatio;
        } else {
            h = lodScaleData_.y;
            k = g->second.lodRatio[static_cast<size_t>(std::clamp(lodScaleData_.lod, 1, 5) - 1)];
        }
        // The floor stops a falling curve from mirroring objects: with a = -0.01 and b = 0.5, h =
        // 20 gives 6, while h = 60 gives -6 and becomes 0.
        factor = std::max(0.0f, k.a * h * h + k.b * h);
    }
    scaleValues_[scaleCfgId] = factor;
    return factor;
}

// Creates the configuration when missing, with its other ratios at 0; a range left that way yields
// factor 0, not 1.
void LodScaleManager::SetFovRatio(int scaleCfgId, float a, float b) {
    scaleDatas_[scaleCfgId].fovRatio = {a, b};
    ClearCache();
}

void LodScaleManager::SetLodRatio(int scaleCfgId, int lod, float a, float b) {
    if (lod < 1 || lod > 5) return;
    scaleDatas_[scaleCfgId].lodRatio[static_cast<size_t>(lod - 1)] = {a, b};
    ClearCache();
}

// Takes effect the next time the record is scaled.
void LodScaleManager::SetDefaultScale(int id, float scale) {
    if (LodScale* r = Record(id)) r->defaultScale = scale;
}

// Generations are cleared too, so ids start again from 0 and callers must drop those from before.
void LodScaleManager::Reset() {
    map_.clear();
    generation_.clear();
    list_.clear();
    pool_.clear();
    scaleValues_.clear();
    scaleDatas_.clear();
    lodScaleData_ = {};
}

void LodScaleManager::Bind(lua::Module& m) {
    using L = LodScaleManager;
    lua::Class<L>(m, "LodScaleManager")
        .Static("New", &L::New)
        .Static("Enable", &L::Enable)
        .Static("Disable", &L::Disable)
        .Static("Remove", &L::Remove)
        .Static("Scale", &L::Scale)
        .Static("ScaleOne", &L::ScaleOne)
        .Static("GetScaleValue", &L::GetScaleValue)
        .Static("SetFovRatio", &L::SetFovRatio)
        .Static("SetLodRatio", &L::SetLodRatio)
        .Static("SetDefaultScale", &L::SetDefaultScale);
}

}  // namespace corva
