// Typewriter markup: tokens, caret timings, effect ranges and the fixed error messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/text/text_errors.h"
#include "client/ui/text/text_parser.h"
#include "client/ui/text/text_tokenizer.h"
#include "engine/ui/utf16.h"

namespace corva::ui {
namespace {

using engine::Utf16ToUtf8;
using engine::Utf8ToUtf16;

// One string per token, in order, holding the token's kind and its quoted text. Comparing these
// strings checks the type, the text and the number of tokens at once, and a failing row prints
// something readable.
std::vector<std::string> Forms(const std::vector<Token>& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(t.ToString());
    return out;
}

// Each call uses a new parser, so no row can inherit state from the one before. Errors thrown by
// Parse pass through to the caller.
AnimableText ParseText(const std::string& text) {
    TextParser parser;
    parser.Parse(TextTokenizer::Tokenize(Utf8ToUtf16(text)));
    return parser.GetParsedText();
}

// Turns a parse into its error text so that messages can be compared in a table. Only
// InvalidOperationError is caught; another exception type escapes and fails the test. Text that
// parses gives "(no error)", which matches no expected message.
std::string ErrorOf(const std::string& text) {
    try {
        ParseText(text);
    } catch (const InvalidOperationError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(TextTokenizer, CutsTextIntoTokens) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A "<" that opens no known tag becomes a raw token of its own, and raw text runs on from the
    // next character. So "a<b" gives three raw tokens, not one. The kind of a typewriter tag keeps
    // its colon in the token text, and the value follows as a separate token.
    const Case cases[] = {
        {"", {}},
        {"Hello", {"RawText'Hello'"}},
        {"a<b", {"RawText'a'", "RawText'<'", "RawText'b'"}},
        {"<b", {"RawText'<'", "RawText'b'"}},
        {"Hi<pause:long> there",
         {"RawText'Hi'", "OpeningTag'<'", "PauseTag'pause:'", "Value'long'", "ClosingTag'>'",
          "RawText' there'"}},
        {"<speed:fast>go",
         {"OpeningTag'<'", "SpeedChangeTag'speed:'", "Value'fast'", "ClosingTag'>'",
          "RawText'go'"}},
        {"<anim:wave>x</anim>",
         {"OpeningTag'<'", "AnimStartTag'anim:'", "Value'wave'", "ClosingTag'>'", "RawText'x'",
          "AnimEndTag'</anim>'"}},
        // No spaces inside a typewriter tag: the "<" is text.
        {"<pause: short>", {"RawText'<'", "RawText'pause: short>'"}},
        {"<pause:>", {"RawText'<'", "RawText'pause:>'"}},
        {"<sprite=3>ab", {"SpriteInstruction'<sprite=3>'", "RawText'ab'"}},
        // The lazy part takes at least one character, even a ">".
        {"<sprite=>>x", {"SpriteInstruction'<sprite=>>'", "RawText'x'"}},
        {"<sprite=\n>", {"RawText'<'", "RawText'sprite=\n>'"}},
        {"<color=#FF0000>ab</color>",
         {"RichTextInstruction'<color=#FF0000>'", "RawText'ab'", "RichTextInstruction'</color>'"}},
        {"<b><i>x</i></b><size=3></size><material=m></material><quad material=q>",
         {"RichTextInstruction'<b>'", "RichTextInstruction'<i>'", "RawText'x'",
          "RichTextInstruction'</i>'", "RichTextInstruction'</b>'", "RichTextInstruction'<size=3>'",
          "RichTextInstruction'</size>'", "RichTextInstruction'<material=m>'",
          "RichTextInstruction'</material>'", "RichTextInstruction'<quad material=q>'"}},
        {"<u>x", {"RawText'<'", "RawText'u>x'"}},
        {"x<", {"RawText'x'", "RawText'<'"}},
        // Word characters are Unicode letters too.
        {"<anim:波>", {"OpeningTag'<'", "AnimStartTag'anim:'", "Value'波'", "ClosingTag'>'"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Forms(TextTokenizer::Tokenize(Utf8ToUtf16(c.text))), c.tokens) << c.text;
    }
}

TEST(TextParser, CountsCaretPositionsAndKeepsRichText) {
    struct Case {
        const char* text;
        int positions;
        const char* rich;
        const char* displayed;
    };
    // A sprite takes one caret position though it is missing from the displayed text:
    // "<sprite=3>ab" counts 1 + 2 = 3. Rich text tags take none and stay in the rich text.
    // Typewriter tags take none and are removed from both strings, so "Hi<pause:long> there"
    // counts 2 + 6 = 8.
    const Case cases[] = {
        {"Hello", 5, "Hello", "Hello"},
        {"<b", 2, "<b", "<b"},
        {"<sprite=3>ab", 3, "<sprite=3>ab", "ab"},
        {"<color=#FF0000>ab</color>", 2, "<color=#FF0000>ab</color>", "ab"},
        {"Hi<pause:long> there", 8, "Hi there", "Hi there"},
        // Each unit of a surrogate pair is one position.
        {"a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        auto t = ParseText(c.text);
        EXPECT_EQ(t.maxCaretPosition(), c.positions) << c.text;
        EXPECT_EQ(Utf16ToUtf8(t.GetRichText()), c.rich) << c.text;
        EXPECT_EQ(Utf16ToUtf8(t.GetDisplayedText()), c.displayed) << c.text;
    }
    EXPECT_EQ(ParseText("Hello").nodes().size(), 1u);
    EXPECT_TRUE(ParseText("Hello").GetCaretEffects().empty());
    // Neighbouring raw tokens are not merged: "a", "<" and "b" each stay a node.
    EXPECT_EQ(ParseText("a<b").nodes().size(), 3u);
}

TEST(TextParser, CaretEffectsCombineAtOnePosition) {
    struct Case {
        const char* text;
        int position;
        float delay;
        float speed;
    };
    // The position is the number of caret positions before the tag, so tags after "ab" land on 2.
    // Delays at one position add up, 0.5 + 1.0 = 1.5, while speeds multiply, 4 * 4 = 16. A normal
    // speed still leaves an entry, with delay 0 and speed 1.
    const Case cases[] = {
        {"Hi<pause:long> there", 2, 1.0f, 1.0f},
        {"<speed:fast><speed:fast>go", 0, 0.0f, 16.0f},
        {"<pause:short><pause:long>", 0, 1.5f, 1.0f},
        {"ab<speed:slow><pause:short>c", 2, 0.5f, 0.1f},
        {"ab<speed:normal>", 2, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        auto t = ParseText(c.text);
        // Two tags at one position must share one entry. The assertion also has to stop the test
        // here, because the next line dereferences begin(), which an empty map does not allow.
        ASSERT_EQ(t.GetCaretEffects().size(), 1u) << c.text;
        const auto& [pos, effect] = *t.GetCaretEffects().begin();
        EXPECT_EQ(pos, c.position) << c.text;
        EXPECT_FLOAT_EQ(effect.Delay(), c.delay) << c.text;
        EXPECT_FLOAT_EQ(effect.Speed(), c.speed) << c.text;
    }
}

TEST(TextParser, RunsOfTagsStayWithinBounds) {
    std::string slow, pauses;
    // Unbounded, 0.1 multiplied 400 times would underflow a float to zero, and a speed of zero
    // would never advance the caret. The pauses would add up to 400.
    for (int i = 0; i < 400; ++i) slow += "<speed:slow>";
    for (int i = 0; i < 400; ++i) pauses += "<pause:long>";
    // The effect is copied out here, because the parsed text it belongs to is a temporary that
    // dies at the end of the statement.
    auto s = ParseText(slow + "x").GetCaretEffects().at(0);
    EXPECT_GT(s.Speed(), 0.0f);
    EXPECT_FLOAT_EQ(s.Speed(), AnimableText::kMinSpeed);
    EXPECT_FLOAT_EQ(ParseText(pauses).GetCaretEffects().at(0).Delay(), AnimableText::kMaxDelay);
    std::string nested;
    // None of these is closed, so all 100 ranges cover character 0. The list returned for one
    // character is cut at the limit.
    for (int i = 0; i < 100; ++i) nested += "<anim:wave>";
    EXPECT_EQ(ParseText(nested + "x").GetCharacterEffects(0).size(),
              AnimableText::kMaxEffectsPerChar);
}

TEST(TextParser, EffectRangesNestAndStayOpen) {
    // A closing tag ends the innermost open effect. Shake opens at 0 and Wave at 2; the first
    // closing tag comes after four characters and ends Wave at 4, the second ends Shake at 6. The
    // ranges are listed in opening order.
    auto t = ParseText("<anim:shake>ab<anim:wave>cd</anim>ef</anim>");
    ASSERT_EQ(t.charEffects().size(), 2u);
    EXPECT_EQ(t.charEffects()[0].effect, CharEffect::Shake);
    EXPECT_EQ(t.charEffects()[0].start, 0);
    EXPECT_EQ(t.charEffects()[0].end, 6);
    EXPECT_EQ(t.charEffects()[1].effect, CharEffect::Wave);
    EXPECT_EQ(t.charEffects()[1].start, 2);
    EXPECT_EQ(t.charEffects()[1].end, 4);
    using V = std::vector<CharEffect>;
    // The end is exclusive, so character 6 has no effect. Where ranges overlap the innermost
    // effect comes first, the reverse of the order in charEffects.
    EXPECT_EQ(t.GetCharacterEffects(1), V{CharEffect::Shake});
    EXPECT_EQ(t.GetCharacterEffects(2), (V{CharEffect::Wave, CharEffect::Shake}));
    EXPECT_EQ(t.GetCharacterEffects(3), (V{CharEffect::Wave, CharEffect::Shake}));
    EXPECT_EQ(t.GetCharacterEffects(6), V{});

    // An effect that is never closed is not an error. Its range has no upper limit and is not cut
    // to the text length, so even character 1000 of a three-character text reports it.
    auto open = ParseText("<anim:blink>abc");
    EXPECT_EQ(open.charEffects()[0].end, AnimableText::kOpenEnd);
    EXPECT_EQ(open.GetCharacterEffects(1000), V{CharEffect::Blink});

    // Effect names ignore case and may also be given by number. The same effect opened twice is
    // kept twice, not folded into one.
    EXPECT_EQ(ParseText("<anim:WAVE>x</anim>").charEffects()[0].effect, CharEffect::Wave);
    EXPECT_EQ(ParseText("<anim:2>x").charEffects()[0].effect, CharEffect::Blink);
    EXPECT_EQ(ParseText("<anim:wave><anim:wave>x").GetCharacterEffects(0),
              (V{CharEffect::Wave, CharEffect::Wave}));
}

TEST(TextParser, MarkupErrorsCarryTheirFixedMessages) {
    // Pause values are case sensitive, unlike effect names, and a number outside the known effects
    // is refused. In the last row the first closing tag ends Wave at 2; the second comes after
    // "c", at position 3, and finds nothing open, so the message describes the last closed effect.
    const std::pair<const char*, const char*> cases[] = {
        {"<pause:Short>", "Unknown pause value 'Short'. Allowed pauses are: short, long."},
        {"<speed:medium>", "Unknown speed value 'medium'. Allowed speeds are: slow, normal, fast."},
        {"<anim:bounce>", "Unknown effect 'bounce'. Allowed effect are: Shake, Wave, Blink."},
        {"<anim:7>", "Unknown effect '7'. Allowed effect are: Shake, Wave, Blink."},
        {"x</anim>",
         "Unable to mark the end of a character effect at position 1, because no effect began "
         "before this point. Did you forget or mispelled an opening tag (Shake/Wave/Blink)?"},
        {"<anim:wave>ab</anim>c</anim>",
         "Unable to mark the end of a character effect at position 3, as there is not enough "
         "effects to close. Last known effect was Wave and ranged from character index 0 to "
         "character index 2. Did you forget or mispelled an opening tag (Shake/Wave/Blink)?"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(ErrorOf(text), message) << text;

    TextParser fresh;
    EXPECT_THROW(
        {
            try {
                (void)fresh.GetParsedText();
            } catch (const InvalidOperationError& e) {
                EXPECT_STREQ(e.what(),
                             "Nothing was parsed beforehand. Did you forget to call the Parse "
                             "method?");
                // Rethrown so that EXPECT_THROW sees the exception after its text was checked.
                // Swallowed here, it would count as no throw.
                throw;
            }
        },
        InvalidOperationError);
}

TEST(TextParser, TokenListsBuiltElsewhereAreCheckedAgainstTheOrderTable) {
    TextParser parser;
    // The tokenizer would have turned this "<" into raw text, so only a list built by hand can put
    // raw text straight after an opening tag.
    const std::vector<Token> bad = {Token(TokenType::OpeningTag, u"<"),
                                    Token(TokenType::RawText, u"x")};
    try {
        parser.Parse(bad);
        // Reached only if Parse did not throw. FAIL returns from the test, so the checks further
        // down are then not run.
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(),
                     "Unexpected token 'RawText'x'' after 'OpeningTag'<''. PauseTag or "
                     "SpeedChangeTag or AnimStartTag was expected instead.");
    }
    // The first token is checked as if a closing tag with empty text stood before it. That is why
    // the message names a ClosingTag which is not in the list.
    const std::vector<Token> first = {Token(TokenType::Value, u"long")};
    try {
        parser.Parse(first);
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(),
                     "Unexpected token 'Value'long'' after 'ClosingTag'''. OpeningTag or RawText "
                     "or RichTextInstruction or SpriteInstruction or AnimEndTag was expected "
                     "instead.");
    }
    // Asking the order table directly about an unknown type is an argument error. The same kind of
    // value inside a token list, below, is reported as an invalid operation with the type printed
    // as a number.
    EXPECT_THROW(TextParser::GetExpectedFollowingTokens(static_cast<TokenType>(12)),
                 ArgumentOutOfRangeError);
    const std::vector<Token> unknown = {Token(static_cast<TokenType>(11), u"?")};
    try {
        parser.Parse(unknown);
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "Unknown token type for 11'?'");
    }
    // The parser is reusable after an error.
    parser.Parse(TextTokenizer::Tokenize(u"ok"));
    // Two positions means the result comes from the last Parse alone, with nothing left over from
    // the lists that failed.
    EXPECT_EQ(parser.GetParsedText().maxCaretPosition(), 2);
}

}  // namespace
}  // namespace corva::ui
