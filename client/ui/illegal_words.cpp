#include "client/ui/illegal_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "client/core/game_client.h"
#include "client/core/sched.h"
#include "engine/assets/file_io.h"
#include "lua/binder.h"

namespace corva::ui {

// ---- UTF-8 and UTF-16 ----

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD and skips the
// bytes that cannot begin a sequence.
inline char32_t DecodeOne(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return ++i, b0;
    // The common three-byte forms (no second-byte limits for these lead bytes) first.
    if (((b0 >= 0xE1 && b0 <= 0xEC) || b0 >= 0xEE) && b0 <= 0xEF && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
            i += 3;
            return (static_cast<char32_t>(b0 & 0x0F) << 12) |
                   (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
        }
    }
    int len;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2, cp = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, cp = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, cp = b0 & 0x07;
    else
        return ++i, kReplacement;
    size_t j = i + 1;
    for (int k = 1; k < len; ++k, ++j) {
        if (j >= s.size()) return i = j, kReplacement;
        const auto b = static_cast<unsigned char>(s[j]);
        // The second byte's range rules out overlong forms, surrogates and values past
        // U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        if (b < lo || b > hi) return i = j, kReplacement;
        cp = (cp << 6) | (b & 0x3F);
    }
    i = j;
    return cp;
}

template <class F>
inline void ForEachUnit(std::string_view s, F f) {
    size_t i = 0;
    while (i < s.size()) {
        const char32_t cp = DecodeOne(s, i);
        if (cp < 0x10000) {
            if (!f(static_cast<char16_t>(cp))) return;
        } else {
            if (!f(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)))) return;
            if (!f(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)))) return;
        }
    }
}

void DecodeInto(std::string_view s, std::u16string& out) {
    out.resize(s.size());  // never more units than bytes
    char16_t* p = out.data();
    ForEachUnit(s, [&](char16_t c) {
        *p++ = c;
        return true;
    });
    out.resize(static_cast<size_t>(p - out.data()));
}

inline bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::u16string FilterUtf8ToUtf16(std::string_view s) {
    std::u16string out;
    DecodeInto(s, out);
    return out;
}

std::string FilterUtf16ToUtf8(std::u16string_view s) {
    std::string out(s.size() * 3, '\0');  // a unit is at most three bytes, a pair four
    char* p = out.data();
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;  // a lone surrogate
        }
        if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

bool IsUnicodeWhiteSpace(char16_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// ---- states ----

void IllegalWords::TrieNodeEx::Add(char16_t c, TrieNodeEx* next) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), c);
    const auto at = it - keys_.begin();
    if (it != keys_.end() && *it == c) {
        values_[static_cast<size_t>(at)] = next;
        return;
    }
    keys_.insert(it, c);
    values_.insert(values_.begin() + at, next);
    minflag = std::min<uint32_t>(minflag, c);
    maxflag = std::max<uint32_t>(maxflag, c);
}

void IllegalWords::TrieNodeEx::SetResults(int index) {
    End = true;
    if (std::find(Results.begin(), Results.end(), index) == Results.end()) Results.push_back(index);
}

IllegalWords::TrieNodeEx* IllegalWords::TrieNodeEx::Find(char16_t c) const {
    const size_t n = keys_.size();
    if (n <= 8) {
        for (size_t i = 0; i < n; ++i)
            if (keys_[i] == c) return values_[i];
        return nullptr;
    }
    auto it = std::lower_bound(keys_.begin(), keys_.end(), c);
    return it != keys_.end() && *it == c ? values_[static_cast<size_t>(it - keys_.begin())]
                                         : nullptr;
}

// ---- the matcher ----

