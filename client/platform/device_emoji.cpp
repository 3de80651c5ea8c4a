// Emoji to hexadecimal tokens. The pattern works on UTF-16 units, so the text is scanned
// as units while unmatched stretches are copied as the original bytes. Letters match in
// either case, ASCII letters only: folding beyond ASCII would turn plain letters that share
// a case with symbols of the ranges (the Kelvin sign and "k") into tokens.

#include <cstdio>
#include <string>
#include <vector>

#include "client/platform/device.h"

namespace corva::GameUtil {

namespace {

struct Units {
    std::vector<char16_t> u;
    std::vector<size_t> at;  // byte offset of the code point holding each unit
};

// UTF-8 to UTF-16 units; a malformed byte becomes U+FFFD on its own.
Units Decode(const std::string& s) {
    Units out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        unsigned char c = p[i];
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            len = 0;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            cp = 0xFFFD;
            len = 1;
        }
        i += len;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out.u.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            out.at.push_back(start);
            out.at.push_back(start);
        } else {
            out.u.push_back(static_cast<char16_t>(cp));
            out.at.push_back(start);
        }
    }
    out.at.push_back(n);
    return out;
}

bool Lead(char16_t c) {
    return c == 0xD83C || c == 0xD83D || c == 0xD83E || c == u'|';
}
bool Low(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool Fold(char16_t c, char16_t lower) {
    return c == lower || (lower >= u'a' && lower <= u'z' && c == lower - 32);
}

// Units of the pattern's match at i (alternatives in order, first fit wins), 0 for none.
size_t MatchAt(const std::vector<char16_t>& u, size_t i) {
    const size_t n = u.size();
    auto at = [&](size_t k) -> char16_t { return i + k < n ? u[i + k] : char16_t{0}; };
    const char16_t c0 = at(0), c1 = at(1), c2 = at(2);
    if (Lead(c0) && Low(c1) && (c2 == 0x200D || c2 == 0xFE0F || c2 == u'|')) return 3;
    if (Lead(c0) && Low(c1)) return 2;
    if ((Digit(c0) || c0 == u'|' || c0 == u'*' || c0 == u'#') && c1 == 0xFE0F && c2 == 0x20E3)
        return 3;
    if ((Digit(c0) || c0 == u'|' || c0 == u'#') && c1 == 0x20E3) return 2;
    const bool symbol = c0 >= 0x203C && c0 <= 0x3299;
    if (symbol && c1 == 0xFE0F && c2 == 0x200D) return 3;
    if (symbol && c1 == 0xFE0F) return 2;
    if (c0 >= 0x2122 && c0 <= 0x2B55) return 1;
    if (c0 == 0x303D) return 1;
    if ((c0 == u'\\' || Fold(c0, u'a') || c0 == u'9' || Fold(c0, u'e') || c0 == u'|') &&
        c1 == 0x3030)
        return 2;
    if (c0 == u'\\' && Fold(c1, u'u') && Fold(c2, u'a') && (at(3) == u'9' || Fold(at(3), u'e')))
        return 4;
    if (c0 == 0x3030) return 1;
    return 0;
}

std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

std::string Device::ConvertEmojiToHexString(const std::string& emoji) {
    const std::vector<char16_t> u = Decode(emoji).u;
    if (u.empty()) return {};
    std::string digits;
    for (size_t i = 0; i < u.size(); ++i) {
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF && i + 1 < u.size() && Low(u[i + 1])) {
            uint32_t cp =
                0x10000 + ((static_cast<uint32_t>(u[i]) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            digits += Hex(cp, 8);
            ++i;
        } else {
            digits += Hex(u[i], 4);
        }
    }
    // As one number without leading zeros; joins too long for 32 bits keep every digit.
    size_t first = digits.find_first_not_of('0');
    std::string value = first == std::string::npos ? "0" : digits.substr(first);
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "[0x" + value + "]";
}

std::string Device::EmojiToHexString(const std::string& emoji) {
    const Units text = Decode(emoji);
    std::string out;
    out.reserve(emoji.size());
    size_t copied = 0;  // unit index up to which the original bytes are written
    for (size_t i = 0; i < text.u.size();) {
        size_t len = MatchAt(text.u, i);
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(emoji, text.at[copied], text.at[i] - text.at[copied]);
        out += ConvertEmojiToHexString(emoji.substr(text.at[i], text.at[i + len] - text.at[i]));
        i += len;
        copied = i;
    }
    out.append(emoji, text.at[copied], std::string::npos);
    return out;
}

}  // namespace corva::GameUtil
