/*
 * Animate prepares a typing and the coroutine Run plays it. Animate fills infos_, one entry per
 * visible character, and caretEffects_, the pauses and speed changes, both keyed by the label's
 * character index; these must be complete before the routine starts. Each frame Run moves the
 * caret by at most one character unless told to skip, asks every entry for its current quad and
 * writes it to the mesh. Stop raises generation_, and Run compares that with its own number after
 * onShowOneWord, onFinished and each frame wait, so a callback may stop or restart the typing.
 */
#include "client/ui/text/typewriter_effect.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "client/ui/text/text_errors.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/noise.h"
#include "engine/scene/game_object.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

using engine::Color32;
using engine::Vector3;

namespace {

float Now() {
    return static_cast<float>(engine::Time::realtimeSinceStartup);
}

}  // namespace

CharAnimInfo::CharAnimInfo(int index, std::vector<CharEffect> effects, int vertexIndex,
                           float revealDuration, const VerticesData& initial, int materialIndex)
    : CharIndex(index),
      VerticesIndex(vertexIndex),
      MaterialIndex(materialIndex),
      _charEffects(std::move(effects)),
      _initialVerticesData(initial),
      _revealDuration(revealDuration) {
    // Written as a negation so that NaN is refused too. The duration is a divisor in
    // GetUpdatedVerticesData.
    if (!(revealDuration > 0)) {
        throw ArgumentOutOfRangeError("revealDuration",
                                      "The reveal duration must be greater than 0.");
    }
    // Corners 1 and 3 are opposite, so their midpoint is the centre and their distance the
    // diagonal. Corners (0, 20) and (10, 0) give centre (5, 10) and a scale of about 22.4.
    const Vector3 tl = initial.Positions[1], br = initial.Positions[3];
    _initialCharCenter = (tl + br) * 0.5f;
    _charScale = (tl - br).magnitude();
}

// Offsets add up, so a character that both shakes and waves gets the sum of the two.
Vector3 CharAnimInfo::GetEffectsDisplacement(float time) const {
    Vector3 d{0, 0, 0};
    for (CharEffect e : _charEffects) {
        switch (e) {
            case CharEffect::Shake:
                // For noise between 0 and 1 the offset stays within 3 units either way. The two
                // axes sample different lines of the noise so that x and y do not move in step.
                d.x += (engine::PerlinNoise(time * ShakeFrequency, 0) - 0.5f) * ShakeAmplitude;
                d.y += (engine::PerlinNoise(0, time * ShakeFrequency) - 0.5f) * ShakeAmplitude;
                break;
            case CharEffect::Wave:
                d.y += _charScale * WaveAmplitude *
                       std::sin(WaveFrequency * (time + WavePhaseShift * CharIndex));
                break;
            case CharEffect::Blink:
                break;
        }
    }
    return d;
}

Color32 CharAnimInfo::GetColorShift(Color32 color, float time) const {
    // Maps the sine from -1..1 to 0..1 and scales the character's own alpha, so blinking never
    // makes it more opaque than it was: alpha 200 becomes 100 where the sine is 0.
    const float a = (std::sin(time * BlinkFrequency) + 1) * 0.5f * color.a;
    color.a = static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f));
    return color;
}

VerticesData CharAnimInfo::GetUpdatedVerticesData(int caretIndex, float time) {
    VerticesData out;
    // The caret index is the number of characters shown: at 3, characters 0, 1 and 2 are visible.
    // The others collapse to their centre with no alpha.
    if (CharIndex >= caretIndex) {
        for (int k = 0; k < VerticesData::Count; ++k) {
            out.Positions[k] = _initialCharCenter;
            out.Colors[k] = EmptyColor;
        }
        return out;
    }
    // The first call after the caret has passed starts this character's growth. The stamp is kept,
    // which is why the method is not const.
    if (_revealTime < 0) _revealTime = time;
    // With a duration of 0.05 and 0.02 elapsed, progress is 0.4, so a corner 10 units from the
    // centre stands at 4. The cap holds the full size afterwards.
    const float progress = std::min((time - _revealTime) / _revealDuration, 1.0f);
    const Vector3 d = GetEffectsDisplacement(time);
    const bool blink = std::find(_charEffects.begin(), _charEffects.end(), CharEffect::Blink) !=
                       _charEffects.end();
    for (int k = 0; k < VerticesData::Count; ++k) {
        // The displacement is added outside the scaling, so effects have their full reach even
        // while the character is still growing.
        out.Positions[k] = _initialCharCenter +
                           (_initialVerticesData.Positions[k] - _initialCharCenter) * progress + d;
        out.Colors[k] = blink ? GetColorShift(_initialVerticesData.Colors[k], time)
                              : _initialVerticesData.Colors[k];
    }
    return out;
}

void ORVTypewriterEffect::SetTargetTextMesh(engine::MeshText* textMesh) {
    // Comes before the null check, so passing null also ends the current typing; the old target is
    // then kept.
    Stop();
    if (!textMesh) throw ArgumentNullError("textMesh");
    _targetTextMesh = textMesh;
}