// The finished states packed for scanning (this layout for lists of more than 65,536 states;
// smaller lists take the 64-byte lines further down): each state is a run of 32-bit words in one
// arena (its key range, flags, where its words' lengths are, then its edges), so a step touches one
// place. Edges are a table over the key range when that is dense, else sorted units (compared eight
// at a time) followed by their next states. The start state is a table over every unit. An edge's
// value is the next state's offset with the next state's end flag on top, so a scan learns of a
// match without touching the state. A missing edge (0) falls back to the start state's table, which
// holds the edges of every failure chain's end.
struct IllegalWords::_IllegalWords::Automaton {
    static constexpr uint32_t kEnd = 1u << 31;
    static constexpr uint32_t kDense = 1u << 30;
    static constexpr uint32_t kCount = kDense - 1;
    static constexpr uint32_t kOffset = kEnd - 1;
    std::vector<uint32_t> arena;
    // The lengths of the words ending at each End state, longest first.
    std::vector<uint32_t> lengths;
    // The start state's edges: arena + kRoot + 4.
    static constexpr uint32_t kRoot = 0;
    size_t states = 0;
    size_t edges = 0;
    size_t maxWord = 0;
    struct Hit {
        uint32_t at;
        uint32_t state;
    };
    static constexpr size_t kChains = 4;
    template <bool Compact>
    void FindEnds(std::u16string_view t, std::vector<Hit>& hits) const;

    // Lists of up to 65,536 states are packed smaller: each state in one 64-byte line at
    // its index, edges as 16-bit state indexes (0, the start state, for none). A line holds
    // a flag word (end flag, kind, count), the first key of a table, and then a table of up
    // to 30 edges, or up to 14 sorted units (padded to 16, compared eight at a time) and
    // their next states. A state with more edges points into `wide`. The footprint is about
    // half, and a step touches one line.
    struct alignas(64) Line {
        uint16_t w[32];
    };
    static constexpr uint32_t kLineEnd = 1u << 15;
    static constexpr uint32_t kLineKind = 13;
    enum LineKind : uint32_t { kTable = 0, kKeys = 1, kWideTable = 2, kWideKeys = 3 };
    static constexpr uint32_t kTableMax = 30;
    static constexpr uint32_t kKeysMax = 14;
    bool compact = false;
    std::vector<Line> lines;
    // Rows of states too wide for their line: the first key and the span less one, then the
    // edges; or the unit count (two words), the units padded to eight, then the next states.
    std::vector<uint16_t> wide;
    // The state after each unit from the start.
    std::vector<uint16_t> first;
    // Where each state's word lengths begin in `lengths` (one more entry at the end).
    std::vector<uint32_t> wordsAt;

    uint32_t WideStep(const uint16_t* a, char16_t c) const;
    uint32_t LineStep(uint32_t s, char16_t c) const {
        const uint16_t* a = lines[s].w;
        const uint32_t w0 = a[0];
        const uint32_t kind = (w0 >> kLineKind) & 3;
        const uint32_t n = w0 & 0x1FFF;
        uint32_t v;
        if (kind == kTable) {
            const uint32_t idx = static_cast<uint32_t>(c) - a[1];
            const uint32_t inMask = 0u - static_cast<uint32_t>(idx < n);
            v = a[2 + (idx & inMask)] & inMask;
        } else if (kind == kKeys) {
            uint32_t at = 16;
#if defined(__SSE2__)
            const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
            const __m128i k0 = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i*>(a + 8));
            // The units sit at w[2..16) (then padding): the two flag words are masked off.
            const uint32_t m =
                (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(k0, needle))) |
                 (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(k1, needle))) << 16)) &
                ~0xFu;
            if (m) at = (static_cast<uint32_t>(__builtin_ctz(m)) >> 1) - 2;
#else
            for (uint32_t k = 0; k < n; ++k)
                if (a[2 + k] == c) {
                    at = k;
                    break;
                }
