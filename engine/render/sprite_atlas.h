#pragma once
// A sprite atlas holds sprite definitions and hands out a new sprite copy per request, as the
// engine does: each copy has its own instance id and must be destroyed by whoever keeps it.
// SpriteAtlasManager carries the engine's late-bound atlas request: something needs an atlas
// that was not loaded with its sprites, and asks the game to supply it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"

namespace engine {

class SpriteAtlas : public Asset {
  public:
    struct Entry {
        std::string name;
        Ref<Texture2D> texture;
        Rect rect;
        Vector2 pivot{0.5f, 0.5f};
        float pixelsPerUnit = 100.0f;
    };

    SpriteAtlas() = default;
    explicit SpriteAtlas(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "SpriteAtlas"; }

    int spriteCount() const { return static_cast<int>(entries_.size()); }
    // A new copy of the sprite of that name (exact, case-sensitive), or null.
    Sprite* GetSprite(std::string_view name) const;
    // A new copy of every sprite, in atlas order.
    std::vector<Sprite*> GetSprites() const;
    bool CanBindTo(const Sprite* sprite) const;

    const std::vector<Entry>& entries() const { return entries_; }
    void AddEntry(Entry e) { entries_.push_back(std::move(e)); }

  private:
    std::vector<Entry> entries_;
};

class SpriteAtlasManager {
  public:
    using Supply = std::function<void(SpriteAtlas*)>;
    using Handler = std::function<void(const std::string& atlasName, Supply supply)>;

    // Subscribers of the late-bound request, called in subscription order.
    static uint64_t AddAtlasRequested(Handler handler);
    static void RemoveAtlasRequested(uint64_t id);
    static size_t handlerCount();
    // Raises the request for `atlasName`; `supply` receives the atlas (or null) from each
    // handler that answers. False when nobody is subscribed.
    static bool RequestAtlas(const std::string& atlasName, Supply supply);
    // Drops every subscriber (tests).
    static void Reset();
};

}  // namespace engine
