#pragma once
// Two typewriters without the markup parser. TypewriterEffect shows one more UTF-16 unit of
// the label's text every `charsPerSecond` seconds (seconds per character, despite the name)
// from the frame update. TypeTextComponent types a text that may hold "[speed=N]" markers
// and <b> <i> <color=#RRGGBB> <size=N> tags, keeping the last opened tag closed while typing,
// and can be skipped to its final text. Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/ui/text.h"

namespace corva::ui {

class TypewriterEffect : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TypewriterEffect";
    std::string_view TypeName() const override { return kTypeName; }
    using Action = std::function<void()>;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("charsPerSecond", &TypewriterEffect::charsPerSecond);
        d.Method("Init", &TypewriterEffect::Init);
        d.Method("StartEffect", &TypewriterEffect::StartEffect);
        d.Method("FinishEffect", &TypewriterEffect::FinishEffect);
        d.Method("AddFinishCallback", &TypewriterEffect::AddFinishCallback);
        d.Method("AddOnShowOneWordCallback", &TypewriterEffect::AddOnShowOneWordCallback);
    }

    float charsPerSecond = 0.2f;
    std::u16string words;
    bool isActive = false;
    float timer = 0;
    engine::Ref<engine::MeshText> myText;
    int curPos = 0;
    Action onFinished;
    Action onShowOneWord;

    void Init();
    void StartEffect() { isActive = true; }
    void FinishEffect();
    void AddFinishCallback(Action finish) { onFinished = std::move(finish); }
    void AddOnShowOneWordCallback(Action showOneWord) { onShowOneWord = std::move(showOneWord); }
    void Update() override;
};

class TypeTextComponent : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TypeTextComponent";
    std::string_view TypeName() const override { return kTypeName; }
    using Action = std::function<void()>;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("label", &TypeTextComponent::label);
        d.Method("SetText", &TypeTextComponent::SetText);
        d.Method("SkipTypeText", &TypeTextComponent::SkipTypeText);
        d.Method("IsSkippable", &TypeTextComponent::IsSkippable);
        d.Method("AddFinishCallback", &TypeTextComponent::AddFinishCallback);
        d.Method("AddOnShowOneWordCallback", &TypeTextComponent::AddOnShowOneWordCallback);
    }

    float _defaultSpeed = 0.05f;
    engine::Ref<engine::MeshText> label;

    void SetText(const std::string& text, float speed);
    void SkipTypeText();
    bool IsSkippable() const { return static_cast<bool>(_typeTextCoroutine); }
    void AddFinishCallback(Action onComplete) { _onCompleteCallback = std::move(onComplete); }
    void AddOnShowOneWordCallback(Action showOneWord) { _onShowOneWord = std::move(showOneWord); }
    // The typing routine, not started.
    engine::Routine TypeText(std::u16string text);

    const std::u16string& currentText() const { return _currentText; }
    const std::u16string& finalText() const { return _finalText; }
    // The text without its speed markers.
    static std::u16string RemoveSpeedMarkers(std::u16string_view text);

  private:
    void Show(const std::u16string& s);
    std::u16string _currentText;
    std::u16string _finalText;
    engine::RoutineHandle _typeTextCoroutine;
    Action _onCompleteCallback;
    Action _onShowOneWord;
    int generation_ = 0;
    bool typingDone_ = false;
};

}  // namespace corva::ui