void ORVTypewriterEffect::Start() {
    if (!_targetTextMesh) {
        throw InvalidOperationError("_targetTextMesh of ORVTypewriterEffect (" +
                                    gameObject()->name() +
                                    ") is null. Did you forget to set a target?");
    }
    _typingNotifiables.clear();
    for (const auto& c : typingNotifiables) {
        engine::Component* comp = c.get();
        if (!comp) continue;
        if (!dynamic_cast<ITypingNotifiable*>(comp)) {
            throw InvalidCastError("Unable to cast object of type '" +
                                   std::string(comp->TypeName()) +
                                   "' to type 'ITypingNotifiable'.");
        }
        // Stored as a component reference and cast again in Run, because the component may be gone
        // by then.
        _typingNotifiables.push_back(c);
    }
}

// A running typing reads defaultCaretDelay again when the caret reaches an entry of caretEffects_,
// but charRevealTime is used only by the next Animate. A reveal time of 0 or less makes that
// Animate throw if the text has a visible character.
void ORVTypewriterEffect::SetSpeed(float _char, float caretDelay) {
    charRevealTime = _char;
    defaultCaretDelay = caretDelay;
}

void ORVTypewriterEffect::Stop() {
    // Raised even when no routine is held, so a run stopped from inside its own callback sees the
    // change and returns.
    ++generation_;
    if (_animationCoroutine) StopRoutine(_animationCoroutine);
    _animationCoroutine = {};
}

void ORVTypewriterEffect::Animate() {
    engine::MeshText* label = _targetTextMesh.get();
    // Without a label this passes an empty text on, and the overload then throws for the missing
    // target.
    Animate(label ? label->text() : std::string());
}

void ORVTypewriterEffect::Animate(const std::string& inputText) {
    Stop();
    AnimableText parsed;
    if (!inputText.empty()) {
        _parser.Parse(_tokenizer.Tokenize(engine::Utf8ToUtf16(inputText)));
        parsed = _parser.GetParsedText();
    }
    engine::MeshText* label = _targetTextMesh.get();
    if (!label) throw InvalidOperationError("ORVTypewriterEffect has no target text mesh.");
    const std::u16string rich = parsed.GetRichText();
    label->ClearMesh();
    label->SetText(engine::Utf16ToUtf8(rich));
    // The character and vertex data read below has to belong to the new text.
    label->ForceMeshUpdate();
    engine::MeshTextInfo& info = label->textInfo();

    // Caret positions count the parser's units; map them onto the label's characters.
    std::vector<int> caretOfUnit(rich.size() + 1, -1);
    {
        // In "<b>Hi" units 0 to 2 keep -1, 'H' at unit 3 gets caret 0 and 'i' at unit 4 gets caret
        // 1.
        size_t unit = 0;
        int caret = 0;
        for (const auto& node : parsed.nodes()) {
            if (auto* t = std::get_if<TextNode>(&node)) {
                for (size_t k = 0; k < t->Text.size(); ++k)
                    caretOfUnit[unit + k] = caret + static_cast<int>(k);
                unit += t->Text.size();
                caret += static_cast<int>(t->Text.size());
            } else if (auto* s = std::get_if<SpriteNode>(&node)) {
                // A sprite tag takes one caret position however long it is; only its first unit is
                // mapped.
                caretOfUnit[unit] = caret++;
                unit += s->Value.size();
            } else if (auto* r = std::get_if<RichTextInstructionNode>(&node)) {
                unit += r->Value.size();
            }
        }
    }
    const int n = info.characterCount;
    std::vector<int> caretOfChar(n, 0);
    int lastCaret = 0;
    for (int i = 0; i < n; ++i) {
        const int idx = info.characterInfo[i].index;
        int c = idx >= 0 && idx < static_cast<int>(caretOfUnit.size()) ? caretOfUnit[idx] : -1;
        // A character whose index falls on an unmapped unit shares the caret of the one before it.
        // This avoids a dip in caretOfChar, which must not decrease for the binary search below.
        if (c < 0) c = lastCaret;
        caretOfChar[i] = c;
        lastCaret = c;
    }
    auto charOfCaret = [&](int p) {
        // Finds the first character at or after caret p. With carets {0, 2, 3}, where a surrogate
        // pair is one character, p = 1 gives character 1 and p = 4 gives n.
        return static_cast<int>(std::lower_bound(caretOfChar.begin(), caretOfChar.end(), p) -
                                caretOfChar.begin());
    };
    caretEffects_.clear();
    for (const auto& [p, e] : parsed.GetCaretEffects()) {
        const int c = charOfCaret(p);
        auto it = caretEffects_.find(c);
        if (it == caretEffects_.end()) {
            caretEffects_.emplace(c, e);
        } else {
            // Two entries can land on the same character. Delays then add and speeds multiply,
            // within the limits: 0.5 and 1.0 make 1.5, speeds 0.1 and 4.0 make 0.4.
            it->second =
                CaretEffect(std::min(it->second.Delay() + e.Delay(), AnimableText::kMaxDelay),
                            std::clamp(it->second.Speed() * e.Speed(), AnimableText::kMinSpeed,
                                       AnimableText::kMaxSpeed));
        }
    }

    infos_.clear();
    for (int i = 0; i < n; ++i) {
        const auto& ci = info.characterInfo[i];
        if (!ci.isVisible) continue;
        const engine::MeshInfo& mesh = info.meshInfo[ci.materialReferenceIndex];
        // Four vertices are read from here on, so a character whose quad does not fit in the mesh
        // is left out.
        if (ci.vertexIndex + 3 >= mesh.vertexCount()) continue;
        VerticesData v;
        for (int k = 0; k < 4; ++k) {
            v.Positions[k] = mesh.vertices[ci.vertexIndex + k];
            v.Colors[k] = mesh.colors32[ci.vertexIndex + k];
        }
        infos_.emplace_back(i, parsed.GetCharacterEffects(caretOfChar[i]), ci.vertexIndex,
                            charRevealTime, v, ci.materialReferenceIndex);
    }
    // A new text starts typing at once, whatever pause the last one was in.
    _lastCaretMoveTime = 0;
    _animationCoroutine = StartRoutine(Run(generation_));
}

