#pragma once
// Text entry: the legacy input field (over a legacy Text) and the mesh-text input field (over
// a MeshText). Both keep the text, raise the change event, honour their line type and
// character limit, and pass each typed character through the validator hook. Setting `text`
// to the value it has returns at once; otherwise it stores the value and raises the change
// event, inside which a listener may set the text again (the nested set runs to the end).
// Typing is scripted: tests and the desktop build feed characters with TypeCharacter.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;
class MeshText;

// The phone's on-screen keyboard as the field sees it.
struct TouchScreenKeyboard {
    enum class Status { Visible = 0, Done = 1, Canceled = 2, LostFocus = 3 };
    Status status = Status::Visible;
    bool active = true;
};

class InputFieldBase : public Selectable,
                       public IPointerClickHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler,
                       public ISubmitHandler {
  public:
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    // (text so far, insertion index, typed character) -> the character to insert, or 0 to
    // drop it.
    using OnValidateInput = std::function<char16_t(const std::u16string&, int, char16_t)>;

    const std::string& text() const { return text_; }
    void SetText(const std::string& value);
    // Without raising the change event.
    void SetTextWithoutNotify(const std::string& value);

    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // 0: none, in UTF-16 units
    bool readOnly = false;
    OnValidateInput onValidateInput;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    bool isFocused() const { return focused_; }
    bool multiLine() const { return lineType != LineType::SingleLine; }
    // The keyboard opened by the last activation; null while unfocused.
    TouchScreenKeyboard* touchScreenKeyboard() { return focused_ ? &keyboard_ : nullptr; }
    int caretPosition() const { return caret_; }

    void ActivateInputField();
    void DeactivateInputField();
    // One typed character at the caret: through the validator and the limit; a line end
    // submits a single-line field (and a multi-line submit one) instead.
    void TypeCharacter(char16_t c);
    void TypeText(std::u16string_view s);

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

  protected:
    // Shows the text on the field's label.
    virtual void UpdateLabel() = 0;

  private:
    std::string text_;
    bool focused_ = false;
    int caret_ = 0;
    TouchScreenKeyboard keyboard_;
};

class InputField : public InputFieldBase {
  public:
    static constexpr std::string_view kTypeName = "InputField";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        d.Property("text", &InputField::text, &InputField::SetText);
        d.Field("characterLimit", &InputField::characterLimit);
        d.Field("lineType", &InputField::lineType);
        d.Field("textComponent", &InputField::textComponent);
    }

    Ref<Text> textComponent;

  protected:
    void UpdateLabel() override;
};

class MeshTextInputField : public InputFieldBase, public IMeshTextInput {
  public:
    static constexpr std::string_view kTypeName = "MeshTextInputField";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        d.Property("text", &MeshTextInputField::text, &MeshTextInputField::SetText);
        d.Field("characterLimit", &MeshTextInputField::characterLimit);
        d.Field("lineType", &MeshTextInputField::lineType);
        d.Field("textComponent", &MeshTextInputField::textComponent);
    }

    Ref<MeshText> textComponent;
    bool isFocused() const override { return InputFieldBase::isFocused(); }

  protected:
    void UpdateLabel() override;
};

}  // namespace engine
