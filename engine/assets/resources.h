#pragma once
// Built-in resources: assets and templates registered in code under a name such as
// "Update/SplashUI", available before any bundle exists. A template is built on its first
// Load and kept (inactive, out of every scene's reach) until UnloadAll; Instantiate copies it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"
#include "engine/assets/asset_type.h"

namespace engine {

class GameObject;

class Resources {
  public:
    // Fills the root object (named after the last part of `name`): components, children.
    using TemplateBuilder = std::function<void(GameObject& root)>;
    using AssetFactory = std::function<std::unique_ptr<Asset>()>;

    // A second registration of a name replaces the first (and drops what it built).
    static void RegisterTemplate(std::string name, TemplateBuilder build);
    static void RegisterAsset(std::string name, AssetFactory make);
    static bool Unregister(std::string_view name);
    static bool Has(std::string_view name);

    // The built-in of that name (exact), built on first use; null when none is registered,
    // the builder throws, or the kind does not match.
    static Object* Load(std::string_view name, AssetTypeQuery type = {});
    template <class T>
    static T* Load(std::string_view name) {
        return dynamic_cast<T*>(Load(name, AssetTypeQuery::Of<T>()));
    }

    // Destroys what was built; the registrations stay (tests, scene resets).
    static void UnloadAll();
    // Drops every registration too.
    static void Clear();
};

namespace detail {
// The hidden, inactive root under which templates live, made again when destroyed.
GameObject* TemplateHolder();
}  // namespace detail

}  // namespace engine
