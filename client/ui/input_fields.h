#pragma once
// Text entry and choice controls: InputFieldEx (the mesh-text field with focus callbacks and
// banned words masked on every change), SuperInputField (a legacy field for scroll views: a
// tap focuses it 0.1 s later unless a drag began, and drags scroll the view), DropdownEx (the
// mesh-text dropdown with a click callback and a callback per item as the list is built) and
// InputFieldScaler (sizes a legacy field to its text). Main thread only.
//
// While an InputFieldEx is focused the end of its text is no word boundary, so a banned
// prefix of a word still being typed stays until the word is finished; the whole text is
// masked again when editing ends (submit or loss of focus).
//
// A click on a SuperInputField does not focus it: only the delayed press step does, so a
// swipe released over the field (which moved with the list) leaves it unfocused.

#include <functional>
#include <string_view>

#include "engine/core/event.h"
#include "engine/scene/routine.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text_generator.h"

namespace corva::ui {

class InputFieldEx : public engine::MeshTextInputField {
  public:
    static constexpr std::string_view kTypeName = "InputFieldEx";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::MeshTextInputField>();
        d.Method("SetActivateInputFieldCallBack", &InputFieldEx::SetActivateInputFieldCallBack);
        d.Method("SetInvalidInputFieldCallBack", &InputFieldEx::SetInvalidInputFieldCallBack);
        d.Method("OnSelect", [](InputFieldEx& f, engine::BaseEventData* e) {
            if (e) f.OnSelect(*e);
        });
        d.Method("OnDeselect", [](InputFieldEx& f, engine::BaseEventData* e) {
            if (e) f.OnDeselect(*e);
        });
    }

    std::function<void()> activateInputField;
    std::function<void()> InvalidInputField;

    void SetActivateInputFieldCallBack(std::function<void()> cb) {
        activateInputField = std::move(cb);
    }
    void SetInvalidInputFieldCallBack(std::function<void()> cb) {
        InvalidInputField = std::move(cb);
    }

    void Awake() override;
    void OnDestroy() override;
    void OnSelect(engine::BaseEventData& e) override;
    void OnDeselect(engine::BaseEventData& e) override;

  private:
    void Mask(bool typing);
    uint64_t listener_ = 0;
    uint64_t endListener_ = 0;
};

class SuperInputField : public engine::InputField {
  public:
    static constexpr std::string_view kTypeName = "SuperInputField";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::InputField>();
        // The templates bind these to their listeners.
        d.Stored("m_TabDone", &SuperInputField::m_TabDone);
        d.Stored("m_FocusDone", &SuperInputField::m_FocusDone);
    }

    engine::Event<> m_TabDone;
    engine::Event<> m_FocusDone;
    engine::Ref<engine::ScrollRect> scrollRect;
    bool isOnDrag = false;

    engine::Event<>& onTabDone() { return m_TabDone; }
    engine::Event<>& onFocusDone() { return m_FocusDone; }

    void Awake() override;
    void Update() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnSelect(engine::BaseEventData& e) override;

  private:
    // The step a press schedules 0.1 s ahead.
    engine::Routine DelayedPointerDown();
    void onPointerDown();
};

class DropdownEx : public engine::MeshTextDropdown {
  public:
    static constexpr std::string_view kTypeName = "DropdownEx";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::MeshTextDropdown>();
        d.ScriptField("onClickCallback", &DropdownEx::onClickCallback);
        d.ScriptField("onCreateItemCallback", &DropdownEx::onCreateItemCallback);
        d.Method("OnPointerClick", [](DropdownEx& dd, engine::PointerEventData* e) {
            if (e) dd.OnPointerClick(*e);
        });
    }

    std::function<void()> onClickCallback;
    std::function<void(int, engine::GameObject*)> onCreateItemCallback;
    int index = 0;

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnDestroy() override;

  protected:
    engine::GameObject* CreateDropdownList(engine::GameObject* templateObject) override;
    engine::Toggle* CreateItem(engine::Toggle* itemTemplate) override;
};

class InputFieldScaler : public engine::Component, public engine::ILayoutElement {
  public:
    static constexpr std::string_view kTypeName = "InputFieldScaler";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("fixedWidth", &InputFieldScaler::fixedWidth);
        d.Field("keepInitWidthSize", &InputFieldScaler::keepInitWidthSize);
        d.Field("priority", &InputFieldScaler::priority);
    }

    InputFieldScaler() = default;
    InputFieldScaler(const InputFieldScaler& o)
        : Component(),
          fixedWidth(o.fixedWidth),
          keepInitWidthSize(o.keepInitWidthSize),
          priority(o.priority) {}

    engine::Vector2 originalSize;
    mutable float _offsetHeight = 0;
    mutable float _offsetTextComponentLeftRingt = 0;
    bool fixedWidth = true;
    bool keepInitWidthSize = true;
    int priority = 1;

    float minWidth() const override { return -1; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return priority; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::InputField* field() const;
    engine::RectTransform* rect() const;
    float Padding() const;
    float OffsetHeight() const;
    void Resize();
    mutable engine::Ref<engine::RectTransform> m_Rect;
    mutable engine::Ref<engine::InputField> _inputField;
    mutable engine::TextGenerator _generatorForLayout;
    uint64_t listener_ = 0;
};

}  // namespace corva::ui
