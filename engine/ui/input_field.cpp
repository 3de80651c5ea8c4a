/*
 * Keeps an editable string, its caret and its focus state, and shows the string in a label. Text
 * is stored as UTF-8, while the caret and the character limit count UTF-16 units, so edits convert
 * back and forth. Typed characters go through TypeCharacter into SetText, which applies the rules,
 * refreshes the label and notifies listeners. Typing has an effect only between ActivateInputField
 * and DeactivateInputField, which pointer, selection and submit events trigger.
 */
#include "engine/ui/input_field.h"

#include "engine/ui/text.h"
#include "engine/ui/utf16.h"

namespace engine {

void InputFieldBase::SetText(const std::string& value) {
    std::string v = value;
    // Line breaks go before the limit is applied, so they use none of it: with a limit of 5,
    // "ab\ncdef" becomes "abcde".
    if (!multiLine()) std::erase_if(v, [](char c) { return c == '\n' || c == '\r'; });
    if (characterLimit > 0) {
        std::u16string u = Utf8ToUtf16(v);
        if (static_cast<int>(u.size()) > characterLimit) {
            u.resize(characterLimit);
            v = Utf16ToUtf8(u);
        }
    }
    // Unchanged text moves no caret and raises no event.
    if (v == text_) return;
    text_ = std::move(v);
    caret_ = static_cast<int>(Utf8ToUtf16(text_).size());
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputFieldBase::SetTextWithoutNotify(const std::string& value) {
    text_ = value;
    caret_ = static_cast<int>(Utf8ToUtf16(text_).size());
    UpdateLabel();
}

void InputFieldBase::ActivateInputField() {
    if (!IsActive() || !IsInteractable()) return;
    // Pointer down, click and selection can all activate the field in a row; the keyboard state is
    // reset only on the first.
    if (!focused_) keyboard_ = TouchScreenKeyboard{};
    focused_ = true;
    caret_ = static_cast<int>(Utf8ToUtf16(text_).size());
}

void InputFieldBase::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that deactivates the field again returns early and
    // onEndEdit is not raised twice.
    focused_ = false;
    keyboard_.active = false;
    onEndEdit.Invoke(text_);
}

void InputFieldBase::TypeCharacter(char16_t c) {
    if (!focused_ || readOnly) return;
    if ((c == u'\n' || c == u'\r') && lineType != LineType::MultiLineNewline) {
        // Listeners get onSubmit first, then onEndEdit through DeactivateInputField.
        onSubmit.Invoke(text_);
        keyboard_.status = TouchScreenKeyboard::Status::Done;
        DeactivateInputField();
        return;
    }
    std::u16string u = Utf8ToUtf16(text_);
    if (characterLimit > 0 && static_cast<int>(u.size()) >= characterLimit) return;
    // The caret can lie past the end if a listener shortened the text.
    const int at = std::min(caret_, static_cast<int>(u.size()));
    if (onValidateInput) c = onValidateInput(u, at, c);
    // A validator rejects a character by returning 0.
    if (c == 0) return;
    u.insert(u.begin() + at, c);
    const int caret = at + 1;
    SetText(Utf16ToUtf8(u));
    // SetText moves the caret to the end, so it is put back: typing x at 1 in "abc" leaves it at
    // 2, not 4.
    caret_ = caret;
}

// Where a line break submits, focus is lost there and the remaining characters are ignored unless
// a listener refocuses the field.
void InputFieldBase::TypeText(std::u16string_view s) {
    for (char16_t c : s) TypeCharacter(c);
}

void InputFieldBase::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left) return;
    if (EventSystem* es = EventSystem::current())
        if (es->currentSelectedGameObject() != gameObject())
            es->SetSelectedGameObject(gameObject(), e);
    ActivateInputField();
}

void InputFieldBase::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) ActivateInputField();
}

void InputFieldBase::OnBeginDrag(PointerEventData&) {}
void InputFieldBase::OnDrag(PointerEventData&) {}
void InputFieldBase::OnEndDrag(PointerEventData&) {}

void InputFieldBase::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputFieldBase::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputFieldBase::OnSubmit(BaseEventData&) {
    if (!IsActive() || !IsInteractable()) return;
    if (!focused_) ActivateInputField();
}

void InputField::UpdateLabel() {
    if (auto* t = textComponent.get()) t->SetText(text());
}

void MeshTextInputField::UpdateLabel() {
    if (auto* t = textComponent.get()) t->SetText(text());
}

}  // namespace engine
