#include "client/net/quicklz.h"

#include <algorithm>
#include <array>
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
uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return ((v >> 12) ^ v) & kHashMask;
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
    out.clear();
    if (n == 0) return;
    // Worst case: every byte a literal, one control word per 31 of them.
    out.resize(kLongHeader + 4 + n + (n / 31 + 1) * 4);
    uint8_t* dst = out.data();
    const uint8_t* s = src.data();

    CompressState& st = ThreadState();
    std::memset(st.count, 0, sizeof st.count);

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
        const uint32_t h = Hash3(s + si);
        const uint32_t c = st.count[h];
        const size_t remaining = std::min(kMaxMatch, n - si - kMatchEndGuard);
        size_t best = 0;
        size_t bestOffset = 0;
        for (uint32_t m = 0; m < kBucketDepth && m < c; ++m) {
            const size_t o = st.pos[h][m];
            if (si - o < 3 || s[o] != s[si] || s[o + 1] != s[si + 1] || s[o + 2] != s[si + 2])
                continue;
            size_t len = 3;
            while (len < remaining && s[o + len] == s[si + len]) ++len;
            // Longest wins; on a tie the nearest.
            if (len > best || (len == best && si - o < bestOffset)) {
                best = len;
                bestOffset = si - o;
            }
        }
        st.pos[h][c & (kBucketDepth - 1)] = static_cast<uint32_t>(si);
        st.count[h] = static_cast<uint8_t>(c + 1);

        if (best >= 3 && bestOffset < kMaxOffset) {
            for (size_t u = 1; u < best; ++u) {
                const uint32_t h2 = Hash3(s + si + u);
                const uint32_t c2 = st.count[h2]++;
                st.pos[h2][c2 & (kBucketDepth - 1)] = static_cast<uint32_t>(si + u);
            }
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

bool ReadHeader(std::span<const uint8_t> block, BlockInfo& info, std::string* error) {
    if (block.empty()) return Fail(error, "empty block");
    const uint8_t flags = block[0];
    if ((flags & 0xC0) != 0x40) return Fail(error, "bad flag byte");
    if (flags & 0x30) return Fail(error, "streaming block");
    const int level = (flags >> 2) & 3;
    if (level != 1 && level != 3) return Fail(error, "unsupported level");
    const bool longHeader = flags & 2;
    info.headerSize = longHeader ? kLongHeader : kShortHeader;
    if (block.size() < info.headerSize) return Fail(error, "truncated header");
    if (longHeader) {
        info.blockSize = Le32(block.data() + 1);
        info.rawSize = Le32(block.data() + 5);
    } else {
        info.blockSize = block[1];
        info.rawSize = block[2];
    }
    if (info.blockSize < info.headerSize) return Fail(error, "block size below its header");
    if (info.blockSize > block.size()) return Fail(error, "block size above the bytes given");
    info.compressed = flags & 1;
    info.level = level;
    return true;
}

bool Decompress(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t maxSize,
                std::string* error) {
    out.clear();
    if (block.empty()) return true;
    BlockInfo info;
    if (!ReadHeader(block, info, error)) return false;
    if (info.rawSize > maxSize) return Fail(error, "decompressed size above the cap");
    const uint8_t* s = block.data() + info.headerSize;
    const size_t sn = info.blockSize - info.headerSize;

    if (!info.compressed) {
        // Stored; padding after the data is tolerated.
        if (sn < info.rawSize) return Fail(error, "stored block shorter than its size");
        out.assign(s, s + info.rawSize);
        return true;
    }
    if (info.rawSize > sn * kMaxExpansion)
        return Fail(error, "decompressed size impossible for the block");

    out.resize(info.rawSize);
    uint8_t* d = out.data();
    const size_t dn = info.rawSize;
    const bool level1 = info.level == 1;
    const int64_t lastMatchStart = static_cast<int64_t>(dn) - kLiteralTail;

    // Level 1 refers to earlier output by hash; the table follows the encoder's updates.
    std::array<uint32_t, kHashMask + 1> table;
    constexpr uint32_t kUnset = 0xFFFFFFFF;
    if (level1) table.fill(kUnset);
    int64_t lastHashed = -1;
    auto hashUpTo = [&](int64_t max) {
        while (lastHashed < max) {
            ++lastHashed;
            table[Hash3(d + lastHashed)] = static_cast<uint32_t>(lastHashed);
        }
    };

    size_t si = 0;
    size_t di = 0;
    uint32_t cword = 1;
    for (;;) {
        if (cword == 1) {
            if (sn - si < 4) return Fail(error, "truncated control word");
            cword = Le32(s + si);
            si += 4;
        }
        // Up to 4 code bytes; what lies past the block reads as zero and is never used.
        uint32_t f = 0;
        for (size_t k = 0; k < 4 && si + k < sn; ++k) f |= uint32_t(s[si + k]) << (8 * k);

        if (cword & 1) {
            cword >>= 1;
            size_t need;
            size_t len;
            size_t from;
            if (level1) {
                const uint32_t h = (f >> 4) & kHashMask;
                if (f & 0xF) {
                    len = (f & 0xF) + 2;
                    need = 2;
                } else {
                    len = (f >> 16) & 0xFF;
                    need = 3;
                }
                if (table[h] == kUnset) return Fail(error, "match refers to an unset hash");
                from = table[h];
                if (len < 3) return Fail(error, "bad match length");
            } else {
                size_t offset;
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
                if (offset == 0 || offset > di)
                    return Fail(error, "match offset outside the output");
                from = di - offset;
            }
            if (sn - si < need) return Fail(error, "truncated match");
            si += need;
            if (len > dn - di) return Fail(error, "match runs past the end");
            // Forward, byte by byte: the source may overlap what is being written.
            for (size_t k = 0; k < len; ++k) d[di + k] = d[from + k];
            di += len;
            if (level1) {
                hashUpTo(static_cast<int64_t>(di - len));
                lastHashed = static_cast<int64_t>(di) - 1;
            }
        } else if (static_cast<int64_t>(di) < lastMatchStart) {
            // The literals before the next set bit, at most 4 at a time.
            size_t run = 0;
            while (run < 4 && !((cword >> run) & 1)) ++run;
            if (sn - si < run) return Fail(error, "truncated literals");
            if (dn - di < run) return Fail(error, "literals run past the end");
            std::memcpy(d + di, s + si, run);
            si += run;
            di += run;
            cword >>= run;
            if (level1) hashUpTo(static_cast<int64_t>(di) - 3);
        } else {
            while (di < dn) {
                if (cword == 1) {
                    si += 4;
                    cword = 1u << 31;
                }
                if (si >= sn) return Fail(error, "truncated literal tail");
                d[di++] = s[si++];
                cword >>= 1;
            }
            return true;
        }
    }
}

}  // namespace corva::qlz
