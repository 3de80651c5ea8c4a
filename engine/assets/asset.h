#pragma once
// Base of every loaded or created asset (textures, sprites, materials, text, clips, configs,
// manifests, bundles). Assets are owned by one store; code keeps Ref<T> handles, which read
// null once the asset is destroyed. Raw pointers are valid within one call only.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/scene/object.h"

namespace engine {

class Asset : public Object {
  public:
    explicit Asset(std::string name = {}) : Object(std::move(name)) {}

    void DestroyOutsideScene() override;

  protected:
    // Called once, right before the asset reads as destroyed (free large buffers here).
    virtual void OnAssetDestroyed() {}

  private:
    friend void DestroyAsset(Object* object);
    void Kill() {
        OnAssetDestroyed();
        MarkDestroyed();
    }
};

namespace detail {
Asset* AdoptAsset(std::unique_ptr<Asset> asset);
}

// Creates an asset owned by the store (textures made at run time, copies of sprites).
template <class T, class... Args>
T* NewAsset(Args&&... args) {
    static_assert(std::is_base_of_v<Asset, T>);
    return static_cast<T*>(detail::AdoptAsset(std::make_unique<T>(std::forward<Args>(args)...)));
}

// Destroys an asset at once: every handle reads null afterwards; the memory goes at the next
// FlushDestroyedAssets (the frame loop flushes at the start of every frame). GameObjects and
// components are handed to DestroyImmediate. Null or dead objects are ignored.
void DestroyAsset(Object* object);
// Frees the memory of assets destroyed so far.
void FlushDestroyedAssets();
// Number of live assets in the store (leak checks in tests).
size_t LiveAssetCount();

}  // namespace engine
