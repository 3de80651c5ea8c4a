#pragma once
// Component fields of templates stored in bundles: the reader of each component type, made
// by ComponentTypes::Register<T>() from the type's description (component_types.h), and the
// references those fields hold.
//
// A reference field is {"$ref": {"bundle": "b", "path": "Assets/...", "type": "Sprite"}};
// "bundle" absent means the template's own bundle. It resolves only when that bundle is
// loaded; otherwise Resolve gives null. An object of the template itself is
// {"$node": "Child/Grandchild", "type": "MeshRenderer"}: the path from the template's root
// ("" is the root), and a component type name (absent: the first component, or the object,
// that is of the field's type). Fields are read once the whole tree is built, so a node
// reference may name any object of it. A reader may throw: the error is logged and the
// component keeps what was set before.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "engine/assets/asset_type.h"
#include "engine/scene/component.h"

namespace engine {

class AssetBundle;
class GameObject;

class TemplateContext {
  public:
    explicit TemplateContext(AssetBundle* owner) : owner_(owner) {}
    virtual ~TemplateContext() = default;

    // The object a {"$ref": …} value names, or null (not a reference, bundle not loaded,
    // no such asset).
    Object* Resolve(const nlohmann::json& value, AssetTypeQuery type = {});
    template <class T>
    T* Resolve(const nlohmann::json& value) {
        return dynamic_cast<T*>(Resolve(value, AssetTypeQuery::Of<T>()));
    }
    AssetBundle* owner() const { return owner_; }
    // The root of the tree being read, for node references.
    void SetRoot(GameObject* root) { root_ = root; }
    GameObject* root() const { return root_; }

    static bool IsRef(const nlohmann::json& value);
    static bool IsNodeRef(const nlohmann::json& value);

  private:
    Object* ResolveNode(const nlohmann::json& value, AssetTypeQuery type) const;

    AssetBundle* owner_;
    GameObject* root_ = nullptr;
};

class TemplateFields {
  public:
    using Reader = std::function<void(Component&, const nlohmann::json&, TemplateContext&)>;

    static void Add(std::string typeName, Reader reader);
    static const Reader* Find(std::string_view typeName);
};

}  // namespace engine
