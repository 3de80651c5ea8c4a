/*
 * Splits typing into a part that keeps time and a part that computes shapes. ORVTypewriterEffect
 * owns the target, the caret and the coroutine, while each CharAnimInfo works out one character's
 * quad from a caret index and a time without touching the label. Listeners implement
 * ITypingNotifiable and are collected by Start from the public list. A target has to be set before
 * Start or Animate, since both throw without one.
 */
#pragma once
// The typewriter of the mesh text: parses typewriter markup, shows the rich text, and types it
// out with a caret that pauses and changes pace where the markup says, each character growing
// from its centre as the caret passes; characters in effect ranges shake, wave or blink, also
// after typing ends. Markup positions are mapped onto the label's characters, so tags the
// renderer swallows and surrogate pairs do not shift pauses or effects; each Animate starts
// its caret afresh. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/text/animable_text.h"
#include "client/ui/text/text_parser.h"
#include "client/ui/text/text_tokenizer.h"
#include "engine/assets/clips.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/ui/text.h"

namespace corva::ui {

// An implementer must also derive from engine::Component: listeners are held as component
// references, and this interface is found on them by dynamic_cast.
class ITypingNotifiable {
  public:
    virtual ~ITypingNotifiable() = default;
    virtual void OnTypingBegin() = 0;
    virtual void OnCaretMove() = 0;
    virtual void OnTypingEnd() = 0;
};

// A character quad: bottom-left, top-left, top-right, bottom-right.
struct VerticesData {
    static constexpr int Count = 4;
    engine::Vector3 Positions[4];
    engine::Color32 Colors[4];
};

class CharAnimInfo {
  public:
    static constexpr float ShakeAmplitude = 6;
    // Multiplies the time before the noise is sampled, so a larger value makes the jitter faster,
    // not wider.
    static constexpr float ShakeFrequency = 25;
    // A share of the character's diagonal, so large characters swing further: a diagonal of 50
    // gives 3 units up and down.
    static constexpr float WaveAmplitude = 0.06f;
    // Two pi, which is one full wave per second.
    static constexpr float WaveFrequency = 6.2831855f;
    // In seconds per character index. At one wave per second, each character runs 1.1 cycles
    // behind its left neighbour, which looks the same as 0.1.
    static constexpr float WavePhaseShift = -1.1f;
    // 1.6 times pi, so a blink takes 1.25 seconds from one peak to the next.
    static constexpr float BlinkFrequency = 5.0265484f;
    static constexpr engine::Color32 EmptyColor{0, 0, 0, 0};

    // ArgumentOutOfRangeError ("revealDuration") for a duration of 0 or less.
    CharAnimInfo(int index, std::vector<CharEffect> effects, int vertexIndex, float revealDuration,
                 const VerticesData& initial, int materialIndex = 0);

    VerticesData GetUpdatedVerticesData(int caretIndex, float time);
    engine::Vector3 GetEffectsDisplacement(float time) const;
    engine::Color32 GetColorShift(engine::Color32 color, float time) const;

    // Index among the label's characters, compared directly with the caret. VerticesIndex is the
    // first of four consecutive vertices in the mesh chosen by MaterialIndex.
    int CharIndex;
    int VerticesIndex;
    int MaterialIndex;
    const std::vector<CharEffect>& effects() const { return _charEffects; }
    engine::Vector3 center() const { return _initialCharCenter; }
    float charScale() const { return _charScale; }

