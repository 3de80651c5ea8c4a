/*
 * Turns text into index letters one UTF-16 unit at a time. GetSpellCode walks the string and deals
 * with surrogates itself, GetCharSpellCode has a unit encoded by Encode936, and a two-byte result
 * goes to LetterOfCode for its row in kRows. The output has as many units as the input. The iconv
 * descriptor is shared by all callers, so a lock guards its use.
 */
#include "client/ui/text/chinese_convert_letter.h"

#include <iconv.h>
#include <unicode/uchar.h>

#include <cerrno>
#include <mutex>

#include "engine/ui/utf16.h"
#include "lua/binder.h"

namespace corva::ui {

namespace {

// Both ends belong to the row. The rows of the table follow each other without gaps or overlaps,
// so at most one matches a code.
struct Row {
    char letter;
    int first, last;
};

// First-level characters by reading; I, U and V begin no reading. The X row runs to the
// last code before Y: the 24 characters from 0xD1A1 (选, 学, 雪, 血, ...) read with x too.
constexpr Row kRows[] = {
    {'A', 45217, 45252}, {'B', 45253, 45760}, {'C', 45761, 46317}, {'D', 46318, 46825},
    {'E', 46826, 47009}, {'F', 47010, 47296}, {'G', 47297, 47613}, {'H', 47614, 48118},
    {'J', 48119, 49061}, {'K', 49062, 49323}, {'L', 49324, 49895}, {'M', 49896, 50370},
    {'N', 50371, 50613}, {'O', 50614, 50621}, {'P', 50622, 50905}, {'Q', 50906, 51386},
    {'R', 51387, 51445}, {'S', 51446, 52217}, {'T', 52218, 52697}, {'W', 52698, 52979},
    {'X', 52980, 53688}, {'Y', 53689, 54480}, {'Z', 54481, 55289},
};

// The code page 936 bytes of one unit: 1 or 2, 0 when it cannot be encoded.
int Encode936(char16_t c, unsigned char out[2]) {
    static std::mutex lock;
    static iconv_t cd = iconv_open("CP936", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    std::lock_guard<std::mutex> g(lock);
    // Low byte first, to match UTF-16LE on any machine.
    char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char buf[8];
    char* ip = in;
    char* op = buf;
    size_t il = 2, ol = sizeof buf;
    // Puts the shared descriptor back in its initial state, so a failed earlier call leaves
    // nothing behind for this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1)) return 0;
    const int n = static_cast<int>(op - buf);
    if (n < 1 || n > 2) return 0;
    out[0] = static_cast<unsigned char>(buf[0]);
    out[1] = n == 2 ? static_cast<unsigned char>(buf[1]) : 0;
    return n;
}

}  // namespace

ChineseConvertLetter* ChineseConvertLetter::GetInstance() {
    static ChineseConvertLetter instance;
    return &instance;
}

char ChineseConvertLetter::LetterOfCode(int code) {
    for (const Row& r : kRows)
        if (code >= r.first && code <= r.last) return r.letter;
    // Reached for codes below 45217 or above 55289.
    return '?';
}

std::u16string ChineseConvertLetter::GetCharSpellCode(char16_t CnChar) {
    unsigned char bytes[2];
    const int n = Encode936(CnChar, bytes);
    // The first byte is the high one: 中 is 0xD6 0xD0, so 214 * 256 + 208 = 54992, which lies in
    // the Z row.
    if (n == 2)
        return std::u16string(1, static_cast<char16_t>(LetterOfCode(bytes[0] * 256 + bytes[1])));
    // One byte, or not encodable (one replacement byte): the character itself, upper-cased.
    if (engine::IsSurrogate(CnChar)) return std::u16string(1, CnChar);
    return std::u16string(1, static_cast<char16_t>(u_toupper(CnChar)));
}

std::u16string ChineseConvertLetter::GetSpellCode(std::u16string_view CnStr) {
    std::u16string out;
    out.reserve(CnStr.size());
    for (size_t i = 0; i < CnStr.size(); ++i) {
        const char16_t c = CnStr[i];
        if (engine::IsHighSurrogate(c) && i + 1 < CnStr.size() &&
            engine::IsLowSurrogate(CnStr[i + 1])) {
            out += CnStr.substr(i, 2);
            ++i;
        } else if (engine::IsSurrogate(c)) {
            // Half a pair on its own has no valid UTF-8 form.
            out += u'?';
        } else {
            out += GetCharSpellCode(c);
        }
    }
    return out;
}

void ChineseConvertLetter::Bind(lua::Module& m) {
    lua::Class<ChineseConvertLetter>(m, "ChineseConvertLetter")
        .Static("GetInstance", &ChineseConvertLetter::GetInstance)
        .Static("GetSpellCode", [](const std::string& s) {
            return engine::Utf16ToUtf8(GetSpellCode(engine::Utf8ToUtf16(s)));
        });
}

}  // namespace corva::ui
