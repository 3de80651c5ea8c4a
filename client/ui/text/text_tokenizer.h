#pragma once
// Typewriter markup, first stage: a marked-up text cut into tokens. Pause, speed and effect
// tags become tag tokens with their value; rich-text and sprite tags pass through whole; a
// "<" that starts no known tag is text. Stateless; patterns are scanned by hand (word
// characters as the platform's regular expressions define \w, per UTF-16 unit).

#include <string>
#include <string_view>
#include <vector>

namespace corva::ui {

enum class TokenType {
    RawText = 0,
    RichTextInstruction = 1,
    SpriteInstruction = 2,
    OpeningTag = 3,
    Value = 4,
    ClosingTag = 5,
    PauseTag = 6,
    SpeedChangeTag = 7,
    AnimStartTag = 8,
    AnimEndTag = 9,
};

enum class TokenizerState { ReadingText = 0, ReadingTag = 1 };

// "RawText", "PauseTag", ...; "Unknown" outside the enumeration.
std::string_view TokenTypeName(TokenType t);

class Token {
  public:
    Token(TokenType type, std::u16string value) : type_(type), value_(std::move(value)) {}
    TokenType Type() const { return type_; }
    const std::u16string& Value() const { return value_; }
    // The type's name and the value in single quotes: PauseTag'pause:'.
    std::string ToString() const;

  private:
    TokenType type_;
    std::u16string value_;
};

class TextTokenizer {
  public:
    static std::vector<Token> Tokenize(std::u16string_view text);
    // A \w unit: letters, non-spacing marks, decimal digits, connector punctuation.
    static bool IsWordChar(char16_t c);
};

}  // namespace corva::ui