  private:
    std::vector<CharEffect> _charEffects;
    VerticesData _initialVerticesData;
    engine::Vector3 _initialCharCenter;
    float _charScale;
    float _revealDuration;
    // Negative means the caret has not passed this character yet; real times are taken to be 0 or
    // more.
    float _revealTime = -1;
};

class ORVTypewriterEffect : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ORVTypewriterEffect";
    std::string_view TypeName() const override { return kTypeName; }
    using Action = std::function<void()>;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("charRevealTime", &ORVTypewriterEffect::charRevealTime);
        d.Field("defaultCaretDelay", &ORVTypewriterEffect::defaultCaretDelay);
        d.ScriptField("typingNotifiables", &ORVTypewriterEffect::typingNotifiables);
        d.Method("SetTargetTextMesh", &ORVTypewriterEffect::SetTargetTextMesh);
        // Animate is overloaded, so a lambda picks each version; both are offered to scripts under
        // the same name.
        d.Method("Animate", [](ORVTypewriterEffect& e) { e.Animate(); });
        d.Method("Animate",
                 [](ORVTypewriterEffect& e, const std::string& text) { e.Animate(text); });
        d.Method("SetSpeed", &ORVTypewriterEffect::SetSpeed);
        d.Method("StartEffect", &ORVTypewriterEffect::StartEffect);
        d.Method("FinishEffect", &ORVTypewriterEffect::FinishEffect);
        d.Method("SkipToEnd", &ORVTypewriterEffect::SkipToEnd);
        d.Method("AddFinishCallback", &ORVTypewriterEffect::AddFinishCallback);
        d.Method("AddOnShowOneWordCallback", &ORVTypewriterEffect::AddOnShowOneWordCallback);
        d.Method("Stop", &ORVTypewriterEffect::Stop);
    }

    // Seconds a character takes to grow to full size; must be greater than 0.
    float charRevealTime = 0.05f;
    // Seconds between caret moves at speed 1. It is divided by the speed, so speed 4 turns 0.02
    // into 0.005, though the caret still moves at most once per frame.
    float defaultCaretDelay = 0.02f;
    // Read only by Start, so a listener added later is not told of typings until Start runs again.
    std::vector<engine::Ref<engine::Component>> typingNotifiables;
    Action onFinished;
    Action onShowOneWord;

    // ArgumentNullError ("textMesh") for none.
    void SetTargetTextMesh(engine::MeshText* textMesh);
    engine::MeshText* targetTextMesh() const { return _targetTextMesh.get(); }
    void Animate();
    // Markup errors reach the caller before the label changes.
    void Animate(const std::string& inputText);
    void SetSpeed(float _char, float _caretDelay);
    void StartEffect() { Animate(); }
    // Same effect as SkipToEnd. The flag is acted on in the next pass of the run, and Run clears
    // it when it begins, so a skip requested before that is lost.
    void FinishEffect() { _skipToEnd = true; }
    void SkipToEnd() { _skipToEnd = true; }
    // Replaces the callback set before; there is one slot, not a list.
    void AddFinishCallback(Action finish) { onFinished = std::move(finish); }
    void AddOnShowOneWordCallback(Action showOneWord) { onShowOneWord = std::move(showOneWord); }
    void Stop();

    void Start() override;

    int caretIndex() const { return _caretIndex; }
    float caretDelay() const { return _caretDelay; }
    // The handle is emptied only by Stop, so this does not tell whether the caret has reached the
    // end.
    bool animating() const { return static_cast<bool>(_animationCoroutine); }
    const std::vector<CharAnimInfo>& charInfos() const { return infos_; }

  private:
    engine::Routine Run(int generation);
    void Apply(int charIndex, float now);

    engine::Ref<engine::MeshText> _targetTextMesh;
    TextTokenizer _tokenizer;
    TextParser _parser;
    // The entries of typingNotifiables that passed the type check in Start.
    std::vector<engine::Ref<engine::Component>> _typingNotifiables;
    bool _skipToEnd = false;
    engine::RoutineHandle _animationCoroutine;
    int _caretIndex = 0;
    // Lies in the future while a pause is running.
    float _lastCaretMoveTime = 0;
    float _caretDelay = 0;
    std::vector<CharAnimInfo> infos_;
    // Caret entries keyed by the label's character index.
    std::map<int, CaretEffect> caretEffects_;
    // Number of the current run, raised by Stop and so by each Animate as well; a coroutine
    // holding an older number returns.
    int generation_ = 0;
};

// Plays a sound on caret moves, but no more often than a delay that is drawn anew after each
// sound. The begin and end notices do nothing here.
class TypingSoundPlayer : public engine::Component, public ITypingNotifiable {
  public:
    static constexpr std::string_view kTypeName = "TypingSoundPlayer";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("minTypingDelay", &TypingSoundPlayer::minTypingDelay);
        d.Field("maxTypingRandomizedDelay", &TypingSoundPlayer::maxTypingRandomizedDelay);
        d.Field("soundToPlay", &TypingSoundPlayer::soundToPlay);
        d.Field("audioSource", &TypingSoundPlayer::audioSource);
    }

    float minTypingDelay = 0.03f;
    // Upper bound of the random part. With the defaults the gap between two sounds is at least
    // 0.03 and at most about 0.08 seconds.
    float maxTypingRandomizedDelay = 0.05f;
    engine::Ref<engine::AudioClip> soundToPlay;
    engine::Ref<engine::AudioSource> audioSource;

    void Start() override;
    void OnTypingBegin() override {}
    void OnCaretMove() override;
    void OnTypingEnd() override {}
    float typingSoundDelay() const { return _typingSoundDelay; }

  private:
    float _lastTypingTime = 0;
    // Start sets this to minTypingDelay, so the first gap has no random part.
    float _typingSoundDelay = 0;
};

}  // namespace corva::ui
