/*
 * Masks banned words as text changes, holds back presses so that swipes can scroll, numbers
 * dropdown items and fits a field's size to its text. Masking and resizing both hang on
 * value-changed listeners, whose ids are kept so that teardown can unsubscribe them. The drag
 * handler and the delayed press communicate through one flag, isOnDrag. The sizing methods measure
 * on demand and cache their offsets, and Awake has to record the starting size before the
 * rectangle is first resized.
 */
#include "client/ui/input_fields.h"

#include <algorithm>
#include <cmath>

#include "client/ui/illegal_words.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

// ---- InputFieldEx ----

void InputFieldEx::Awake() {
    MeshTextInputField::Awake();
    listener_ = onValueChanged.AddListener([this](const std::string&) { Mask(isFocused()); });
    // Editing is over: the end of the text is a boundary again.
    endListener_ = onEndEdit.AddListener([this](const std::string&) { Mask(false); });
}

void InputFieldEx::Mask(bool typing) {
    const std::string& now = text();
    std::string masked =
        typing ? IllegalWords::ReplaceWhileTyping(now, u'*') : IllegalWords::Replace(now, u'*');
    // The change event runs again inside; the second pass finds nothing to mask. Each mask
    // replaces one unit, so the caret keeps its place.
    if (masked != now) SetText(masked);
}

// Both lambdas capture this, so they must be unsubscribed before the object goes. An id of 0 means
// not subscribed, so a second call would remove nothing.
void InputFieldEx::OnDestroy() {
    activateInputField = nullptr;
    if (listener_) onValueChanged.RemoveListener(listener_);
    if (endListener_) onEndEdit.RemoveListener(endListener_);
    listener_ = endListener_ = 0;
    MeshTextInputField::OnDestroy();
}

void InputFieldEx::OnSelect(engine::BaseEventData& e) {
    MeshTextInputField::OnSelect(e);
    // The callback is copied before it runs, so one that replaces or clears activateInputField
    // does not destroy the function being executed. The other callbacks in these controls are
    // called the same way.
    if (auto cb = activateInputField) cb();
}

// Masking comes before the callback, so a callback that reads the text sees the fully masked form.
void InputFieldEx::OnDeselect(engine::BaseEventData& e) {
    MeshTextInputField::OnDeselect(e);
    Mask(false);  // also when the field was never activated
    if (auto cb = InvalidInputField) cb();
}

// ---- SuperInputField ----

void SuperInputField::Awake() {
    InputField::Awake();
    // The search starts at the parent and stops at the nearest ScrollRect. If no ancestor has one,
    // scrollRect stays null and the drag handlers skip the forwarding. A reference that is already
    // set is kept.
    for (engine::Transform* t = transform()->parent(); t && !scrollRect; t = t->parent())
        scrollRect =
            engine::Ref<engine::ScrollRect>(t->gameObject()->GetComponent<engine::ScrollRect>());
}

// Nothing is taken from the event, since the routine resumes after this call has returned;
// onPointerDown builds its own.
void SuperInputField::OnPointerDown(engine::PointerEventData&) {
    StartRoutine(DelayedPointerDown());
}

engine::Routine SuperInputField::DelayedPointerDown() {
    co_await engine::WaitSeconds{0.1f};
    onPointerDown();
}

void SuperInputField::onPointerDown() {
    // OnEndDrag leaves the flag set, so a swipe that starts and finishes within the 0.1 s still
    // drops its press. Clearing it here uses it up for this press.
    if (isOnDrag) {
        isOnDrag = false;  // a drag began: the press is dropped
        return;
    }
    engine::PointerEventData e(engine::EventSystem::current());
    e.button = engine::PointerEventData::InputButton::Left;
    e.position = {0, 0};
    InputField::OnPointerDown(e);
}

void SuperInputField::OnPointerClick(engine::PointerEventData&) {}

// The flag is set before the selection is cleared and the scroll view takes the drag, so a press
// step still waiting finds it and does not focus the field again.
void SuperInputField::OnBeginDrag(engine::PointerEventData& e) {
    InputField::OnBeginDrag(e);
    isOnDrag = true;
    if (auto* es = engine::EventSystem::current()) es->SetSelectedGameObject(nullptr);
    if (auto* s = scrollRect.get()) s->OnBeginDrag(e);
}

void SuperInputField::OnDrag(engine::PointerEventData& e) {
    InputField::OnDrag(e);
    if (auto* s = scrollRect.get()) s->OnDrag(e);
}

void SuperInputField::OnEndDrag(engine::PointerEventData& e) {
    InputField::OnEndDrag(e);
    if (auto* s = scrollRect.get()) s->OnEndDrag(e);
}

void SuperInputField::OnSelect(engine::BaseEventData& e) {
    InputField::OnSelect(e);
    m_FocusDone.Invoke();
}

void SuperInputField::Update() {
    engine::TouchScreenKeyboard* k = touchScreenKeyboard();
    if (isFocused() && k && k->status == engine::TouchScreenKeyboard::Status::Done)
        m_TabDone.Invoke();
}

// ---- DropdownEx ----

void DropdownEx::OnPointerClick(engine::PointerEventData& e) {
    MeshTextDropdown::OnPointerClick(e);
    if (auto cb = onClickCallback) cb();
}

engine::GameObject* DropdownEx::CreateDropdownList(engine::GameObject* templateObject) {
    // Restarts the numbering before the base builds the list, so each opening counts its items
    // from 0.
    index = 0;
    return MeshTextDropdown::CreateDropdownList(templateObject);
}

