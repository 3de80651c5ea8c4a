#pragma once
// The banned-word filter. The scripts name a word-list file once (UTF-8, a byte-order mark
// skipped, one word per line ending in LF, CRLF or CR); it is read and compiled into an
// Aho-Corasick automaton on the scheduler's worker and published in one step. From then on
// `Replace` masks banned words and `ContainsAny` tells whether a text holds one, each in one
// pass over the text's UTF-16 units that never walks a failure link: every state carries the
// edges of its failure chain, and the first unit of a match goes through a 65,536-entry table.
//
// Masking: at each position the words ending there are tried longest first and the first
// one that passes its boundary test is masked (so a longer word that fails does not hide a
// shorter one). A word starting with an ASCII letter must stand alone: white space or the
// text's start before it, white space or the text's end after it. White space inside a
// match is kept. While a field is being typed in, the end of its text is no boundary.
//
// Until the list is ready, and with the game's check switched off, texts pass unchanged;
// `loadState` tells the scripts which (pending, ready, failed), and a failed load may be
// tried again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lua {
class Module;
}

namespace corva::ui {

class IllegalWords {
  public:
    enum class LoadState { None = 0, Pending = 1, Ready = 2, Failed = 3 };

    // A state of the finished automaton.
    class TrieNodeEx {
      public:
        bool End = false;
        // Word indexes without repeats: the word ending exactly here, then those ending at
        // its suffixes, longest first.
        std::vector<int> Results;
        uint32_t minflag = 4294967295u;
        uint32_t maxflag = 0;

        void Add(char16_t c, TrieNodeEx* next);
        void SetResults(int index);
        bool HasKey(char16_t c) const { return TryGetValue(c) != nullptr; }
        TrieNodeEx* TryGetValue(char16_t c) const {
            if (c < minflag || c > maxflag) return nullptr;
            return Find(c);
        }
        size_t edgeCount() const { return keys_.size(); }
        const std::vector<char16_t>& keys() const { return keys_; }
        const std::vector<TrieNodeEx*>& values() const { return values_; }

      private:
        TrieNodeEx* Find(char16_t c) const;
        // m_values: sorted units and their next states.
        std::vector<char16_t> keys_;
        std::vector<TrieNodeEx*> values_;
    };

    // The matcher: a word list and, once built, its automaton.
    class _IllegalWords {
      public:
        _IllegalWords();
        ~_IllegalWords();
        // Stores the words and builds; the automaton is published last.
        void SetKeywords(std::vector<std::u16string> keywords);
        bool built() const { return automaton_.load(std::memory_order_acquire) != nullptr; }
        // Unchanged (and false) before the build. `endIsBoundary` false: the end of the text
        // does not count as white space (a field still being typed in).
        std::u16string Replace(std::u16string_view text, char16_t replaceChar,
                               bool endIsBoundary = true) const;
        // Masks in place; true when something was masked.
        bool ReplaceInPlace(std::u16string& text, char16_t replaceChar,
                            bool endIsBoundary = true) const;
        // Over UTF-8: the masked text in `out`; false (out untouched) when nothing was masked.
        bool ReplaceUtf8(std::string_view text, char16_t replaceChar, bool endIsBoundary,
                         std::string& out) const;
        bool ContainsAny(std::u16string_view text) const;
        // The same over UTF-8, decoded on the fly.
        bool ContainsAnyUtf8(std::string_view text) const;
        // The automaton's size, for the benchmarks.
        size_t stateCount() const;
        size_t edgeCount() const;
        // Drops the words and the automaton (no build may be running).
        void Clear();

      private:
        // The words (in file order, a word's index its identity), states and first table.
        struct Automaton;
        std::atomic<Automaton*> automaton_{nullptr};
        std::unique_ptr<Automaton> owned_;
    };

    // False when no file is at the path. True otherwise: a list already loading or loaded is
    // kept (whatever the path); else the read and build are queued on the worker.
    static bool Load(const std::string& file);
    // UTF-8 in and out; "" for an empty text.
    static std::string Replace(const std::string& text, char16_t replaceChar);
    // As Replace, for a field being typed in: the text's end is no boundary.
    static std::string ReplaceWhileTyping(const std::string& text, char16_t replaceChar);
    static bool ContainsAny(const std::string& text);
    static LoadState loadState() { return s_State.load(std::memory_order_acquire); }

    // Reads a word list: a byte-order mark skipped, lines split at LF, CRLF and CR, each
    // decoded from UTF-8 (malformed bytes as U+FFFD). Empty lines are kept (they match
    // nothing).
    static std::vector<std::u16string> ReadWordList(std::string_view bytes);

    static _IllegalWords& matcher() { return s_IllegalWords; }
    static void Bind(lua::Module& m);
    // Back to no list (tests; the worker must be idle).
    static void Reset();

  private:
    static bool CheckOff();
    static std::string Mask(const std::string& text, char16_t replaceChar, bool endIsBoundary);
    static inline _IllegalWords s_IllegalWords;
    static inline std::atomic<LoadState> s_State{LoadState::None};
};

// UTF-8 and UTF-16 at the filter's boundary; malformed input becomes U+FFFD.
std::u16string FilterUtf8ToUtf16(std::string_view s);
std::string FilterUtf16ToUtf8(std::u16string_view s);
bool IsUnicodeWhiteSpace(char16_t c);

}  // namespace corva::ui
