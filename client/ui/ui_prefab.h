#pragma once
// Screen-template parts the scripts fetch by position: a list of named component references
// saved with the template, and an invisible raycast target.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace lua {
class Module;
}

namespace engine {
class RectTransform;
}

namespace corva::ui {

struct UIElementInfo {
    std::string CustomName;
    engine::Ref<engine::Component> Component;
    // Where the component sits below the template's root ("" the root itself, "a/b" a
    // descendant), its type and its place among that type's components there: a copy of the
    // template finds its own component again.
    std::string path;
    std::string typeName;
    int slot = 0;
    // Every component on the entry's object; none without a component.
    std::vector<engine::Component*> GetListOfComponet() const;
};

class UIPrefab : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "UIPrefab";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("InstanceID", &UIPrefab::InstanceID);
        d.Field("tableName", &UIPrefab::tableName);
        d.Field("luaFileGUID", &UIPrefab::luaFileGUID);
    }
    UIPrefab() = default;
    // Element references are dropped and found again below the copy.
    UIPrefab(const UIPrefab& o);

    int InstanceID = 0;
    std::string tableName = "self";
    std::string luaFileGUID;
    std::vector<UIElementInfo> m_UIElements;

    // Appends an element for a component on this object or below it.
    void AddElement(std::string customName, engine::Component* component);
    engine::RectTransform* rectTransform() const;
    // The list with every reference pointing into this object's own hierarchy.
    const std::vector<UIElementInfo>& UIElements();
    // Null at or past the end or for an empty entry; a negative index throws.
    engine::Component* GetComponentByIndex(int index);
    // The same as T; a component of another type throws.
    template <class T>
    T* GetComponentByIndex(int index) {
        engine::Component* c = GetComponentByIndex(index);
        if (!c) return nullptr;
        auto* t = dynamic_cast<T*>(c);
        if (!t) throw std::bad_cast();
        return t;
    }

    static void Bind(lua::Module& m);

  private:
    engine::Component* Resolve(UIElementInfo& e);
};

// Draws nothing, yet catches pointer events over its rectangle.
class GraphicRaycasterTrigger : public engine::Graphic {
  public:
    static constexpr std::string_view kTypeName = "GraphicRaycasterTrigger";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Graphic>();
    }

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace corva::ui