#endif
            v = at < n ? a[18 + at] : 0;
        } else {
            v = WideStep(a, c);
        }
        // The start table is read either way: no branch on whether the edge was there.
        return v | (first[c] & (0u - static_cast<uint32_t>(v == 0)));
    }
    bool LineIsEnd(uint32_t s) const {
        return (lines[s].w[0] & kLineEnd) != 0;
    }

    template <bool Compact>
    uint32_t StepAs(uint32_t s, char16_t c) const {
        if constexpr (Compact)
            return LineStep(s, c);
        else
            return Step(s, c);
    }
    template <bool Compact>
    bool EndAs(uint32_t s) const {
        if constexpr (Compact)
            return LineIsEnd(s);
        else
            return End(s);
    }
    // The lengths of the words ending at an End state, longest first, and their count.
    std::pair<const uint32_t*, uint32_t> Words(uint32_t s) const {
        if (compact) return {lengths.data() + wordsAt[s], wordsAt[s + 1] - wordsAt[s]};
        return {lengths.data() + State(s)[2], State(s)[3]};
    }
    template <class F>
    auto Dispatch(F f) const {
        return compact ? f(std::true_type{}) : f(std::false_type{});
    }

    static bool End(uint32_t s) {
        return (s & kEnd) != 0;
    }
    const uint32_t* State(uint32_t s) const {
        return arena.data() + (s & kOffset);
    }
    uint32_t Step(uint32_t s, char16_t c) const {
        const uint32_t* a = State(s);
        const uint32_t range = a[0];
        const uint32_t info = a[1];
        const uint32_t idx = static_cast<uint32_t>(c) - (range & 0xFFFF);
        const bool in = idx <= (range >> 16);
        uint32_t v;
        // Without branches on the key: the loads of interleaved scans overlap.
        const uint32_t inMask = 0u - static_cast<uint32_t>(in);
        const uint32_t start = arena[kRoot + 4 + c];
        if (info & kDense) {
            v = a[4 + (idx & inMask)] & inMask;
        } else {
            const uint32_t n = info & kCount;
            const auto* keys = reinterpret_cast<const uint16_t*>(a + 4);
            uint32_t at = n;
#if defined(__SSE2__)
            const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
            for (uint32_t b = 0; b < n; b += 8) {
                const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + b));
                const uint32_t m =
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(k, needle)));
                if (m) {
                    at = b + (static_cast<uint32_t>(__builtin_ctz(m)) >> 1);
                    break;
                }
            }
#else
            for (uint32_t k = 0; k < n; ++k)
                if (keys[k] == c) {
                    at = k;
                    break;
                }
#endif
            const uint32_t* values = a + 4 + ((n + 7) / 8) * 4;
            v = at < n ? values[at] : 0;
        }
        return v | (start & (0u - static_cast<uint32_t>(v == 0)));
    }
    void Pack(const std::vector<TrieNodeEx>& states, const std::vector<std::u16string>& words,
              const std::vector<std::pair<char16_t, size_t>>& firstEdges);
    void PackLines(const std::vector<TrieNodeEx>& states, const std::vector<std::u16string>& words,
                   const std::vector<std::pair<char16_t, size_t>>& firstEdges);
};

uint32_t IllegalWords::_IllegalWords::Automaton::WideStep(const uint16_t* a, char16_t c) const {
    const uint32_t off = a[2] | (static_cast<uint32_t>(a[3]) << 16);
    const uint16_t* r = wide.data() + off;
    if (((a[0] >> kLineKind) & 3) == kWideTable) {
        const uint32_t idx = static_cast<uint32_t>(c) - r[0];
        return idx <= r[1] ? r[2 + idx] : 0;
    }
    const uint32_t n = r[0] | (static_cast<uint32_t>(r[1]) << 16);
    const uint16_t* keys = r + 2;
    const auto* end = keys + n;
    const auto* it = std::lower_bound(keys, end, static_cast<uint16_t>(c));
    return it != end && *it == c ? keys[((n + 7) / 8) * 8 + static_cast<uint32_t>(it - keys)] : 0;
}

