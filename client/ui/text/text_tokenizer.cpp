/*
 * Cuts a text into tokens with a loop of two states: one runs to the next "<", the other tries the
 * tag patterns at that spot in a fixed order. The matching helpers return a length, with 0 for no
 * match, so a failed attempt leaves the position alone and the next pattern starts from the same
 * "<". A tag that fits no pattern comes out as raw text and not as an error. Whether a tag's value
 * makes sense is left to TextParser.
 */
#include "client/ui/text/text_tokenizer.h"

#include <unicode/uchar.h>

#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

bool StartsWith(std::u16string_view s, size_t p, std::u16string_view prefix) {
    // Needs p <= s.size(), since the unsigned subtraction would wrap otherwise.
    return s.size() - p >= prefix.size() && s.compare(p, prefix.size(), prefix) == 0;
}

// "<" prefix \w+ ">" at p: the length of the word, or 0.
size_t WordTag(std::u16string_view s, size_t p, std::u16string_view prefix) {
    if (!StartsWith(s, p, prefix)) return 0;
    size_t q = p + prefix.size();
    const size_t start = q;
    while (q < s.size() && TextTokenizer::IsWordChar(s[q])) ++q;
    // The word must be non-empty and run straight into ">": "<pause:short>" gives 5, while
    // "<pause:>" and "<pause:a b>" give 0. The length leaves out the prefix and the ">", so the
    // caller adds them.
    if (q == start || q >= s.size() || s[q] != u'>') return 0;
    return q - start;
}

// prefix, then at least one character other than a line feed, lazily up to the first ">"
// after it: the length of the whole match, or 0.
size_t LazyTag(std::u16string_view s, size_t p, std::u16string_view prefix) {
    if (!StartsWith(s, p, prefix)) return 0;
    size_t q = p + prefix.size();
    // The first character after the prefix is taken whatever it is, even a ">". So "<size=>" alone
    // does not match, but "<size=>>" matches with length 8.
    if (q >= s.size() || s[q] == u'\n') return 0;
    for (++q; q < s.size() && s[q] != u'\n'; ++q) {
        // Counts the prefix and the ">" as well, unlike WordTag: "<size=20>" gives 9.
        if (s[q] == u'>') return q + 1 - p;
    }
    return 0;
}

// Tags are matched in lower case only, and the fixed returns 7, 8 and 11 are the lengths of the
// closing tags tested beside them.
size_t RichTextTag(std::u16string_view s, size_t p) {
    static constexpr std::u16string_view kExact[] = {u"<b>", u"</b>", u"<i>", u"</i>"};
    for (auto t : kExact)
        if (StartsWith(s, p, t)) return t.size();
    if (size_t n = LazyTag(s, p, u"<size=")) return n;
    if (StartsWith(s, p, u"</size>")) return 7;
    if (size_t n = LazyTag(s, p, u"<color=")) return n;
    if (StartsWith(s, p, u"</color>")) return 8;
    if (size_t n = LazyTag(s, p, u"<material=")) return n;
    if (StartsWith(s, p, u"</material>")) return 11;
    return LazyTag(s, p, u"<quad material=");
}

}  // namespace

std::string_view TokenTypeName(TokenType t) {
    switch (t) {
        case TokenType::RawText:
            return "RawText";
        case TokenType::RichTextInstruction:
            return "RichTextInstruction";
        case TokenType::SpriteInstruction:
            return "SpriteInstruction";
        case TokenType::OpeningTag:
            return "OpeningTag";
        case TokenType::Value:
            return "Value";
        case TokenType::ClosingTag:
            return "ClosingTag";
        case TokenType::PauseTag:
            return "PauseTag";
        case TokenType::SpeedChangeTag:
            return "SpeedChangeTag";
        case TokenType::AnimStartTag:
            return "AnimStartTag";
        case TokenType::AnimEndTag:
            return "AnimEndTag";
    }
    return "Unknown";
}

std::string Token::ToString() const {
    std::string out(TokenTypeName(type_));
    // A type outside the enumeration is shown by its number, so type 12 with value x reads 12'x'.
    if (out == "Unknown") out = std::to_string(static_cast<int>(type_));
    return out + "'" + engine::Utf16ToUtf8(value_) + "'";
}

bool TextTokenizer::IsWordChar(char16_t c) {
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    }
    // ICU gives the category of this single unit. Half of a surrogate pair has a category of its
    // own that is not listed, so a character outside the basic plane ends a word.
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_NON_SPACING_MARK:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_CONNECTOR_PUNCTUATION:
            return true;
        default:
            return false;
    }
}

std::vector<Token> TextTokenizer::Tokenize(std::u16string_view text) {
    std::vector<Token> tokens;
    size_t p = 0;
    auto state = TokenizerState::ReadingText;
    const size_t n = text.size();
    while (p < n) {
        if (state == TokenizerState::ReadingText) {
            const size_t lt = text.find(u'<', p);
            if (lt == std::u16string_view::npos) {
                tokens.emplace_back(TokenType::RawText, std::u16string(text.substr(p)));
                break;
            }
            // Skipped when the text starts with a tag or two tags touch, so no empty text token is
            // made here.
            if (lt > p)
                tokens.emplace_back(TokenType::RawText, std::u16string(text.substr(p, lt - p)));
            p = lt;
            state = TokenizerState::ReadingTag;
            continue;
        }
        struct Valued {
            std::u16string_view prefix;
            TokenType type;
            std::u16string_view tagValue;
        };
        // The prefix holds the "<" for matching, while tagValue leaves it out because the "<" goes
        // out as a token of its own.
        static constexpr Valued kValued[] = {{u"<pause:", TokenType::PauseTag, u"pause:"},
                                             {u"<speed:", TokenType::SpeedChangeTag, u"speed:"},
                                             {u"<anim:", TokenType::AnimStartTag, u"anim:"}};
        bool matched = false;
        for (const auto& v : kValued) {
            // One tag becomes four tokens in the order TextParser demands. For "<speed:fast>" the
            // position moves by 7 + 4 + 1 = 12. Any word passes here, so "<pause:foo>" is cut
            // normally and fails only in the parser.
            if (size_t len = WordTag(text, p, v.prefix)) {
                tokens.emplace_back(TokenType::OpeningTag, u"<");
                tokens.emplace_back(v.type, std::u16string(v.tagValue));
                tokens.emplace_back(TokenType::Value,
                                    std::u16string(text.substr(p + v.prefix.size(), len)));
                tokens.emplace_back(TokenType::ClosingTag, u">");
                p += v.prefix.size() + len + 1;
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (StartsWith(text, p, u"</anim>")) {
                tokens.emplace_back(TokenType::AnimEndTag, u"</anim>");
                p += 7;
            } else if (size_t len = LazyTag(text, p, u"<sprite=")) {
                tokens.emplace_back(TokenType::SpriteInstruction,
                                    std::u16string(text.substr(p, len)));
                p += len;
            } else if (size_t len2 = RichTextTag(text, p)) {
                tokens.emplace_back(TokenType::RichTextInstruction,
                                    std::u16string(text.substr(p, len2)));
                p += len2;
            } else {
                // Takes only the "<", so what follows is scanned again as text: "a<c" gives the
                // three text tokens "a", "<" and "c".
                tokens.emplace_back(TokenType::RawText, u"<");
                p += 1;
            }
        }
        state = TokenizerState::ReadingText;
    }
    return tokens;
}

}  // namespace corva::ui