void ORVTypewriterEffect::Apply(int charIndex, float now) {
    auto it = caretEffects_.find(charIndex);
    if (it == caretEffects_.end()) return;
    // Puts the last move into the future, so the pause comes on top of the normal delay: at time
    // 10 with a pause of 0.5 and a delay of 0.02, the caret moves after 10.52. A character without
    // an entry keeps the current pace.
    _lastCaretMoveTime = now + it->second.Delay();
    _caretDelay = defaultCaretDelay / it->second.Speed();
}

engine::Routine ORVTypewriterEffect::Run(int generation) {
    _skipToEnd = false;
    _caretIndex = 0;
    _caretDelay = defaultCaretDelay;
    // Done before the loop so that a pause at the very start holds back the first character.
    Apply(0, Now());
    for (const auto& c : _typingNotifiables) {
        auto* t = dynamic_cast<ITypingNotifiable*>(c.get());
        if (!t) continue;
        // An exception from one listener is logged, so the remaining listeners are still told and
        // the typing goes on.
        try {
            t->OnTypingBegin();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("ORVTypewriterEffect: ") + e.what());
        }
    }
    engine::MeshText* label = _targetTextMesh.get();
    const int n = label ? label->textInfo().characterCount : 0;
    auto stale = [&] { return generation != generation_ || !_targetTextMesh; };
    // With nothing to type, the end is reported at once and no frame loop is started.
    if (n == 0) {
        if (onFinished) onFinished();
        co_return;
    }
    while (true) {
        const float now = Now();
        if (_caretIndex < n) {
            if (_skipToEnd) {
                // onShowOneWord is not called for the characters skipped. With the caret at n this
                // block is not entered again, so onFinished runs once per typing.
                _caretIndex = n;
                if (onFinished) onFinished();
                if (stale()) co_return;
            } else if (now > _lastCaretMoveTime + _caretDelay) {
                if (onShowOneWord) onShowOneWord();
                // The callback may have called Stop or Animate, and infos_ and the caret would
                // then belong to a newer run.
                if (stale()) co_return;
                ++_caretIndex;
                _lastCaretMoveTime = now;
                if (_caretIndex == n) {
                    if (onFinished) onFinished();
                    if (stale()) co_return;
                } else {
                    Apply(_caretIndex, now);
                }
            }
        }
        label = _targetTextMesh.get();
        engine::MeshTextInfo& info = label->textInfo();
        // Goes on after the caret has reached the end, so the last characters finish growing and
        // the effects keep moving until the run is stale.
        for (auto& c : infos_) {
            const VerticesData v = c.GetUpdatedVerticesData(_caretIndex, now);
            engine::MeshInfo& mesh = info.meshInfo[c.MaterialIndex];
            if (c.VerticesIndex + 3 >= mesh.vertexCount()) continue;
            for (int k = 0; k < 4; ++k) {
                mesh.vertices[c.VerticesIndex + k] = v.Positions[k];
                mesh.colors32[c.VerticesIndex + k] = v.Colors[k];
            }
        }
        label->UpdateVertexData();
        co_await engine::NextFrame{};
        if (stale()) co_return;
    }
}

void TypingSoundPlayer::Start() {
    _typingSoundDelay = minTypingDelay;
}

void TypingSoundPlayer::OnCaretMove() {
    const float now = Now();
    // A caret move that comes too soon after the last sound is dropped, not queued.
    if (now < _lastTypingTime + _typingSoundDelay) return;
    if (auto* source = audioSource.get()) source->PlayOneShot(soundToPlay.get());
    _lastTypingTime = now;
    // One generator with a fixed seed serves all players, so the sequence of delays repeats from
    // one program run to the next.
    static std::mt19937 rng(12345);
    // The distribution needs an upper bound that is not below 0, so a negative setting counts as
    // no random part.
    std::uniform_real_distribution<float> extra(0, std::max(0.0f, maxTypingRandomizedDelay));
    _typingSoundDelay = minTypingDelay + extra(rng);
}

}  // namespace corva::ui
