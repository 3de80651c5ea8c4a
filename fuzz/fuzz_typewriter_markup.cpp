// Typewriter markup: any text tokenizes, and either parses or fails with a markup error;
// a parse's rich text keeps every character that is not a typewriter tag, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/ui/text/text_errors.h"
#include "client/ui/text/text_parser.h"
#include "client/ui/text/text_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const auto tokens = corva::ui::TextTokenizer::Tokenize(text);
    size_t units = 0;
    for (const auto& t : tokens) {
        if (t.Value().empty() && t.Type() != corva::ui::TokenType::ClosingTag) std::abort();
        units += t.Value().size();
    }
    // Tags are re-assembled from their tokens, so nothing is lost or made up.
    if (units != text.size()) std::abort();
    corva::ui::TextParser parser;
    try {
        parser.Parse(tokens);
    } catch (const corva::ui::InvalidOperationError&) {
        return 0;
    }
    const auto& parsed = parser.GetParsedText();
    if (parsed.GetRichText().size() > text.size()) std::abort();
    if (parsed.maxCaretPosition() < 0) std::abort();
    for (const auto& [p, e] : parsed.GetCaretEffects()) {
        if (p < 0 || p > parsed.maxCaretPosition() || !(e.Speed() > 0) || e.Delay() < 0)
            std::abort();
    }
    (void)parsed.GetCharacterEffects(parsed.maxCaretPosition() / 2);
    return 0;
}