void IllegalWords::_IllegalWords::Automaton::PackLines(
    const std::vector<TrieNodeEx>& nodes, const std::vector<std::u16string>& words,
    const std::vector<std::pair<char16_t, size_t>>& firstEdges) {
    compact = true;
    states = nodes.size();
    lines.assign(nodes.size(), Line{});
    wordsAt.assign(nodes.size() + 1, 0);
    first.assign(65536, 0);
    edges = 0;
    auto index = [&](const TrieNodeEx* n) { return static_cast<uint16_t>(n - nodes.data()); };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TrieNodeEx& n = nodes[i];
        edges += n.keys().size();
        wordsAt[i] = static_cast<uint32_t>(lengths.size());
        if (i > 0)
            for (int w : n.Results) {
                const size_t len = words[static_cast<size_t>(w)].size();
                maxWord = std::max(maxWord, len);
                lengths.push_back(static_cast<uint32_t>(len));
            }
        if (i == 0) continue;  // the start state: no edges of its own, `first` instead
        uint16_t* a = lines[i].w;
        const auto& keys = n.keys();
        const size_t k = keys.size();
        const uint32_t span = k ? n.maxflag - n.minflag + 1 : 0;
        const uint32_t end = n.End ? kLineEnd : 0;
        if (k == 0 || span <= kTableMax) {
            a[0] = static_cast<uint16_t>(end | (kTable << kLineKind) | span);
            a[1] = static_cast<uint16_t>(k ? n.minflag : 0);
            for (size_t e = 0; e < k; ++e) a[2 + keys[e] - n.minflag] = index(n.values()[e]);
        } else if (k <= kKeysMax) {
            a[0] = static_cast<uint16_t>(end | (kKeys << kLineKind) | k);
            for (size_t e = 0; e < 16; ++e) a[2 + e] = keys[e < k ? e : k - 1];
            for (size_t e = 0; e < k; ++e) a[18 + e] = index(n.values()[e]);
        } else {
            const size_t off = wide.size();
            if (off > 0xFFFFFFFFu) throw std::length_error("the banned-word list is too large");
            a[2] = static_cast<uint16_t>(off & 0xFFFF);
            a[3] = static_cast<uint16_t>(off >> 16);
            if (span <= 2 * k + 8) {
                a[0] = static_cast<uint16_t>(end | (kWideTable << kLineKind));
                wide.resize(off + 2 + span, 0);
                wide[off] = static_cast<uint16_t>(n.minflag);
                wide[off + 1] = static_cast<uint16_t>(span - 1);
                for (size_t e = 0; e < k; ++e)
                    wide[off + 2 + keys[e] - n.minflag] = index(n.values()[e]);
            } else {
                a[0] = static_cast<uint16_t>(end | (kWideKeys << kLineKind));
                const size_t padded = ((k + 7) / 8) * 8;
                wide.resize(off + 2 + padded + k, 0);
                wide[off] = static_cast<uint16_t>(k & 0xFFFF);
                wide[off + 1] = static_cast<uint16_t>(k >> 16);
                for (size_t e = 0; e < padded; ++e) wide[off + 2 + e] = keys[e < k ? e : k - 1];
                for (size_t e = 0; e < k; ++e) wide[off + 2 + padded + e] = index(n.values()[e]);
            }
        }
    }
    wordsAt[nodes.size()] = static_cast<uint32_t>(lengths.size());
    for (auto [c, i] : firstEdges) first[c] = static_cast<uint16_t>(i);
}

