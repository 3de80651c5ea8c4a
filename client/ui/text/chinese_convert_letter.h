#pragma once
// Pinyin initials of Chinese text, for sorting and search in the scripts: each UTF-16 unit is
// encoded in code page 936 and its two-byte code looked up in the table of first-level
// characters; one-byte characters come back upper-cased, codes outside the table as "?".

#include <string>
#include <string_view>

namespace lua {
class Module;
}

namespace corva::ui {

class ChineseConvertLetter {
  public:
    static ChineseConvertLetter* GetInstance();
    // A surrogate pair is kept whole, so the result is always valid text.
    static std::u16string GetSpellCode(std::u16string_view CnStr);
    static std::u16string GetCharSpellCode(char16_t CnChar);
    // The letter of a two-byte code, or "?".
    static char LetterOfCode(int code);

    // ChineseConvertLetter: GetInstance and GetSpellCode (strings in UTF-8).
    static void Bind(lua::Module& m);
};

}  // namespace corva::ui
