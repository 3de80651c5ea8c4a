#pragma once
// Typewriter markup, second stage: tokens checked against the order tags allow and turned
// into nodes of an AnimableText. Errors are InvalidOperationError with fixed messages that
// reach the script that started the typing. One parse at a time per parser; reusable.

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/text/animable_text.h"
#include "client/ui/text/text_tokenizer.h"

namespace corva::ui {

class TextParser {
  public:
    // In the order messages list them.
    static const std::vector<std::pair<std::u16string, float>>& Pauses();
    static const std::vector<std::pair<std::u16string, float>>& Speeds();

    void Parse(std::span<const Token> tokens);
    // Raises InvalidOperationError before the first parse.
    const AnimableText& GetParsedText() const;

    // The types allowed after `tokenType`, in order; ArgumentOutOfRangeError outside the
    // enumeration.
    static std::span<const TokenType> GetExpectedFollowingTokens(TokenType tokenType);

  private:
    void ParseValue(const Token& token);

    std::deque<Token> remainingTokens_;
    Token lastToken_{TokenType::ClosingTag, u""};
    std::optional<AnimableText> parsedAnimableText_;
};

}  // namespace corva::ui
