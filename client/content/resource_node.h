#pragma once
// The owner of the bundle references taken for one scene object: it records each load made
// on the object's behalf and gives every reference back when the object is destroyed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/resource_map.h"
#include "engine/scene/component.h"

namespace engine {
class GameObject;
class Object;
class Texture2D;
class Material;
class Sprite;
}  // namespace engine
namespace lua {
class Module;
}

namespace corva {

class ResourceNode : public engine::Component {
  public:
    ResourceNode() = default;
    // A template's node is copied empty: the copy owns nothing yet.
    ResourceNode(const ResourceNode&) : engine::Component() {}
    static constexpr std::string_view kTypeName = "ResourceNode";
    std::string_view TypeName() const override { return kTypeName; }

    // Takes over one reference that a load made without a node (the name is lower-cased).
    // Refused with a warning when the bundle has no such reference, so a node can never
    // give back more than was taken.
    void AddAssetRef(std::string_view assetName);
    // Gives back one reference this node holds for the bundle of the path.
    void RemoveAssetRef(std::string_view resourcePath);
    void AddDestroyCall(std::function<void()> action);

    engine::Object* LoadObject(const std::string& resourcePath);
    engine::GameObject* LoadGameObject(const std::string& resourcePath);
    void LoadObjectAsync(const std::string& resourcePath,
                         std::function<void(engine::Object*)> resourceLoadedCall);
    void LoadGameObjectAsync(const std::string& resourcePath,
                             std::function<void(engine::GameObject*)> resourceLoadedCall);
    engine::Sprite* LoadSubSprite(const std::string& resourcePath, const std::string& spriteName);
    // Sprites through the sprite cache, held by this node.
    engine::Sprite* LoadSprite(const std::string& resourcePath);
    void LoadSpriteAsync(const std::string& resourcePath,
                         std::function<void(engine::Sprite*)> resourceLoadedCall);
    engine::Texture2D* LoadTexture(const std::string& resourcePath);
    engine::Material* LoadMaterial(const std::string& resourcePath);
    void LoadTextureAsync(const std::string& resourcePath,
                          std::function<void(engine::Texture2D*)> resourceLoadedCall);

    // References held per bundle name (tests and diagnostics).
    int RefCount(std::string_view bundleName) const;
    const StringMap<int>& refAssets() const { return refAssets_; }

    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using N = ResourceNode;
        using S = const std::string&;
        d.template Base<engine::Component>();
        d.Method("AddAssetRef", [](N& n, S name) { n.AddAssetRef(name); });
        d.Method("RemoveAssetRef", [](N& n, S path) { n.RemoveAssetRef(path); });
        d.Method("AddDestroyCall",
                 [](N& n, std::function<void()> f) { n.AddDestroyCall(std::move(f)); });
        d.Method("LoadObject", &N::LoadObject);
        d.Method("LoadGameObject", &N::LoadGameObject);
        d.Method("LoadObjectAsync", &N::LoadObjectAsync);
        d.Method("LoadGameObjectAsync", &N::LoadGameObjectAsync);
        d.Method("LoadSubSprite", &N::LoadSubSprite);
        d.Method("LoadSprite", &N::LoadSprite);
        d.Method("LoadSpriteAsync", &N::LoadSpriteAsync);
        d.Method("LoadTexture", &N::LoadTexture);
        d.Method("LoadMaterial", &N::LoadMaterial);
        d.Method("LoadTextureAsync", &N::LoadTextureAsync);
    }
    static void Bind(lua::Module& m);

  private:
    StringMap<int> refAssets_;
    std::vector<std::function<void()>> onDestroyCall_;
    bool released_ = false;
};

}  // namespace corva
