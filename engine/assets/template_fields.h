#pragma once
// Component fields of templates stored in bundles. A component type that carries data
// registers a reader next to its class; a template's component entry is created through
// ComponentRegistry and given its stored fields:
//
//   TemplateFields::Register<SpriteRenderer>("SpriteRenderer",
//       [](SpriteRenderer& r, const nlohmann::json& f, TemplateContext& ctx) {
//           r.sprite = ctx.Resolve<Sprite>(f.value("sprite", nlohmann::json()));
//       });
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

    template <class T>
    static void Register(std::string typeName,
                         std::function<void(T&, const nlohmann::json&, TemplateContext&)> read) {
        Add(std::move(typeName),
            [read = std::move(read)](Component& c, const nlohmann::json& f, TemplateContext& ctx) {
                if (auto* t = dynamic_cast<T*>(&c)) read(*t, f, ctx);
            });
    }
    static void Add(std::string typeName, Reader reader);
    static const Reader* Find(std::string_view typeName);
};

}  // namespace engine
