#include "client/net/quicklz.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace corva::qlz {

namespace {

// Positions past raw size - 11 are always literals; matches end 4 bytes before the end.
constexpr int64_t kLiteralTail = 11;
constexpr size_t kMatchEndGuard = 4;
constexpr size_t kMaxMatch = 255;
constexpr size_t kMaxOffset = 131071;
constexpr uint32_t kHashMask = 4095;
constexpr size_t kBucketDepth = 16;
// Below this many bytes resetting the counters of the input's own buckets beats a clear.
constexpr size_t kSmallInput = 128;
// The largest output one block byte can stand for (a 3-byte level-1 code of length 255).
constexpr size_t kMaxExpansion = 86;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint32_t HashOf(uint32_t v) {
    return ((v >> 12) ^ v) & kHashMask;
}
uint32_t Hash3(const uint8_t* p) {
    return HashOf(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
}

// How far a and b agree from byte 3 on (the first 3 are known equal), up to limit; both
// may be read up to limit.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t len = 3;
    if constexpr (std::endian::native == std::endian::little) {
        while (len + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) return len + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
            len += 8;
        }
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

bool Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Level-3 match finder state, one per thread: 256 KiB is too much to clear per message,
// so only the counters are reset.
struct CompressState {
    uint32_t pos[kHashMask + 1][kBucketDepth];
    uint8_t count[kHashMask + 1];
};

CompressState& ThreadState() {
    thread_local std::unique_ptr<CompressState> state = std::make_unique<CompressState>();
    return *state;
}

void WriteHeader(uint8_t* out, uint8_t flags, size_t blockSize, size_t rawSize) {
    out[0] = flags;
    PutLe32(out + 1, static_cast<uint32_t>(blockSize));
    PutLe32(out + 5, static_cast<uint32_t>(rawSize));
}

void Store(std::span<const uint8_t> src, std::vector<uint8_t>& out) {
    out.resize(kLongHeader + src.size());
    WriteHeader(out.data(), 0x4E, out.size(), src.size());
    std::memcpy(out.data() + kLongHeader, src.data(), src.size());
}

}  // namespace

void Compress(std::span<const uint8_t> src, std::vector<uint8_t>& out) {
    const size_t n = src.size();
    if (n == 0) {
        out.clear();
        return;
    }
    // Worst case: every byte a literal, one control word per 31 of them. Every byte up to
    // the end is written, so what a reused buffer held needs no clearing.
    out.resize(kLongHeader + 4 + n + (n / 31 + 1) * 4);
    uint8_t* dst = out.data();
    const uint8_t* s = src.data();

    CompressState& st = ThreadState();
    // Only the buckets of positions that get hashed are read, so a short input resets just
    // those: the same output as clearing all 4 KiB, for less work.
    if (n < kSmallInput) {
        for (size_t p = 0; p + kMatchEndGuard < n; ++p)
            st.count[HashOf(Le32(s + p) & 0xFFFFFF)] = 0;
    } else {
        std::memset(st.count, 0, sizeof st.count);
    }

    size_t di = kLongHeader;
    size_t cwordAt = di;
    di += 4;
    uint32_t cword = 1u << 31;
    size_t si = 0;
    const int64_t lastMatchStart = static_cast<int64_t>(n) - kLiteralTail;

    while (static_cast<int64_t>(si) <= lastMatchStart) {
        if (cword & 1) {
            // Past half the input and not shrinking: store it instead.
            if (si > (n >> 1) && di > si - (si >> 5)) {
                Store(src, out);
                return;
            }
            PutLe32(dst + cwordAt, (cword >> 1) | (1u << 31));
            cwordAt = di;
            di += 4;
            cword = 1u << 31;
        }
        const uint32_t head = Le32(s + si) & 0xFFFFFF;
        const uint32_t h = HashOf(head);
        const uint32_t c = st.count[h];
        const size_t remaining = std::min(kMaxMatch, n - si - kMatchEndGuard);
        size_t best = 0;
        size_t bestOffset = 0;
        // Longest wins; on a tie the nearest. The bucket is a ring in insertion order, so
        // walking it newest first meets the nearest first, and a farther one must be longer.
        const uint32_t candidates = std::min<uint32_t>(kBucketDepth, c);
        for (uint32_t k = 0; k < candidates; ++k) {
            const size_t o = st.pos[h][(c - 1 - k) & (kBucketDepth - 1)];
            const size_t offset = si - o;
            if (offset < 3 || (Le32(s + o) & 0xFFFFFF) != head) continue;
            if (best != 0) {
                if (best == remaining) break;
                if (Le32(s + o + best - 3) != Le32(s + si + best - 3)) continue;
            }
            const size_t len = MatchLength(s + o, s + si, remaining);
            if (len > best) {
                best = len;
                bestOffset = offset;
            }
        }
        st.pos[h][c & (kBucketDepth - 1)] = static_cast<uint32_t>(si);
        st.count[h] = static_cast<uint8_t>(c + 1);

        if (best >= 3 && bestOffset < kMaxOffset) {
            // A run sends every position to one bucket: its counter stays in a register.
            uint32_t runH = h;
            uint8_t runC = st.count[h];
            for (size_t u = 1; u < best; ++u) {
                const uint32_t h2 = HashOf(Le32(s + si + u) & 0xFFFFFF);
                if (h2 != runH) {
                    st.count[runH] = runC;
                    runH = h2;
                    runC = st.count[h2];
                }
                st.pos[h2][runC & (kBucketDepth - 1)] = static_cast<uint32_t>(si + u);
                ++runC;
            }
            st.count[runH] = runC;
            cword = (cword >> 1) | (1u << 31);
            si += best;
            const uint32_t off = static_cast<uint32_t>(bestOffset);
            const uint32_t len = static_cast<uint32_t>(best);
            if (len == 3 && off <= 63) {
                dst[di++] = static_cast<uint8_t>(off << 2);
            } else if (len == 3 && off <= 16383) {
                const uint32_t u = (off << 2) | 1;
                dst[di++] = uint8_t(u);
                dst[di++] = uint8_t(u >> 8);
            } else if (len <= 18 && off <= 1023) {
                const uint32_t u = ((len - 3) << 2) | (off << 6) | 2;
                dst[di++] = uint8_t(u);
                dst[di++] = uint8_t(u >> 8);
            } else if (len <= 33) {
                const uint32_t u = ((len - 2) << 2) | (off << 7) | 3;
                dst[di++] = uint8_t(u);
                dst[di++] = uint8_t(u >> 8);
                dst[di++] = uint8_t(u >> 16);
            } else {
                PutLe32(dst + di, ((len - 3) << 7) | (off << 15) | 3);
                di += 4;
            }
        } else {
            dst[di++] = s[si++];
            cword >>= 1;
        }
    }
    while (si < n) {
        if (cword & 1) {
            PutLe32(dst + cwordAt, (cword >> 1) | (1u << 31));
            cwordAt = di;
            di += 4;
            cword = 1u << 31;
        }
        dst[di++] = s[si++];
        cword >>= 1;
    }
    while ((cword & 1) != 1) cword >>= 1;
    PutLe32(dst + cwordAt, (cword >> 1) | (1u << 31));
    WriteHeader(dst, 0x4F, di, n);
    out.resize(di);
}

std::vector<uint8_t> Compress(std::span<const uint8_t> src) {
    std::vector<uint8_t> out;
    Compress(src, out);
    return out;
}

namespace {

// Header facts, or why they are impossible; shared with Decompress so that the one parse
// costs no call.
inline const char* ParseHeader(const uint8_t* b, size_t size, BlockInfo& info) {
    if (size == 0) return "empty block";
    const uint8_t flags = b[0];
    if ((flags & 0xC0) != 0x40) return "bad flag byte";
    if (flags & 0x30) return "streaming block";
    const int level = (flags >> 2) & 3;
    if (level != 1 && level != 3) return "unsupported level";
    const bool longHeader = flags & 2;
    info.headerSize = longHeader ? kLongHeader : kShortHeader;
    if (size < info.headerSize) return "truncated header";
    if (longHeader) {
        info.blockSize = Le32(b + 1);
        info.rawSize = Le32(b + 5);
    } else {
        info.blockSize = b[1];
        info.rawSize = b[2];
    }
    if (info.blockSize < info.headerSize) return "block size below its header";
    if (info.blockSize > size) return "block size above the bytes given";
    info.compressed = flags & 1;
    info.level = level;
    return nullptr;
}

}  // namespace

bool ReadHeader(std::span<const uint8_t> block, BlockInfo& info, std::string* error) {
    const char* bad = ParseHeader(block.data(), block.size(), info);
    return bad ? Fail(error, bad) : true;
}

namespace {

// Room the fast loop keeps free past what an item writes: wide copies run over their end.
constexpr size_t kCopySlop = 16;
constexpr uint32_t kUnset = 0xFFFFFFFF;
// Below this output size the whole block is end zone: the exact loop alone is quicker.
constexpr size_t kFastMin = 32;

// Level 1 refers to earlier output by hash; the table follows the encoder's updates.
inline void HashUpTo(const uint8_t* d, uint32_t* table, int64_t& lastHashed, int64_t max) {
    while (lastHashed < max) {
        ++lastHashed;
        table[Hash3(d + lastHashed)] = static_cast<uint32_t>(lastHashed);
    }
}

// Literals are hashed only when a match is about to read the table, and the table is
// cleared only then: the same entries as hashing after every literal run, and no 16 KiB
// clear for a block without matches.
inline void CatchUp(const uint8_t* d, uint32_t* table, bool& ready, int64_t& lastHashed,
                    size_t di) {
    if (!ready) {
        std::memset(table, 0xFF, (kHashMask + 1) * sizeof *table);
        ready = true;
    }
    HashUpTo(d, table, lastHashed, static_cast<int64_t>(di) - 3);
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Forward copy of len bytes from offset back, as a byte loop would do it (the source may
// overlap what is written). Writes up to kCopySlop bytes past the end.
inline void CopyMatch(uint8_t* d, size_t offset, size_t len) {
    const uint8_t* from = d - offset;
    uint8_t* const end = d + len;
    if (offset >= 16) {
        // Most matches are 16 bytes or shorter: one move, and a loop only for the rest.
        std::memcpy(d, from, 16);
        for (size_t k = 16; k < len; k += 16) std::memcpy(d + k, from + k, 16);
    } else if (offset >= 8 || std::endian::native != std::endian::little) {
        if (offset < 8) {
            for (size_t k = 0; k < len; ++k) d[k] = from[k];
            return;
        }
        do {
            std::memcpy(d, from, 8);
            d += 8;
            from += 8;
        } while (d < end);
    } else {
        // A short period is built up in a register and rotated from store to store:
        // reading back what was just written would stall on every 8 bytes.
        const unsigned p = static_cast<unsigned>(offset);
        uint64_t v = Load64(from) & (~uint64_t(0) >> (64 - 8 * p));
        for (unsigned have = p; have < 8; have *= 2) v |= v << (8 * have);
        const unsigned r = 8 % p;
        const unsigned down = 8 * r;
        const unsigned up = 8 * (p - r);
        do {
            std::memcpy(d, &v, 8);
            d += 8;
            v = (v >> down) | (v << up);
        } while (d < end);
    }
}

// Exactly n bytes, two overlapping moves for the short lengths of the literal tail.
inline void CopyExact(uint8_t* d, const uint8_t* s, size_t n) {
    if (n > 32) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else {
        for (size_t k = 0; k < n; ++k) d[k] = s[k];
    }
}

// The same for a match too close to the end of the output for the slop: a match that does
// not overlap itself in exact-length moves, others wide for all but the last kCopySlop
// bytes, then bytes.
inline void CopyMatchNearEnd(uint8_t* d, size_t offset, size_t len) {
    if (offset >= len) {
        CopyExact(d, d - offset, len);
        return;
    }
    size_t k = 0;
    if (len > kCopySlop) {
        k = len - kCopySlop;
        CopyMatch(d, offset, k);
    }
    const uint8_t* from = d - offset;
    for (; k < len; ++k) d[k] = from[k];
}

// Where a block decode stands, handed from the fast loop to the exact one.
struct Decoder {
    const uint8_t* s;
    size_t sn;
    uint8_t* d;
    size_t dn;
    uint32_t* table;  // level 1 only, cleared on first use
    size_t si = 0;
    size_t di = 0;
    uint32_t cword = 1;
    int64_t lastHashed = -1;
    bool ready = false;
};

// Decodes while every item is far enough from both ends to need no exact-length copies
// and cannot reach the literal-only end zone; stops at the first item that does, or that
// is malformed, leaving the state for DecodeExact; true when it got to the end. A function
// of its own so that its few values stay in registers.
template <bool kLevel1>
bool DecodeFast(Decoder& st) {
    // Pointers rather than base and index: fewer values for the registers.
    uint8_t* const d = st.d;
    const uint8_t* ip = st.s + st.si;
    const uint8_t* const ipEnd = st.s + st.sn;
    uint8_t* op = d + st.di;
    uint8_t* const opEnd = d + st.dn;
    uint32_t cword = st.cword;
    uint32_t* const table = st.table;
    int64_t lastHashed = st.lastHashed;
    bool ready = st.ready;
    if (st.sn < 8) return false;

    for (;;) {
        if (cword == 1) {
            if (ipEnd - ip < 8) break;
            // A word without a marker above its first bit is left to the exact loop.
            const uint32_t next = Le32(ip);
            if (next <= 1) break;
            cword = next;
            ip += 4;
        }
        if (cword & 1) {
            if (ipEnd - ip < 4) break;
            const uint32_t f = Le32(ip);
            size_t len;
            size_t offset;
            if constexpr (kLevel1) {
                const size_t di = static_cast<size_t>(op - d);
                const uint32_t h = (f >> 4) & kHashMask;
                size_t need;
                if (f & 0xF) {
                    len = (f & 0xF) + 2;
                    need = 2;
                } else {
                    len = (f >> 16) & 0xFF;
                    need = 3;
                }
                CatchUp(d, table, ready, lastHashed, di);
                if (table[h] == kUnset || len < 3) break;
                offset = di - table[h];
                const size_t room = static_cast<size_t>(opEnd - op);
                if (room >= len + kCopySlop) {
                    CopyMatch(op, offset, len);
                } else {
                    if (len > room) break;
                    CopyMatchNearEnd(op, offset, len);
                }
                ip += need;
            } else {
                // The code is taken at once, and given back when the item is left to the
                // exact loop: nothing has to stay live across the copy for it.
                const uint8_t* const at = ip;
                switch (f & 3) {
                    case 0:
                        offset = (f & 0xFF) >> 2;
                        len = 3;
                        ip += 1;
                        break;
                    case 1:
                        offset = (f & 0xFFFF) >> 2;
                        len = 3;
                        ip += 2;
                        break;
                    case 2:
                        offset = (f & 0xFFFF) >> 6;
                        len = ((f >> 2) & 15) + 3;
                        ip += 2;
                        break;
                    default:
                        if ((f & 127) != 3) {
                            offset = (f >> 7) & 0x1FFFF;
                            len = ((f >> 2) & 0x1F) + 2;
                            ip += 3;
                        } else {
                            offset = f >> 15;
                            len = ((f >> 7) & 255) + 3;
                            ip += 4;
                        }
                        break;
                }
                // Offset 0, or past the start of the output.
                const size_t room = static_cast<size_t>(opEnd - op);
                if (offset - 1 >= static_cast<size_t>(op - d) || len > room) {
                    ip = at;
                    break;
                }
                if (room >= len + kCopySlop) {
                    CopyMatch(op, offset, len);
                } else {
                    CopyMatchNearEnd(op, offset, len);
                }
            }
            op += len;
            cword >>= 1;
            if constexpr (kLevel1) {
                HashUpTo(d, table, lastHashed,
                         static_cast<int64_t>(static_cast<size_t>(op - d) - len));
                lastHashed = static_cast<int64_t>(op - d) - 1;
            }
        } else {
            // The whole run of literals up to the next set bit in one copy.
            const size_t run = static_cast<size_t>(std::countr_zero(cword));
            const size_t inLeft = static_cast<size_t>(ipEnd - ip);
            const size_t room = static_cast<size_t>(opEnd - op);
            if (run + kLiteralTail > room) {
                // The end zone: when the literals that end the block start within this
                // run and the rest of the block lies in this control word, it is one copy.
                const ptrdiff_t before = static_cast<ptrdiff_t>(room - kLiteralTail);
                const size_t zone = before > 0 ? (static_cast<size_t>(before) + 3) & ~size_t(3) : 0;
                if (run > zone && room < static_cast<size_t>(std::bit_width(cword)) &&
                    inLeft >= room) {
                    CopyExact(op, ip, room);
                    st.di = st.dn;
                    return true;
                }
                break;
            }
            // Short of the end zone there are kLiteralTail bytes of room past the run.
            if (inLeft >= 32 && room >= 32) {
                // Any run, without a branch on its length.
                std::memcpy(op, ip, 16);
                std::memcpy(op + 16, ip + 16, 16);
            } else if (run <= 8) {
                if (inLeft < 8) break;
                std::memcpy(op, ip, 8);
            } else {
                if (run > 16 || inLeft < 16) break;
                std::memcpy(op, ip, 16);
            }
            ip += run;
            op += run;
            cword >>= run;
        }
    }

    st.si = static_cast<size_t>(ip - st.s);
    st.di = static_cast<size_t>(op - d);
    st.cword = cword;
    st.lastHashed = lastHashed;
    st.ready = ready;
    return false;
}

// Item by item with every check and exact copies: the ends of a block, and whatever the
// fast loop would not take. Returns null, or why the block is refused.
template <bool kLevel1>
const char* DecodeExact(Decoder& st) {
    const uint8_t* const s = st.s;
    const size_t sn = st.sn;
    uint8_t* const d = st.d;
    const size_t dn = st.dn;
    uint32_t* const table = st.table;
    const int64_t lastMatchStart = static_cast<int64_t>(dn) - kLiteralTail;
    size_t si = st.si;
    size_t di = st.di;
    uint32_t cword = st.cword;
    int64_t& lastHashed = st.lastHashed;
    bool& ready = st.ready;

    for (;;) {
        if (cword == 1) {
            if (sn - si < 4) return "truncated control word";
            cword = Le32(s + si);
            si += 4;
        }
        // Up to 4 code bytes; what lies past the block reads as zero and is never used.
        uint32_t f = 0;
        if (sn - si >= 4) {
            f = Le32(s + si);
        } else {
            for (size_t k = 0; si + k < sn; ++k) f |= uint32_t(s[si + k]) << (8 * k);
        }

        if (cword & 1) {
            cword >>= 1;
            size_t need;
            size_t len;
            size_t offset;
            if constexpr (kLevel1) {
                const uint32_t h = (f >> 4) & kHashMask;
                if (f & 0xF) {
                    len = (f & 0xF) + 2;
                    need = 2;
                } else {
                    len = (f >> 16) & 0xFF;
                    need = 3;
                }
                CatchUp(d, table, ready, lastHashed, di);
                if (table[h] == kUnset) return "match refers to an unset hash";
                if (len < 3) return "bad match length";
                // Every hashed position lies at least 3 back.
                offset = di - table[h];
            } else {
                if ((f & 3) == 0) {
                    offset = (f & 0xFF) >> 2;
                    len = 3;
                    need = 1;
                } else if ((f & 2) == 0) {
                    offset = (f & 0xFFFF) >> 2;
                    len = 3;
                    need = 2;
                } else if ((f & 1) == 0) {
                    offset = (f & 0xFFFF) >> 6;
                    len = ((f >> 2) & 15) + 3;
                    need = 2;
                } else if ((f & 127) != 3) {
                    offset = (f >> 7) & 0x1FFFF;
                    len = ((f >> 2) & 0x1F) + 2;
                    need = 3;
                } else {
                    offset = f >> 15;
                    len = ((f >> 7) & 255) + 3;
                    need = 4;
                }
                if (offset == 0 || offset > di) return "match offset outside the output";
            }
            if (sn - si < need) return "truncated match";
            si += need;
            if (len > dn - di) return "match runs past the end";
            if (dn - di >= len + kCopySlop) {
                CopyMatch(d + di, offset, len);
            } else {
                CopyMatchNearEnd(d + di, offset, len);
            }
            di += len;
            if constexpr (kLevel1) {
                HashUpTo(d, table, lastHashed, static_cast<int64_t>(di - len));
                lastHashed = static_cast<int64_t>(di) - 1;
            }
        } else if (static_cast<int64_t>(di) < lastMatchStart) {
            // Literals are taken 4 at a time up to the next set bit, and the first group
            // that starts in the end zone turns the rest into literals: the run taken
            // here ends at the set bit or at that group, whichever comes first. A word
            // without a marker is all literals.
            const size_t zone =
                (static_cast<size_t>(lastMatchStart - static_cast<int64_t>(di)) + 3) & ~size_t(3);
            const size_t run =
                cword ? std::min(static_cast<size_t>(std::countr_zero(cword)), zone) : zone;
            if (sn - si < run) return "truncated literals";
            if (dn - di < run) return "literals run past the end";
            if (sn - si >= 32 && dn - di >= 32 && run <= 32) {
                std::memcpy(d + di, s + si, 16);
                std::memcpy(d + di + 16, s + si + 16, 16);
            } else {
                CopyExact(d + di, s + si, run);
            }
            si += run;
            di += run;
            if (cword) cword >>= run;
        } else {
            // Literals only from here, whatever the bits say; control words are skipped.
            while (di < dn) {
                if (cword == 1) {
                    si += 4;
                    cword = 1u << 31;
                }
                // The items left in this control word (all the rest when it has no marker).
                const size_t inWord =
                    cword ? static_cast<size_t>(std::bit_width(cword)) - 1 : dn - di;
                const size_t take = std::min(inWord, dn - di);
                if (si >= sn || sn - si < take) return "truncated literal tail";
                CopyExact(d + di, s + si, take);
                si += take;
                di += take;
                if (take < 32) cword >>= take;
            }
            return nullptr;
        }
    }
}

// Out of line so that the callers keep their registers for the way in.
[[gnu::cold, gnu::noinline]] bool Refuse(std::vector<uint8_t>& out, std::string* error,
                                         const char* text) {
    // Nothing half-decoded is left behind on a failure.
    out.clear();
    return Fail(error, text);
}

// Decodes into out, already sized. Out of line, so that the loops share the registers
// with nothing of the caller's, and the caller can hand over with a jump.
template <bool kLevel1>
[[gnu::noinline]] bool Decode(const uint8_t* s, size_t sn, std::vector<uint8_t>& out,
                              std::string* error, uint32_t* table) {
    Decoder st{.s = s, .sn = sn, .d = out.data(), .dn = out.size(), .table = table};
    if (st.dn >= kFastMin && DecodeFast<kLevel1>(st)) return true;
    if (const char* bad = DecodeExact<kLevel1>(st)) return Refuse(out, error, bad);
    return true;
}

// Level 1 keeps its 16 KiB hash table off the level-3 path's stack.
[[gnu::noinline]] bool DecodeLevel1(const uint8_t* s, size_t sn, std::vector<uint8_t>& out,
                                    std::string* error) {
    std::array<uint32_t, kHashMask + 1> table;
    return Decode<true>(s, sn, out, error, table.data());
}

// The body of a compressed block whose header passed every check, into out of rawSize.
inline bool DecodeSized(const uint8_t* s, size_t sn, size_t rawSize, bool level1,
                        std::vector<uint8_t>& out, std::string* error) {
    // Up to one control word of items, all literals (what every message of a dozen bytes
    // or so comes as): one copy.
    if (rawSize - 1 < 31 && sn >= 4 && sn - 4 >= rawSize &&
        static_cast<size_t>(std::countr_zero(Le32(s))) >= rawSize) {
        CopyExact(out.data(), s + 4, rawSize);
        return true;
    }
    return level1 ? DecodeLevel1(s, sn, out, error) : Decode<false>(s, sn, out, error, nullptr);
}

// Out of line, so that the way in with a buffer of the right size calls nothing.
[[gnu::noinline]] bool SizeThenDecode(const uint8_t* s, size_t sn, size_t rawSize, bool level1,
                                      std::vector<uint8_t>& out, std::string* error) {
    // Every byte is written before it is read, so a reused buffer needs no clearing.
    out.resize(rawSize);
    return DecodeSized(s, sn, rawSize, level1, out, error);
}

// The same for any out.
inline bool DecodeBody(const uint8_t* s, size_t sn, size_t rawSize, bool level1,
                       std::vector<uint8_t>& out, std::string* error) {
    if (out.size() != rawSize) return SizeThenDecode(s, sn, rawSize, level1, out, error);
    return DecodeSized(s, sn, rawSize, level1, out, error);
}

// Every block the lean path of Decompress does not take: empty, stored, refused.
[[gnu::noinline]] bool DecompressChecked(std::span<const uint8_t> block, std::vector<uint8_t>& out,
                                         size_t maxSize, std::string* error) {
    if (block.empty()) {
        out.clear();
        return true;
    }
    BlockInfo info;
    if (const char* bad = ParseHeader(block.data(), block.size(), info))
        return Refuse(out, error, bad);
    if (info.rawSize > maxSize) return Refuse(out, error, "decompressed size above the cap");
    const uint8_t* s = block.data() + info.headerSize;
    const size_t sn = info.blockSize - info.headerSize;

    if (!info.compressed) {
        // Stored; padding after the data is tolerated.
        if (sn < info.rawSize) return Refuse(out, error, "stored block shorter than its size");
        out.assign(s, s + info.rawSize);
        return true;
    }
    if (info.rawSize > sn * kMaxExpansion)
        return Refuse(out, error, "decompressed size impossible for the block");

    return DecodeBody(s, sn, info.rawSize, info.level == 1, out, error);
}

}  // namespace

bool Decompress(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t maxSize,
                std::string* error) {
    // The lean way in: a compressed level-3 block whose header passes every check. All
    // else, and every refusal, goes the checked way, which parses again for the reason.
    const uint8_t* const b = block.data();
    const size_t n = block.size();
    if (n >= kShortHeader && (b[0] & 0xFD) == 0x4D) {
        size_t headerSize = kShortHeader;
        size_t blockSize = b[1];
        size_t rawSize = b[2];
        if (b[0] & 2) {
            headerSize = kLongHeader;
            if (n < kLongHeader) return DecompressChecked(block, out, maxSize, error);
            blockSize = Le32(b + 1);
            rawSize = Le32(b + 5);
        }
        const size_t sn = blockSize - headerSize;
        if (blockSize >= headerSize && blockSize <= n && rawSize <= maxSize &&
            rawSize <= sn * kMaxExpansion) {
            return DecodeBody(b + headerSize, sn, rawSize, false, out, error);
        }
    }
    return DecompressChecked(block, out, maxSize, error);
}

}  // namespace corva::qlz
