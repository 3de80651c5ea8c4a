#pragma once
// Text in UTF-16 units, the unit every label counts in (caret positions, quad indices, emoji
// sequences). Scripts and files speak UTF-8; these convert at that boundary. Malformed UTF-8
// and unpaired surrogates become U+FFFD, so a round trip always yields valid text.

#include <string>
#include <string_view>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

inline bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
inline bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// One code point as one or two units, appended.
void AppendCodePoint(std::u16string& out, char32_t cp);

}  // namespace engine
