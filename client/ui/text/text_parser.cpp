/*
 * Checks a token stream against a table of allowed successors and turns it into the nodes of an
 * AnimableText in one pass from front to back. Parse keeps the previous token in lastToken_, asks
 * GetExpectedFollowingTokens whether the current one may follow it, and then appends a node or
 * hands a value to ParseValue. ParseValue reads lastToken_ to learn which tag the value belongs
 * to, so lastToken_ may change only after a token is handled. An error throws in mid-pass and
 * leaves the nodes built so far, so the result counts only after a Parse that returned.
 */
#include "client/ui/text/text_parser.h"

#include "client/ui/text/text_errors.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

std::string JoinNames(const std::vector<std::pair<std::u16string, float>>& table) {
    std::string out;
    for (const auto& [k, v] : table) {
        if (!out.empty()) out += ", ";
        out += engine::Utf16ToUtf8(k);
    }
    return out;
}

// Folds A to Z only: 'A' (65) becomes 'a' (97), and any other unit comes back unchanged, so
// accented letters must match exactly.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Tries the names first, without regard to ASCII case, then reads the value as a decimal number.
// An empty value, a sign or any other non-digit gives nullopt, which ParseValue turns into an
// error.
std::optional<CharEffect> EffectFromValue(std::u16string_view v) {
    static constexpr std::pair<std::u16string_view, CharEffect> kNames[] = {
        {u"shake", CharEffect::Shake}, {u"wave", CharEffect::Wave}, {u"blink", CharEffect::Blink}};
    for (const auto& [name, e] : kNames)
        if (EqualsIgnoreCase(v, name)) return e;
    // A number names the effect of that value, when there is one.
    if (v.empty()) return std::nullopt;
    unsigned long long n = 0;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c - u'0');
        // Checked at each digit, so a long run of digits cannot overflow n: "12" is rejected on
        // its second digit, while "002" stays at 2 and is accepted.
        if (n > 2) return std::nullopt;
    }
    return static_cast<CharEffect>(n);
}

}  // namespace

const std::vector<std::pair<std::u16string, float>>& TextParser::Pauses() {
    // Built once on the first call, so the returned reference stays valid. ParseValue and the
    // error message read the same rows, so a name added here is both accepted and listed.
    static const std::vector<std::pair<std::u16string, float>> kTable = {{u"short", 0.5f},
                                                                         {u"long", 1.0f}};
    return kTable;
}

const std::vector<std::pair<std::u16string, float>>& TextParser::Speeds() {
    static const std::vector<std::pair<std::u16string, float>> kTable = {
        {u"slow", 0.1f}, {u"normal", 1.0f}, {u"fast", 4.0f}};
    return kTable;
}

// The spans point at static arrays and outlive the call. Together the lists allow a valued tag
// only as the chain opening, tag name, value, closing.
std::span<const TokenType> TextParser::GetExpectedFollowingTokens(TokenType tokenType) {
    using T = TokenType;
    static constexpr T kAfterOpening[] = {T::PauseTag, T::SpeedChangeTag, T::AnimStartTag};
    static constexpr T kAfterValue[] = {T::ClosingTag};
    static constexpr T kAfterTagName[] = {T::Value};
    static constexpr T kAfterContent[] = {T::OpeningTag, T::RawText, T::RichTextInstruction,
                                          T::SpriteInstruction, T::AnimEndTag};
    switch (tokenType) {
        case T::OpeningTag:
            return kAfterOpening;
        case T::Value:
            return kAfterValue;
        case T::PauseTag:
        case T::SpeedChangeTag:
        case T::AnimStartTag:
            return kAfterTagName;
        case T::RawText:
        case T::RichTextInstruction:
        case T::SpriteInstruction:
        case T::ClosingTag:
        case T::AnimEndTag:
            return kAfterContent;
    }
    // The switch names every enumerator, so only a value cast from outside the enumeration gets
    // here.
    throw ArgumentOutOfRangeError(
        "tokenType", "Unknown token type " + std::to_string(static_cast<int>(tokenType)));
}