void IllegalWords::_IllegalWords::Automaton::Pack(
    const std::vector<TrieNodeEx>& nodes, const std::vector<std::u16string>& words,
    const std::vector<std::pair<char16_t, size_t>>& firstEdges) {
    states = nodes.size();
    std::vector<uint32_t> offset(nodes.size());
    auto dense = [](const TrieNodeEx& n) {
        return !n.keys().empty() && n.maxflag - n.minflag + 1 <= 2 * n.keys().size() + 8;
    };
    auto sparseWords = [](size_t n) { return ((n + 7) / 8) * 4 + n; };
    size_t at = 4 + 65536;  // the start state first
    edges = nodes.empty() ? 0 : nodes[0].keys().size();
    for (size_t i = 1; i < nodes.size(); ++i) {
        const TrieNodeEx& n = nodes[i];
        offset[i] = static_cast<uint32_t>(at);
        at += 4 + (dense(n) ? n.maxflag - n.minflag + 1 : sparseWords(n.keys().size()));
        edges += n.keys().size();
    }
    if (at > kOffset) throw std::length_error("the banned-word list is too large");
    arena.assign(at, 0);
    auto ref = [&](const TrieNodeEx* n) {
        const auto i = static_cast<size_t>(n - nodes.data());
        return offset[i] | (n->End ? kEnd : 0);
    };
    for (size_t i = 1; i < nodes.size(); ++i) {
        const TrieNodeEx& n = nodes[i];
        uint32_t* a = arena.data() + offset[i];
        const auto& keys = n.keys();
        const bool d = dense(n);
        // No keys: a range no unit falls in.
        a[0] = keys.empty() ? 0xFFFFu : (n.minflag | ((n.maxflag - n.minflag) << 16));
        a[1] = static_cast<uint32_t>(keys.size()) | (n.End ? kEnd : 0) | (d ? kDense : 0);
        a[2] = static_cast<uint32_t>(lengths.size());
        a[3] = static_cast<uint32_t>(n.Results.size());
        for (int w : n.Results) {
            const size_t len = words[static_cast<size_t>(w)].size();
            maxWord = std::max(maxWord, len);
            lengths.push_back(static_cast<uint32_t>(len));
        }
        uint32_t* e = a + 4;
        if (d) {
            for (size_t k = 0; k < keys.size(); ++k) e[keys[k] - n.minflag] = ref(n.values()[k]);
        } else {
            auto* u = reinterpret_cast<uint16_t*>(e);
            const size_t padded = ((keys.size() + 7) / 8) * 8;
            for (size_t k = 0; k < padded; ++k) u[k] = keys[k < keys.size() ? k : keys.size() - 1];
            uint32_t* values = e + padded / 2;
            for (size_t k = 0; k < keys.size(); ++k) values[k] = ref(n.values()[k]);
        }
    }
    // The start state: every unit, missing ones back to itself.
    arena[kRoot + 0] = 0xFFFFu << 16;
    arena[kRoot + 1] = 65536 | kDense;
    for (size_t c = 0; c < 65536; ++c) arena[kRoot + 4 + c] = kRoot | 0;
    for (auto [c, i] : firstEdges) arena[kRoot + 4 + c] = ref(&nodes[i]);
}

namespace {

// The build-time trie node.
struct TrieNode {
    int Index = 0;
    int Layer = 0;
    bool End = false;
    char16_t Char = 0;
    std::vector<int> Results;
    // m_values, sorted by unit.
    std::vector<std::pair<char16_t, TrieNode*>> m_values;
    TrieNode* Failure = nullptr;
    TrieNode* Parent = nullptr;

    TrieNode* Get(char16_t c) const {
        auto it = std::lower_bound(m_values.begin(), m_values.end(), c,
                                   [](const auto& e, char16_t u) { return e.first < u; });
        return it != m_values.end() && it->first == c ? it->second : nullptr;
    }
    // The child for c, and whether it was made now.
    std::pair<TrieNode*, bool> Add(char16_t c, std::deque<TrieNode>& pool) {
        auto it = std::lower_bound(m_values.begin(), m_values.end(), c,
                                   [](const auto& e, char16_t u) { return e.first < u; });
        if (it != m_values.end() && it->first == c) return {it->second, false};
        TrieNode& n = pool.emplace_back();
        n.Char = c;
        n.Parent = this;
        m_values.insert(it, {c, &n});
        return {&n, true};
    }
    void SetResults(int index) {
        End = true;
        Results.push_back(index);
    }
};

}  // namespace

IllegalWords::_IllegalWords::_IllegalWords() = default;
IllegalWords::_IllegalWords::~_IllegalWords() = default;

