/*
 * Reveals label text step by step, once from a frame timer and once from a coroutine. The timer
 * version takes its text from the label in Init, then Update shows a growing prefix until
 * FinishEffect restores the whole. The coroutine version is started by SetText, builds
 * _currentText one visible unit at a time and adds markup without a wait. Its generation_ counter
 * ties the two sides together: SetText and SkipTypeText raise it, and a running TypeText that sees
 * a new value ends without touching the label again.
 */
#include "client/ui/text/simple_typewriters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

constexpr std::u16string_view kSpeed = u"[speed=";

bool At(std::u16string_view s, size_t i, std::u16string_view what) {
    return s.size() - i >= what.size() && s.compare(i, what.size(), what) == 0;
}

// A decimal number in the C locale, with surrounding spaces and a sign allowed.
std::optional<float> Decimal(std::u16string_view v) {
    // from_chars takes neither leading spaces nor a plus sign, so both are stripped first: " +0.5
    // " parses as 0.5.
    std::string s = engine::Utf16ToUtf8(v);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s.front() == '+') s.erase(s.begin());
    float f = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    // The whole string must be used up, so "12px" fails, and isfinite turns away "inf" and "nan",
    // which from_chars accepts.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(f))
        return std::nullopt;
    return f;
}

std::u16string FormatNumber(float f) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return engine::Utf8ToUtf16(std::string(buf, p));
}

}  // namespace

void TypewriterEffect::Init() {
    isActive = true;
    timer = 0;
    // Keeps the interval above zero.
    charsPerSecond = std::max(0.001f, charsPerSecond);
    myText = gameObject()->GetComponent<engine::MeshText>();
    engine::MeshText* t = myText.get();
    if (!t) {
        isActive = false;
        engine::Log::Error("TypewriterEffect: no mesh text on " + gameObject()->name());
        return;
    }
    // The text must be copied before the label is cleared, since words is what Update and
    // FinishEffect show from.
    words = engine::Utf8ToUtf16(t->text());
    t->SetText("");
}

// Also serves as an early finish. State is reset before onFinished runs, so the callback finds the
// effect inactive.
void TypewriterEffect::FinishEffect() {
    timer = 0;
    isActive = false;
    curPos = 0;
    if (auto* t = myText.get()) t->SetText(engine::Utf16ToUtf8(words));
    if (onFinished) onFinished();
}

void TypewriterEffect::Update() {
    if (!isActive) return;
    timer += engine::Time::deltaTime;
    if (timer < charsPerSecond) return;
    // Leftover time is dropped, so a frame shows at most one more unit, however long the frame or
    // short the interval.
    timer = 0;
    ++curPos;
    const size_t shown = std::min(static_cast<size_t>(curPos), words.size());
    if (auto* t = myText.get()) t->SetText(engine::Utf16ToUtf8(words.substr(0, shown)));
    if (onShowOneWord) onShowOneWord();
    // Three units at 0.2 finish on the third step, in the same frame that shows the last unit,
    // after onShowOneWord. Empty text finishes on its first step.
    if (curPos >= static_cast<int>(words.size())) FinishEffect();
}

std::u16string TypeTextComponent::RemoveSpeedMarkers(std::u16string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        if (At(text, i, kSpeed)) {
            const size_t close = text.find(u']', i + kSpeed.size());
            // An unclosed marker drops the rest of the text, as it does in TypeText, so the
            // skipped and the typed result agree.
            if (close == std::u16string_view::npos) break;
            i = close + 1;
            continue;
        }
        out += text[i++];
    }
    return out;
}

void TypeTextComponent::Show(const std::u16string& s) {
    if (auto* l = label.get()) l->SetText(engine::Utf16ToUtf8(s));
}

void TypeTextComponent::SetText(const std::string& text, float speed) {
    if (!label) label = gameObject()->GetComponent<engine::MeshText>();
    // A positive speed becomes the new default, and zero or less reuses the last one: after 0.1, a
    // call with 0 types at 0.1 again.
    if (speed <= 0) speed = _defaultSpeed;
    _defaultSpeed = speed;
    const std::u16string t = engine::Utf8ToUtf16(text);
    _finalText = RemoveSpeedMarkers(t);
    Show(u"");
    // Raised before the old routine is stopped, so that one already inside a callback also sees
    // that it has been replaced.
    ++generation_;
    if (_typeTextCoroutine) StopRoutine(_typeTextCoroutine);
    _typeTextCoroutine = {};
    // The first step runs inside StartRoutine; it may finish the whole text there.
    const int generation = generation_;
    auto handle = StartRoutine(TypeText(t));
    // The handle is kept only while typing still runs. Text that finished in the first step would
    // otherwise leave IsSkippable true, and a callback that called SetText again would have its
    // newer handle overwritten.
    if (generation == generation_ && !typingDone_) _typeTextCoroutine = handle;
    typingDone_ = false;
}

