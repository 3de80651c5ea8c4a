#pragma once
// The mesh-text dropdown: options with a caption showing the chosen one, and a list built
// from a template when opened, one item (a toggle with a label) per option. Building and
// removing the list and its items are virtual steps, so a derived dropdown can hook them.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/render/sprite.h"
#include "engine/ui/selectable.h"

namespace engine {

class MeshText;
class RectTransform;
class Toggle;

class MeshTextDropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  public:
    static constexpr std::string_view kTypeName = "MeshTextDropdown";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        d.Property("value", &MeshTextDropdown::value, &MeshTextDropdown::SetValue);
        d.Field("captionText", &MeshTextDropdown::captionText);
        d.Field("itemText", &MeshTextDropdown::itemText);
        d.Field("template", &MeshTextDropdown::m_Template);
    }

    struct OptionData {
        std::string text;
        Ref<Sprite> image;
    };

    std::vector<OptionData> options;
    Ref<MeshText> captionText;
    // The label inside the template's item that shows each option's text.
    Ref<MeshText> itemText;
    // The list template: inactive, holding one item with a Toggle.
    Ref<RectTransform> m_Template;
    Event<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; raises the change event when it changes.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    bool IsExpanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();
    GameObject* list() const { return list_.get(); }
    // The items of the open list, in option order.
    const std::vector<Ref<Toggle>>& items() const { return items_; }

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnDisable() override;

  protected:
    // A copy of the template under the dropdown.
    virtual GameObject* CreateDropdownList(GameObject* templateObject);
    virtual void DestroyDropdownList(GameObject* list);
    // A copy of the template's item next to it.
    virtual Toggle* CreateItem(Toggle* itemTemplate);
    virtual void DestroyItem(Toggle* item);

  private:
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<GameObject> list_;
    std::vector<Ref<Toggle>> items_;
};

}  // namespace engine