void IllegalWords::_IllegalWords::SetKeywords(std::vector<std::u16string> keywords) {
    auto a = std::make_unique<Automaton>();
    const std::vector<std::u16string> words = std::move(keywords);
    // 1. The trie, with the nodes of each layer in order of creation.
    std::deque<TrieNode> pool;
    TrieNode& root = pool.emplace_back();
    std::vector<std::vector<TrieNode*>> layers(1, {&root});
    for (size_t w = 0; w < words.size(); ++w) {
        TrieNode* n = &root;
        const std::u16string& word = words[w];
        for (size_t j = 0; j < word.size(); ++j) {
            auto [child, made] = n->Add(word[j], pool);
            if (made) {
                child->Layer = static_cast<int>(j) + 1;
                if (layers.size() <= j + 1) layers.resize(j + 2);
                layers[j + 1].push_back(child);
            }
            n = child;
        }
        n->SetResults(static_cast<int>(w));  // an empty word marks the root, never visited
    }
    // 2. Breadth-first order.
    std::vector<TrieNode*> order;
    order.reserve(pool.size());
    for (auto& layer : layers)
        for (TrieNode* n : layer) {
            n->Index = static_cast<int>(order.size());
            order.push_back(n);
        }
    // 3. Failure links; a node takes the words of the node its failure lands on.
    for (size_t k = 1; k < order.size(); ++k) {
        TrieNode* n = order[k];
        TrieNode* r = n->Parent->Failure;
        while (r && !r->Get(n->Char)) r = r->Failure;
        if (r) {
            n->Failure = r->Get(n->Char);
            for (int idx : n->Failure->Results) n->SetResults(idx);
        } else {
            n->Failure = &root;
        }
    }
    root.Failure = &root;
    // 4. States: own edges, then the edges and words of the failure chain (the nearest node
    // wins), so scanning never follows a failure link.
    std::vector<TrieNodeEx> states(order.size());
    std::vector<std::pair<char16_t, TrieNodeEx*>> edges;
    for (TrieNode* n : order) {
        TrieNodeEx& s = states[static_cast<size_t>(n->Index)];
        for (int idx : n->Results) s.SetResults(idx);
        edges.clear();
        for (auto& [c, child] : n->m_values)
            edges.emplace_back(c, &states[static_cast<size_t>(child->Index)]);
        for (TrieNode* f = n->Failure; f && f != &root; f = f->Failure) {
            for (auto& [c, child] : f->m_values)
                edges.emplace_back(c, &states[static_cast<size_t>(child->Index)]);
            for (int idx : f->Results) s.SetResults(idx);
        }
        std::stable_sort(edges.begin(), edges.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < edges.size(); ++i)
            if (i == 0 || edges[i].first != edges[i - 1].first)
                s.Add(edges[i].first, edges[i].second);
    }
    std::vector<std::pair<char16_t, size_t>> firstEdges;
    for (auto& [c, child] : root.m_values)
        firstEdges.emplace_back(c, static_cast<size_t>(child->Index));
    if (states.size() <= 65536)
        a->PackLines(states, words, firstEdges);
    else
        a->Pack(states, words, firstEdges);
    // Published last and whole: a scan sees no automaton or a finished one.
    Automaton* done = a.get();
    Automaton* old = automaton_.exchange(nullptr, std::memory_order_acq_rel);
    (void)old;  // only ever replaced after a failed build, which published nothing
    owned_ = std::move(a);
    automaton_.store(done, std::memory_order_release);
}

void IllegalWords::_IllegalWords::Clear() {
    automaton_.store(nullptr, std::memory_order_release);
    owned_.reset();
}

size_t IllegalWords::_IllegalWords::stateCount() const {
    const Automaton* a = automaton_.load(std::memory_order_acquire);
    return a ? a->states : 0;
}

size_t IllegalWords::_IllegalWords::edgeCount() const {
    const Automaton* a = automaton_.load(std::memory_order_acquire);
    return a ? a->edges : 0;
}

