#pragma once
// A seeded banned-word list and a text to scan, for the filter's cross-checks and benchmark:
// ASCII words (4 to 8 letters), CJK words (2 to 4 characters from a small block, so words
// overlap and nest) and emoji words (1 or 2 emoji), one per line with LF ends, no empty
// line; and lines of text mixing listed words, other words, CJK runs and emoji, with and
// without spaces between them.

#include <random>
#include <set>
#include <string>
#include <vector>

namespace corva::testing {

struct GeneratedWords {
    std::vector<std::string> words;
    std::string listFile;
    std::string text;

    static void AppendUtf8(std::string& s, char32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    static GeneratedWords Make(size_t wordCount, size_t textBytes, unsigned seed) {
        GeneratedWords g;
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto ascii = [&](int len) {
            std::string w;
            for (int i = 0; i < len; ++i) w += static_cast<char>('a' + pick(0, 25));
            return w;
        };
        auto cjk = [&](int len) {
            std::string w;
            for (int i = 0; i < len; ++i)
                AppendUtf8(w, 0x4E00 + static_cast<char32_t>(pick(0, 399)));
            return w;
        };
        auto emoji = [&](int len) {
            std::string w;
            for (int i = 0; i < len; ++i)
                AppendUtf8(w, 0x1F600 + static_cast<char32_t>(pick(0, 15)));
            return w;
        };
        std::set<std::string> seen;
        while (g.words.size() < wordCount) {
            const int kind = pick(0, 9);
            std::string w = kind < 6   ? ascii(pick(4, 8))
                            : kind < 9 ? cjk(pick(2, 4))
                                       : emoji(pick(1, 2));
            if (seen.insert(w).second) g.words.push_back(w);
        }
        for (const auto& w : g.words) g.listFile += w + "\n";
        static const char* const kSpaces[] = {" ", " ", " ", "\t", "", "\xE3\x80\x80"};
        size_t lineLen = 0;
        while (g.text.size() < textBytes) {
            const int kind = pick(0, 19);
            if (kind < 2)
                g.text += g.words[static_cast<size_t>(pick(0, static_cast<int>(wordCount) - 1))];
            else if (kind < 12)
                g.text += ascii(pick(2, 9));
            else if (kind < 18)
                g.text += cjk(pick(1, 6));
            else
                g.text += emoji(1);
            g.text += kSpaces[pick(0, 5)];
            if (++lineLen >= static_cast<size_t>(pick(4, 14))) g.text += "\n", lineLen = 0;
        }
        g.text += "\n";
        return g;
    }
};

}  // namespace corva::testing
