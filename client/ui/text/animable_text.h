#pragma once
// Typewriter markup, last stage: the parsed text. Nodes in order give the rich text for the
// label and the plain displayed text; caret positions (one per UTF-16 unit of text and one
// per sprite) carry the pauses and speed changes met there; effect ranges say which
// characters shake, wave or blink.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corva::ui {

enum class CharEffect { Shake = 0, Wave = 1, Blink = 2 };
std::string_view CharEffectName(CharEffect e);

struct TextNode {
    std::u16string Text;
};
struct RichTextInstructionNode {
    std::u16string Value;
};
struct SpriteNode {
    std::u16string Value;
};
struct PauseNode {
    float PauseDuration;
};
struct SpeedChangeNode {
    float Speed;
};
struct BeginCharEffectNode {
    corva::ui::CharEffect CharEffect;
};
struct EndCharEffectNode {};

using INode = std::variant<TextNode, RichTextInstructionNode, SpriteNode, PauseNode,
                           SpeedChangeNode, BeginCharEffectNode, EndCharEffectNode>;

class CaretEffect {
  public:
    CaretEffect(float delay, float speed) : delay_(delay), speed_(speed) {}
    float Delay() const { return delay_; }
    float Speed() const { return speed_; }

  private:
    float delay_;
    float speed_;
};

class AnimableText {
  public:
    static constexpr int kOpenEnd = 2147483647;
    // Markup is outside input: combined pauses and speeds stay within these, so a run of
    // tags cannot stall the caret for good or divide the pace by zero.
    static constexpr float kMaxDelay = 10.0f;
    static constexpr float kMinSpeed = 0.001f;
    static constexpr float kMaxSpeed = 1000.0f;
    // An effect nested in itself adds up; beyond this many entries per character it does
    // not, so a flood of tags cannot make every frame's work grow without end.
    static constexpr size_t kMaxEffectsPerChar = 16;

    struct EffectRange {
        int start;
        CharEffect effect;
        int end;
    };

    // Raises InvalidOperationError for an end tag with nothing open to close.
    void AppendNode(const INode& node);

    std::u16string GetRichText() const;
    std::u16string GetDisplayedText() const;
    const std::map<int, CaretEffect>& GetCaretEffects() const { return caretEffects_; }
    // Effects of every range holding the character, newest range first.
    std::vector<CharEffect> GetCharacterEffects(int charIndex) const;

    const std::vector<INode>& nodes() const { return nodes_; }
    int maxCaretPosition() const { return maxCaretPosition_; }
    // Bottom of the stack first.
    const std::vector<EffectRange>& charEffects() const { return charEffects_; }

  private:
    void CloseEffect();

    std::vector<INode> nodes_;
    int maxCaretPosition_ = 0;
    std::map<int, CaretEffect> caretEffects_;
    std::vector<EffectRange> charEffects_;
};

}  // namespace corva::ui