bool IllegalWords::_IllegalWords::ReplaceInPlace(std::u16string& work, char16_t replaceChar,
                                                 bool endIsBoundary) const {
    const Automaton* a = automaton_.load(std::memory_order_acquire);
    if (!a) return false;
    const size_t n = work.size();
    thread_local std::vector<Automaton::Hit> hits;
    a->Dispatch([&](auto compact) { a->FindEnds<decltype(compact)::value>(work, hits); });
    bool masked = false;
    for (const Automaton::Hit& h : hits) {
        const size_t i = h.at;
        const uint32_t state = h.state;
        // Longest first; the first word that may stand here is masked.
        const auto [lens, count] = a->Words(state);
        for (uint32_t r = 0; r < count; ++r) {
            const size_t len = lens[r];
            const size_t start = i + 1 - len;
            if (IsAsciiLetter(work[start])) {
                const bool before = start == 0 || IsUnicodeWhiteSpace(work[start - 1]);
                const bool after = i + 1 == n ? endIsBoundary : IsUnicodeWhiteSpace(work[i + 1]);
                if (!before || !after) continue;
            }
            for (size_t k = start; k <= i; ++k)
                if (!IsUnicodeWhiteSpace(work[k])) work[k] = replaceChar;
            masked = true;
            break;
        }
    }
    return masked;
}

template <bool Compact>
void IllegalWords::_IllegalWords::Automaton::FindEnds(std::u16string_view t,
                                                      std::vector<Hit>& hits) const {
    hits.clear();
    const size_t n = t.size();
    const size_t warm = maxWord > 0 ? maxWord - 1 : 0;
    constexpr size_t K = kChains;
    if (n < K * (2 * warm + 256)) {
        uint32_t s = kRoot;
        for (size_t i = 0; i < n; ++i) {
            s = StepAs<Compact>(s, t[i]);
            if (EndAs<Compact>(s)) hits.push_back({static_cast<uint32_t>(i), s});
        }
        return;
    }
    // Each chain writes a hit at every step and moves on only past a match: no branch on
    // the match, whose mispredictions would stall the other chains' loads.
    thread_local std::vector<Hit> per[K];
    const size_t piece = n / K;
    size_t pos[K], stop[K], first[K];
    Hit* out[K];
    uint32_t st[K] = {};
    for (size_t j = 0; j < K; ++j) {
        first[j] = j * piece;
        pos[j] = j == 0 ? 0 : first[j] - warm;
        stop[j] = j + 1 == K ? n : (j + 1) * piece;
        if (per[j].size() < stop[j] - pos[j]) per[j].resize(stop[j] - pos[j]);
        out[j] = per[j].data();
    }
    auto step = [&](size_t j, size_t i) {
        st[j] = StepAs<Compact>(st[j], t[i]);
        *out[j] = {static_cast<uint32_t>(i), st[j]};
        out[j] += static_cast<size_t>(EndAs<Compact>(st[j]) & (i >= first[j]));
    };
    size_t rounds = stop[0] - pos[0];
    for (size_t j = 1; j < K; ++j) rounds = std::min(rounds, stop[j] - pos[j]);
    for (size_t r = 0; r < rounds; ++r)
        for (size_t j = 0; j < K; ++j) step(j, pos[j] + r);
    for (size_t j = 0; j < K; ++j) {
        for (size_t i = pos[j] + rounds; i < stop[j]; ++i) step(j, i);
        hits.insert(hits.end(), per[j].data(), out[j]);
    }
}

bool IllegalWords::_IllegalWords::ReplaceUtf8(std::string_view text, char16_t replaceChar,
                                              bool endIsBoundary, std::string& out) const {
    thread_local std::u16string work;
    DecodeInto(text, work);
    if (!ReplaceInPlace(work, replaceChar, endIsBoundary)) return false;
    out = FilterUtf16ToUtf8(work);
    return true;
}

std::u16string IllegalWords::_IllegalWords::Replace(std::u16string_view text, char16_t replaceChar,
                                                    bool endIsBoundary) const {
    std::u16string work(text);
    ReplaceInPlace(work, replaceChar, endIsBoundary);
    return work;
}

bool IllegalWords::_IllegalWords::ContainsAny(std::u16string_view text) const {
    const Automaton* a = automaton_.load(std::memory_order_acquire);
    if (!a) return false;
    return a->Dispatch([&](auto compact) {
        constexpr bool C = decltype(compact)::value;
        uint32_t state = Automaton::kRoot;
        for (char16_t c : text) {
            state = a->StepAs<C>(state, c);
            if (a->EndAs<C>(state)) return true;
        }
        return false;
    });
}