engine::Toggle* DropdownEx::CreateItem(engine::Toggle* itemTemplate) {
    engine::Toggle* item = MeshTextDropdown::CreateItem(itemTemplate);
    // The number advances only when the callback is called: three created items receive 0, 1 and
    // 2, and a null item uses up no number.
    if (auto cb = onCreateItemCallback; cb && item) cb(index++, item->gameObject());
    return item;
}

void DropdownEx::OnDestroy() {
    onClickCallback = nullptr;
    onCreateItemCallback = nullptr;
    MeshTextDropdown::OnDestroy();
}

}  // namespace corva::ui

// ---- InputFieldScaler ----

namespace corva::ui {

// Looked up on first use and cached. While the lookup finds nothing the reference stays null, so a
// later call tries again.
engine::InputField* InputFieldScaler::field() const {
    if (!_inputField)
        _inputField =
            engine::Ref<engine::InputField>(gameObject()->GetComponent<engine::InputField>());
    return _inputField.get();
}

// Null when the object has a plain Transform, which is why callers test the result.
engine::RectTransform* InputFieldScaler::rect() const {
    if (!m_Rect)
        m_Rect =
            engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    return m_Rect.get();
}

namespace {
float PixelsPerUnit(const engine::Text& t) {
    const float ppu = t.pixelsPerUnit();
    return ppu > 0 ? ppu : 1.0f;  // a canvas without scale: measure in pixels
}
}  // namespace

// Horizontal space between the field's edges and its text's edges, both sides added. Zero doubles
// as "not measured yet", so a padding of 0 is measured again on each call, while any other value
// is kept even if the layout changes later.
float InputFieldScaler::Padding() const {
    if (_offsetTextComponentLeftRingt != 0) return _offsetTextComponentLeftRingt;
    engine::InputField* f = field();
    engine::Text* t = f ? f->textComponent.get() : nullptr;
    engine::RectTransform* own = rect();
    if (!t || !own) return 0;
    const engine::Rect a = own->rect(), b = t->rectTransform()->rect();
    // A field spanning -100 to 100 around a text spanning -90 to 90 gives 10 + 10 = 20.
    _offsetTextComponentLeftRingt = std::abs(a.xMin() - b.xMin()) + std::abs(a.xMax() - b.xMax());
    return _offsetTextComponentLeftRingt;
}

float InputFieldScaler::OffsetHeight() const {
    // Measured from whatever text the field holds at the first successful call, then kept; later
    // edits do not change a nonzero value.
    if (_offsetHeight != 0) return _offsetHeight;
    engine::InputField* f = field();
    engine::Text* t = f ? f->textComponent.get() : nullptr;
    if (!t) return 0;
    _offsetHeight = _generatorForLayout.GetPreferredHeight(engine::Utf8ToUtf16(f->text()),
                                                           t->GetGenerationSettings({0, 0})) /
                    PixelsPerUnit(*t);
    return _offsetHeight;
}

float InputFieldScaler::preferredWidth() const {
    if (fixedWidth) return originalSize.x;
    engine::InputField* f = field();
    engine::Text* t = f ? f->textComponent.get() : nullptr;
    if (!t) return originalSize.x;
    const float w = _generatorForLayout.GetPreferredWidth(engine::Utf8ToUtf16(f->text()),
                                                          t->GetGenerationSettings({0, 0})) /
                        PixelsPerUnit(*t) +
                    Padding();
    // With an original width of 200, a text of 150 and a padding of 20, the result is 200 when
    // keepInitWidthSize is set and 170 otherwise.
    return keepInitWidthSize ? std::max(originalSize.x, w) : w;
}

float InputFieldScaler::preferredHeight() const {
    engine::InputField* f = field();
    engine::Text* t = f ? f->textComponent.get() : nullptr;
    if (!t) return originalSize.y;
    // Wraps at the text's present width, so the height is right only once the width has been
    // applied.
    const float width = t->GetPixelAdjustedRect().width;
    const float h = _generatorForLayout.GetPreferredHeight(engine::Utf8ToUtf16(f->text()),
                                                           t->GetGenerationSettings({width, 0})) /
                        PixelsPerUnit(*t) +
                    OffsetHeight();
    return fixedWidth ? std::max(originalSize.y, h) : h;
}

void InputFieldScaler::Awake() {
    engine::RectTransform* r = rect();
    if (!r) return;
    // Must precede the resize below: preferredWidth and preferredHeight use originalSize as their
    // minimum or fallback.
    originalSize = r->rect().size();
    if (engine::InputField* f = field())
        f->lineType = fixedWidth ? engine::InputFieldBase::LineType::MultiLineNewline
                                 : engine::InputFieldBase::LineType::SingleLine;
    r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                 engine::LayoutUtility::GetPreferredHeight(*r));
}

void InputFieldScaler::Resize() {
    engine::RectTransform* r = rect();
    if (!r) return;
    // Width first, because the preferred height depends on where the lines wrap at the new width.
    r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                 engine::LayoutUtility::GetPreferredWidth(*r));
    r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                 engine::LayoutUtility::GetPreferredHeight(*r));
}

void InputFieldScaler::OnEnable() {
    if (engine::InputField* f = field())
        listener_ = f->onValueChanged.AddListener([this](const std::string&) { Resize(); });
}

void InputFieldScaler::OnDisable() {
    // Reads the cached reference instead of calling field(), so disabling never starts a component
    // lookup.
    if (engine::InputField* f = _inputField.get(); f && listener_)
        f->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

}  // namespace corva::ui
