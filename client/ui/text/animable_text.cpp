/*
 * Builds the parsed text one node at a time and answers queries on it. Text and sprites move
 * maxCaretPosition_ forward, while pauses, speed changes and effect tags attach to the position
 * reached so far, so nodes have to be appended in reading order. Effect ranges are kept as a stack
 * in which kOpenEnd marks a range still open, and closing one only fills in its end. The queries
 * read this record and change nothing.
 */
#include "client/ui/text/animable_text.h"

#include <algorithm>

#include "client/ui/text/text_errors.h"

namespace corva::ui {

namespace {

constexpr std::string_view kOpeningTagHint =
    "Did you forget or mispelled an opening tag (Shake/Wave/Blink)?";

// Joins several lambdas into one callable, so that std::visit picks the lambda by node type and a
// node type without one fails to compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string_view CharEffectName(CharEffect e) {
    switch (e) {
        case CharEffect::Shake:
            return "Shake";
        case CharEffect::Wave:
            return "Wave";
        case CharEffect::Blink:
            return "Blink";
    }
    return "Unknown";
}

void AnimableText::AppendNode(const INode& node) {
    // The end of a range is checked before the node is kept, so a failed parse leaves a
    // record that still reads consistently.
    if (std::holds_alternative<EndCharEffectNode>(node)) CloseEffect();
    nodes_.push_back(node);
    const int p = maxCaretPosition_;
    std::visit(Overload{
                   [&](const TextNode& n) {
                       // The cap keeps the position at most kOpenEnd - 1, so the addition cannot
                       // overflow and a real end never looks like an open range.
                       maxCaretPosition_ +=
                           static_cast<int>(std::min<size_t>(n.Text.size(), kOpenEnd - 1 - p));
                   },
                   [](const RichTextInstructionNode&) {},
                   [&](const SpriteNode&) {
                       if (maxCaretPosition_ < kOpenEnd - 1) ++maxCaretPosition_;
                   },
                   [&](const BeginCharEffectNode& n) {
                       charEffects_.push_back({p, n.CharEffect, kOpenEnd});
                   },
                   [](const EndCharEffectNode&) {},
                   [&](const PauseNode& n) {
                       // Pauses at one position add up and keep the speed already there: 6 and 7
                       // give 10, the limit.
                       auto it = caretEffects_.find(p);
                       const float delay = it == caretEffects_.end() ? 0.0f : it->second.Delay();
                       const float speed = it == caretEffects_.end() ? 1.0f : it->second.Speed();
                       caretEffects_.insert_or_assign(
                           p, CaretEffect(std::min(delay + n.PauseDuration, kMaxDelay), speed));
                   },
                   [&](const SpeedChangeNode& n) {
                       // Speeds at one position multiply and keep the delay already there: 2 then
                       // 0.25 gives 0.5, and 0 gives 0.001.
                       auto it = caretEffects_.find(p);
                       const float delay = it == caretEffects_.end() ? 0.0f : it->second.Delay();
                       const float speed = it == caretEffects_.end() ? 1.0f : it->second.Speed();
                       caretEffects_.insert_or_assign(
                           p,
                           CaretEffect(delay, std::clamp(speed * n.Speed, kMinSpeed, kMaxSpeed)));
                   },
               },
               node);
}

void AnimableText::CloseEffect() {
    const int p = maxCaretPosition_;
    if (charEffects_.empty()) {
        throw InvalidOperationError(
            "Unable to mark the end of a character effect at position " + std::to_string(p) +
            ", because no effect began before this point. " + std::string(kOpeningTagHint));
    }
    // The most recent open range, searched from the top of the stack.
    for (auto it = charEffects_.rbegin(); it != charEffects_.rend(); ++it) {
        // An end tag names no effect, so it closes the newest open range whatever its kind. With
        // Shake begun at 0 and Wave at 3, an end at 5 makes Wave cover 3 and 4 and leaves Shake
        // open.
        if (it->end == kOpenEnd) {
            it->end = p;
            return;
        }
    }
    const EffectRange& oldest = charEffects_.front();
    throw InvalidOperationError(
        "Unable to mark the end of a character effect at position " + std::to_string(p) +
        ", as there is not enough effects to close. Last known effect was " +
        std::string(CharEffectName(oldest.effect)) + " and ranged from character index " +
        std::to_string(oldest.start) + " to character index " + std::to_string(oldest.end) + ". " +
        std::string(kOpeningTagHint));
}

std::u16string AnimableText::GetRichText() const {
    std::u16string out;
    for (const auto& n : nodes_) {
        if (auto* t = std::get_if<TextNode>(&n))
            out += t->Text;
        else if (auto* r = std::get_if<RichTextInstructionNode>(&n))
            out += r->Value;
        else if (auto* s = std::get_if<SpriteNode>(&n))
            out += s->Value;
    }
    return out;
}

std::u16string AnimableText::GetDisplayedText() const {
    std::u16string out;
    for (const auto& n : nodes_)
        if (auto* t = std::get_if<TextNode>(&n)) out += t->Text;
    return out;
}

std::vector<CharEffect> AnimableText::GetCharacterEffects(int charIndex) const {
    std::vector<CharEffect> out;
    for (auto it = charEffects_.rbegin(); it != charEffects_.rend(); ++it) {
        // Start is included and end is not. The index counts sprites too, so after one sprite it
        // is one more than the index in GetDisplayedText.
        if (it->start <= charIndex && it->end > charIndex) {
            out.push_back(it->effect);
            if (out.size() == kMaxEffectsPerChar) break;
        }
    }
    return out;
}

}  // namespace corva::ui