bool IllegalWords::_IllegalWords::ContainsAnyUtf8(std::string_view text) const {
    const Automaton* a = automaton_.load(std::memory_order_acquire);
    if (!a) return false;
    return a->Dispatch([&](auto compact) {
        constexpr bool C = decltype(compact)::value;
        uint32_t state = Automaton::kRoot;
        bool found = false;
        ForEachUnit(text, [&](char16_t c) {
            state = a->StepAs<C>(state, c);
            found = a->EndAs<C>(state);
            return !found;
        });
        return found;
    });
}

// ---- the facade ----

std::vector<std::u16string> IllegalWords::ReadWordList(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') continue;
        if (i == bytes.size() && start == i) break;  // no line after the last line end
        lines.push_back(FilterUtf8ToUtf16(bytes.substr(start, i - start)));
        if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

bool IllegalWords::Load(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const LoadState st = loadState();
    if (st == LoadState::Pending || st == LoadState::Ready) return true;
    s_State.store(LoadState::Pending, std::memory_order_release);
    Sched::Instance()->AsyncCall(Action([file] {
        try {
            std::vector<uint8_t> bytes;
            const engine::FileError err = engine::ReadFileBytes(file, bytes);
            if (err != engine::FileError::None)
                throw std::runtime_error("the banned-word list '" + file + "' could not be read");
            s_IllegalWords.SetKeywords(ReadWordList(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            s_State.store(LoadState::Ready, std::memory_order_release);
        } catch (...) {
            // The worker logs the failure; the scripts see the state and may load again.
            s_State.store(LoadState::Failed, std::memory_order_release);
            throw;
        }
    }));
    return true;
}

bool IllegalWords::CheckOff() {
    // No client yet: the check stays on.
    IGameSetting* s = GameClient::Setting();
    return s && s->DisableInllegalWordsCheck();
}

std::string IllegalWords::Mask(const std::string& text, char16_t replaceChar, bool endIsBoundary) {
    if (text.empty()) return {};
    if (CheckOff() || !s_IllegalWords.built()) return text;
    std::string out;
    // Nothing masked: the text as it came, byte for byte.
    return s_IllegalWords.ReplaceUtf8(text, replaceChar, endIsBoundary, out) ? out : text;
}

std::string IllegalWords::Replace(const std::string& text, char16_t replaceChar) {
    return Mask(text, replaceChar, true);
}

std::string IllegalWords::ReplaceWhileTyping(const std::string& text, char16_t replaceChar) {
    return Mask(text, replaceChar, false);
}

bool IllegalWords::ContainsAny(const std::string& text) {
    if (text.empty() || CheckOff()) return false;
    return s_IllegalWords.ContainsAnyUtf8(text);
}

void IllegalWords::Reset() {
    s_IllegalWords.Clear();
    s_State.store(LoadState::None, std::memory_order_release);
}

void IllegalWords::Bind(lua::Module& m) {
    // The mask comes as a one-character string or as a character code.
    auto maskOf = [](const lua::Value& v) -> char16_t {
        if (v.Type() == LUA_TNUMBER) {
            const double n = v.As<double>().value_or(42);
            return n >= 0 && n < 65536 ? static_cast<char16_t>(n) : u'*';
        }
        if (auto s = v.As<std::string>(); s && !s->empty()) return FilterUtf8ToUtf16(*s)[0];
        return u'*';
    };
    lua::Class<IllegalWords>(m, "IllegalWords")
        .Enum("LoadState", {{"None", LoadState::None},
                            {"Pending", LoadState::Pending},
                            {"Ready", LoadState::Ready},
                            {"Failed", LoadState::Failed}})
        .Static("Load", &IllegalWords::Load)
        .Static("Replace", [maskOf](const std::string& text,
                                    const lua::Value& mask) { return Replace(text, maskOf(mask)); })
        .Static("ContainsAny", &IllegalWords::ContainsAny)
        .StaticProperty("loadState", [] { return static_cast<int>(loadState()); });
}

}  // namespace corva::ui