const AnimableText& TextParser::GetParsedText() const {
    if (!parsedAnimableText_) {
        throw InvalidOperationError(
            "Nothing was parsed beforehand. Did you forget to call the Parse method?");
    }
    return *parsedAnimableText_;
}

void TextParser::Parse(std::span<const Token> tokens) {
    remainingTokens_.assign(tokens.begin(), tokens.end());
    // Content may follow a closing tag, so this seed lets a text begin with plain text or a tag
    // but not with a bare value.
    lastToken_ = Token(TokenType::ClosingTag, u"");
    // Replaces the result of an earlier parse, so nodes do not pile up when the parser is reused.
    parsedAnimableText_.emplace();
    while (!remainingTokens_.empty()) {
        Token token = std::move(remainingTokens_.front());
        remainingTokens_.pop_front();
        const int type = static_cast<int>(token.Type());
        // Comes before the order check so that a bad type is reported as unknown, not as
        // unexpected.
        if (type < 0 || type > 9) {
            throw InvalidOperationError("Unknown token type for " + token.ToString());
        }
        const auto allowed = GetExpectedFollowingTokens(lastToken_.Type());
        bool ok = false;
        std::string names;
        // Goes through the whole list even after a match because the message needs all the names,
        // for example "PauseTag or SpeedChangeTag or AnimStartTag" after an opening tag.
        for (TokenType t : allowed) {
            ok = ok || t == token.Type();
            if (!names.empty()) names += " or ";
            names += TokenTypeName(t);
        }
        if (!ok) {
            throw InvalidOperationError("Unexpected token '" + token.ToString() + "' after '" +
                                        lastToken_.ToString() + "'. " + names +
                                        " was expected instead.");
        }
        auto& text = *parsedAnimableText_;
        switch (token.Type()) {
            case TokenType::RawText:
                text.AppendNode(TextNode{token.Value()});
                break;
            case TokenType::RichTextInstruction:
                text.AppendNode(RichTextInstructionNode{token.Value()});
                break;
            case TokenType::SpriteInstruction:
                text.AppendNode(SpriteNode{token.Value()});
                break;
            case TokenType::AnimEndTag:
                text.AppendNode(EndCharEffectNode{});
                break;
            case TokenType::Value:
                ParseValue(token);
                break;
            // Opening, tag-name and closing tokens make no node; they count only as the lastToken_
            // of the next round.
            default:
                break;
        }
        lastToken_ = std::move(token);
    }
}

void TextParser::ParseValue(const Token& token) {
    auto& text = *parsedAnimableText_;
    const std::u16string& v = token.Value();
    switch (lastToken_.Type()) {
        case TokenType::PauseTag:
            for (const auto& [k, d] : Pauses()) {
                // The match is exact, unlike that of effect names: "short" is found, "Short"
                // throws.
                if (k == v) return text.AppendNode(PauseNode{d});
            }
            throw InvalidOperationError("Unknown pause value '" + engine::Utf16ToUtf8(v) +
                                        "'. Allowed pauses are: " + JoinNames(Pauses()) + ".");
        case TokenType::SpeedChangeTag:
            for (const auto& [k, s] : Speeds()) {
                if (k == v) return text.AppendNode(SpeedChangeNode{s});
            }
            throw InvalidOperationError("Unknown speed value '" + engine::Utf16ToUtf8(v) +
                                        "'. Allowed speeds are: " + JoinNames(Speeds()) + ".");
        case TokenType::AnimStartTag:
            if (auto e = EffectFromValue(v)) return text.AppendNode(BeginCharEffectNode{*e});
            throw InvalidOperationError("Unknown effect '" + engine::Utf16ToUtf8(v) +
                                        "'. Allowed effect are: Shake, Wave, Blink.");
        // The order check lets a value follow only the three tags above, so this is reached only
        // if that table and this switch drift apart.
        default:
            throw InvalidOperationError("Incoherent token type: last token was " +
                                        lastToken_.ToString() + " and current one is " +
                                        token.ToString() + ".");
    }
}

}  // namespace corva::ui
