/*
 * Turns atlas entries into new Sprite assets and passes late atlas requests to subscribed
 * handlers. Both sprite getters go through Copy, which also stamps the atlas name on the result.
 * Subscriptions live in one process-wide map keyed by the id that AddAtlasRequested returns, and
 * that id is needed to unsubscribe.
 */
#include "engine/render/sprite_atlas.h"

#include <map>

#include "engine/core/guard.h"
#include "engine/core/log.h"

namespace engine {

namespace {

Sprite* Copy(const SpriteAtlas& atlas, const SpriteAtlas::Entry& e) {
    Sprite* s = Sprite::Create(e.texture.get(), e.rect, e.pivot, e.pixelsPerUnit, e.name);
    s->SetAtlasName(atlas.name());
    return s;
}

struct Handlers {
    uint64_t next = 1;
    std::map<uint64_t, SpriteAtlasManager::Handler> byId;  // ids grow: subscription order
};

Handlers& TheHandlers() {
    static Handlers h;
    return h;
}

}  // namespace

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    // With duplicate names the first entry wins, while GetSprites copies them all.
    for (const Entry& e : entries_)
        if (e.name == name) return Copy(*this, e);
    return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
    std::vector<Sprite*> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(Copy(*this, e));
    return out;
}

bool SpriteAtlas::CanBindTo(const Sprite* sprite) const {
    if (!sprite) return false;
    for (const Entry& e : entries_)
        if (e.name == sprite->name()) return true;
    return false;
}

uint64_t SpriteAtlasManager::AddAtlasRequested(Handler handler) {
    auto& h = TheHandlers();
    uint64_t id = h.next++;
    h.byId.emplace(id, std::move(handler));
    return id;
}

void SpriteAtlasManager::RemoveAtlasRequested(uint64_t id) {
    TheHandlers().byId.erase(id);
}

size_t SpriteAtlasManager::handlerCount() {
    return TheHandlers().byId.size();
}

bool SpriteAtlasManager::RequestAtlas(const std::string& atlasName, Supply supply) {
    // A handler may unsubscribe itself or others while it runs.
    std::vector<uint64_t> ids;
    // The ids are collected first, so a handler added during the request is not called this time,
    // and one removed before its turn is skipped by the lookup below.
    for (auto& [id, h] : TheHandlers().byId) ids.push_back(id);
    if (ids.empty()) return false;
    for (uint64_t id : ids) {
        auto it = TheHandlers().byId.find(id);
        if (it == TheHandlers().byId.end()) continue;
        // The copy keeps the function alive if the handler erases its own map entry while running.
        Handler h = it->second;
        Guarded(LogType::Exception, "atlasRequested: ", [&] { h(atlasName, supply); });
    }
    // True means somebody was subscribed at the start, not that an atlas was supplied.
    return true;
}

void SpriteAtlasManager::Reset() {
    TheHandlers().byId.clear();
}

}  // namespace engine
