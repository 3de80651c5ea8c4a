/*
 * Keeps named references to components and finds them again after the template is copied.
 * AddElement records the path, type and slot of a component below the root, the copy constructor
 * clears such references, and Resolve rebuilds one from its record when UIElements or
 * GetComponentByIndex next asks for it.
 */
#include "client/ui/ui_prefab.h"

#include <stdexcept>
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::ui {

std::vector<engine::Component*> UIElementInfo::GetListOfComponet() const {
    // In a fresh copy an entry gives nothing here until UIElements or GetComponentByIndex has
    // resolved it.
    if (!Component) return {};
    return Component->gameObject()->GetComponents<engine::Component>();
}

UIPrefab::UIPrefab(const UIPrefab& o)
    : Component(),
      InstanceID(o.InstanceID),
      tableName(o.tableName),
      luaFileGUID(o.luaFileGUID),
      m_UIElements(o.m_UIElements) {
    // An entry without a typeName has no record to search by, so it keeps the reference it had.
    for (auto& e : m_UIElements)
        if (!e.typeName.empty()) e.Component = nullptr;
}

void UIPrefab::AddElement(std::string customName, engine::Component* component) {
    UIElementInfo e;
    e.CustomName = std::move(customName);
    e.Component = component;
    if (component && component->transform()->IsChildOf(transform())) {
        std::string path;
        // Walks upwards, so each name goes in front: "b", then "a/b". On the root itself the path
        // stays empty.
        for (engine::Transform* t = component->transform(); t != transform(); t = t->parent())
            path = path.empty() ? t->objectName() : t->objectName() + "/" + path;
        e.path = std::move(path);
        e.typeName = std::string(component->TypeName());
        // Counts the components of the same type ahead of this one: the second of two gets slot 1.
        for (const auto& c : component->gameObject()->components()) {
            if (c.get() == component) break;
            if (c->TypeName() == e.typeName) ++e.slot;
        }
    }
    m_UIElements.push_back(std::move(e));
}

engine::Component* UIPrefab::Resolve(UIElementInfo& e) {
    if (e.Component || e.typeName.empty()) return e.Component.get();
    engine::Transform* t = e.path.empty() ? transform() : transform()->Find(e.path);
    if (!t) return nullptr;
    int slot = 0;
    for (const auto& c : t->gameObject()->components())
        if (c->alive() && c->TypeName() == e.typeName && slot++ == e.slot) {
            // Kept, so later calls return at the top; a failed search is tried again on the next
            // call.
            e.Component = c.get();
            break;
        }
    return e.Component.get();
}

const std::vector<UIElementInfo>& UIPrefab::UIElements() {
    for (auto& e : m_UIElements) Resolve(e);
    return m_UIElements;
}

engine::RectTransform* UIPrefab::rectTransform() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

engine::Component* UIPrefab::GetComponentByIndex(int index) {
    // Must be tested first: a negative index would pass the size test below and wrap to a huge
    // value in the cast.
    if (index < 0)
        throw std::out_of_range("UIPrefab.GetComponentByIndex: negative index " +
                                std::to_string(index));
    if (index >= static_cast<int>(m_UIElements.size())) return nullptr;
    return Resolve(m_UIElements[static_cast<size_t>(index)]);
}

}  // namespace corva::ui