engine::Routine TypeTextComponent::TypeText(std::u16string text) {
    const int generation = generation_;
    typingDone_ = false;
    _currentText.clear();
    const size_t len = text.size();
    float speed = _defaultSpeed;
    bool tagOpened = false;
    std::u16string tagType;
    size_t i = 0;
    static constexpr std::u16string_view kOpen[] = {u"b", u"i"};
    static constexpr std::u16string_view kClose[] = {u"b", u"i", u"size", u"color"};
    while (i < len) {
        if (At(text, i, kSpeed)) {
            const size_t close = text.find(u']', i + kSpeed.size());
            const size_t end = close == std::u16string::npos ? len : close;
            // A marker changes the wait from here on and shows nothing; a number that does not
            // parse gives 0.05, not the default speed.
            speed = Decimal(std::u16string_view(text).substr(i + kSpeed.size(),
                                                             end - i - kSpeed.size()))
                        .value_or(0.05f);
            i = end + 1;
            continue;
        }
        // Any eight-unit bracket group, such as "[1f2e3d]", is added whole so that it never shows
        // half typed. Speed markers are tested first because "[speed=]" has this length too.
        if (text[i] == u'[' && i + 7 < len && text[i + 7] == u']') {
            _currentText.append(text, i, 8);
            i += 8;
            continue;
        }
        bool tag = false;
        for (auto name : kOpen) {
            const std::u16string t = u"<" + std::u16string(name) + u">";
            if (At(text, i, t)) {
                _currentText += t;
                tagOpened = true;
                tagType = name;
                i += t.size();
                tag = true;
                break;
            }
        }
        if (tag) continue;
        // "<color=#" is 8 units and six digits bring it to 14, so the closing bracket must sit at
        // i + 14 and 15 units are copied.
        if (At(text, i, u"<color=#") && i + 14 < len && text[i + 14] == u'>') {
            _currentText.append(text, i, 15);
            tagOpened = true;
            tagType = u"color";
            i += 15;
            continue;
        }
        if (At(text, i, u"<size=")) {
            const size_t gt = text.find(u'>', i + 6);
            if (gt != std::u16string::npos) {
                // The number is written back in its shortest form, so "<size= 20 >" becomes
                // "<size=20>". A size that does not parse falls through and is typed as ordinary
                // characters.
                if (auto v = Decimal(std::u16string_view(text).substr(i + 6, gt - i - 6))) {
                    _currentText += u"<size=" + FormatNumber(*v) + u">";
                    tagOpened = true;
                    tagType = u"size";
                    i = gt + 1;
                    continue;
                }
            }
        }
        for (auto name : kClose) {
            const std::u16string t = u"</" + std::u16string(name) + u">";
            if (At(text, i, t)) {
                _currentText += t;
                tagOpened = false;
                i += t.size();
                tag = true;
                break;
            }
        }
        if (tag) continue;
        _currentText += text[i++];
        // The closing tag goes to the label but not into _currentText, so later units still land
        // inside the open tag.
        Show(tagOpened ? _currentText + u"</" + tagType + u">" : _currentText);
        if (_onShowOneWord) _onShowOneWord();
        // Checked after the callback and again after the wait, because either may let SetText or
        // SkipTypeText run, and _currentText may then belong to a newer routine.
        if (generation != generation_) co_return;
        co_await engine::WaitSeconds{speed};
        if (generation != generation_) co_return;
    }
    Show(_currentText);
    // Cleared before the finish callback, so IsSkippable is false there; typingDone_ tells SetText
    // not to store the handle.
    _typeTextCoroutine = {};
    typingDone_ = true;
    if (_onCompleteCallback) _onCompleteCallback();
}

void TypeTextComponent::SkipTypeText() {
    ++generation_;
    if (_typeTextCoroutine) StopRoutine(_typeTextCoroutine);
    _typeTextCoroutine = {};
    Show(_finalText);
    // The stopped routine never reaches its own finish call, so it is made here.
    if (_onCompleteCallback) _onCompleteCallback();
}

}  // namespace corva::ui
