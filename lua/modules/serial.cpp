/*
 * Turns Lua values into a byte string and back, and runs strings through zlib. Packer walks the
 * arguments recursively and appends to one buffer, while Unpacker moves a cursor over the bytes
 * and leaves the rebuilt values on the Lua stack; the two must agree on tags, varints and table
 * layout. Failed packing raises a Lua error, while the other three functions return nil plus a
 * message when the data fails them.
 */
#include "lua/modules/serial.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace lua {

namespace {

// First byte of packed output. Unpack rejects other values, so a change to the tags or payloads
// below needs a new number here.
constexpr unsigned char kVersion = 1;
// Shared by Packer and Unpacker so that both stop at the same nesting, which bounds their
// recursion. The outermost table has depth 0, and one at depth 200 is refused.
constexpr int kMaxDepth = 200;
constexpr lua_Number kDefaultMaxSize = 64.0 * 1024 * 1024;

enum Tag : unsigned char {
    kNil = 0,
    kFalse = 1,
    kTrue = 2,
    kInteger = 3,
    kDouble = 4,
    kString = 5,
    kTable = 6,
};

// ---------------------------------------------------------------------------
// zlib

int Compress(lua_State* L) {
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    lua_Integer level = luaL_optinteger(L, 2, 6);
    // Argument errors leave by a non-local jump, so they are raised before the C++ buffer exists.
    luaL_argcheck(L, level >= 0 && level <= 9, 2, "level must be 0..9");
    int rc = Z_OK;
    {
        std::string out(compressBound(static_cast<uLong>(len)), '\0');
        uLongf outLen = static_cast<uLongf>(out.size());
        rc = compress2(reinterpret_cast<Bytef*>(out.data()), &outLen,
                       reinterpret_cast<const Bytef*>(data), static_cast<uLong>(len),
                       static_cast<int>(level));
        if (rc == Z_OK) lua_pushlstring(L, out.data(), outLen);
    }
    if (rc == Z_OK) return 1;
    lua_pushnil(L);
    lua_pushfstring(L, "compress failed (%d)", rc);
    return 2;
}

// Inflates into *out; returns nullptr or an error text.
const char* Inflate(const char* data, size_t len, size_t max, std::string* out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "cannot start inflating";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    // avail_in is narrower than size_t, so very long input is handed over in slices; fed counts
    // the bytes given to zlib so far.
    z.avail_in = static_cast<uInt>(std::min<size_t>(len, UINT32_MAX));
    size_t fed = z.avail_in;
    const char* error = nullptr;
    char chunk[16384];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t produced = sizeof chunk - z.avail_out;
        // Tested before appending, so *out never grows past max even when a small input expands
        // hugely.
        if (out->size() + produced > max) {
            error = "uncompressed data exceeds the size limit";
            break;
        }
        out->append(chunk, produced);
        // Supplies the next slice once the current one is used up. Without it the truncation check
        // below would fire while input is still left.
        if (z.avail_in == 0 && fed < len) {
            size_t more = std::min<size_t>(len - fed, UINT32_MAX);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + fed));
            z.avail_in = static_cast<uInt>(more);
            fed += more;
        }
        if (rc == Z_STREAM_END) {
            if (z.avail_in != 0 || fed < len) error = "trailing bytes after compressed data";
            break;
        }
        // Z_BUF_ERROR means that no progress was possible. The output chunk is fresh in each
        // round, so with no input left the stream stopped too early; empty input ends here too.
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            error = "truncated compressed data";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error = "corrupt compressed data";
            break;
        }
    }
    inflateEnd(&z);
    return error;
}

int Uncompress(lua_State* L) {
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    lua_Number max = luaL_optnumber(L, 2, kDefaultMaxSize);
    luaL_argcheck(L, max >= 0 && max <= 4.0 * 1024 * 1024 * 1024, 2, "bad size limit");
    const char* error = nullptr;
    {
        std::string out;
        try {
            error = Inflate(data, len, static_cast<size_t>(max), &out);
        } catch (const std::exception&) {
            error = "out of memory";
        }
        if (error == nullptr) lua_pushlstring(L, out.data(), out.size());
    }
    if (error == nullptr) return 1;
    lua_pushnil(L);
    lua_pushstring(L, error);
    return 2;
}

// ---------------------------------------------------------------------------
// pack

class PackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Packer {
  public:
    // The buffer starts with the version byte. Value and Table then call each other for nested
    // tables, and failures are thrown up to PackArguments.
    explicit Packer(lua_State* L) : L_(L) { out_.push_back(static_cast<char>(kVersion)); }

    std::string& Out() { return out_; }

    // idx must be an absolute stack index, because Table pushes onto the stack while still using
    // it. depth counts the tables around this value.
    void Value(int idx, int depth) {
        switch (lua_type(L_, idx)) {
            case LUA_TNIL:
                out_.push_back(kNil);
                return;
            case LUA_TBOOLEAN:
                out_.push_back(lua_toboolean(L_, idx) ? kTrue : kFalse);
                return;
            case LUA_TNUMBER:
                Number(lua_tonumber(L_, idx));
                return;
            case LUA_TSTRING: {
                size_t len = 0;
                // Reached for real strings alone. On a number lua_tolstring would convert it in
                // place, and a converted key would break the lua_next walk in Table.
                const char* s = lua_tolstring(L_, idx, &len);
                out_.push_back(kString);
                Varint(len);
                out_.append(s, len);
                return;
            }
            case LUA_TTABLE:
                Table(idx, depth);
                return;
            default:
                throw PackError(std::string("cannot pack a value of type '") +
                                luaL_typename(L_, idx) + "'");
        }
    }

  private:
    void Varint(uint64_t v) {
        // Seven bits per byte, lowest first, with the top bit set on every byte but the last. 600
        // becomes D8 04: its low seven bits are 58, plus 80, and 600 >> 7 is 4.
        while (v >= 0x80) {
            out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<char>(v));
    }

    void Number(lua_Number d) {
        // Whole numbers below 2^53 in size are exact in a double. The mapping keeps small
        // negatives short: 3 is written as 6 and -3, in the branch below, as 5. The sign-bit test
        // keeps -0 out, since an integer would lose its sign.
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0 && !std::signbit(d)) {
            out_.push_back(kInteger);
            Varint(static_cast<uint64_t>(d) << 1);
            return;
        }
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0 && d != 0) {
            out_.push_back(kInteger);
            Varint((static_cast<uint64_t>(-d) << 1) - 1);
            return;
        }
        // Fractions, huge values, infinities, NaN and -0 keep their exact bits.
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out_.push_back(kDouble);
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    }

    // Writes the run 1..n, which ends at the first nil, then the remaining pairs. {10, x = true}
    // gives 06 01 03 14 01 05 01 78 02: tag, n = 1, integer 10 as 20, one pair, key "x", true.
    // Access is raw, so metamethods do not run.
    void Table(int idx, int depth) {
        if (depth >= kMaxDepth) throw PackError("tables nested deeper than 200 levels");
        const void* self = lua_topointer(L_, idx);
        // path_ holds just the tables open between the root and this one, so a table met twice
        // side by side passes while a cycle is caught.
        if (std::find(path_.begin(), path_.end(), self) != path_.end()) {
            throw PackError("cannot pack a table that contains itself");
        }
        if (!lua_checkstack(L_, 4)) throw PackError("out of Lua stack");
        path_.push_back(self);
        int n = 0;
        for (;; ++n) {
            lua_rawgeti(L_, idx, n + 1);
            bool present = !lua_isnil(L_, -1);
            lua_pop(L_, 1);
            if (!present) break;
        }
        uint64_t rest = 0;
        // The count precedes the pairs in the output, so a first pass counts them. Both passes
        // must skip keys by the same test, or the count would not match what follows.
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            lua_pop(L_, 1);
            if (!InArrayPart(-1, n)) ++rest;
        }
        out_.push_back(kTable);
        Varint(static_cast<uint64_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L_, idx, i);
            Value(lua_gettop(L_), depth + 1);
            lua_pop(L_, 1);
        }
        Varint(rest);
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            if (!InArrayPart(-2, n)) {
                Value(lua_gettop(L_) - 1, depth + 1);
                Value(lua_gettop(L_), depth + 1);
            }
            lua_pop(L_, 1);
        }
        path_.pop_back();
    }

    // True for whole-number keys in 1..n, which the first part already covers. With n = 3, key 2
    // is skipped, while 2.5, 4 and "2" go into the pairs.
    bool InArrayPart(int keyIdx, int n) {
        if (lua_type(L_, keyIdx) != LUA_TNUMBER) return false;
        lua_Number k = lua_tonumber(L_, keyIdx);
        return k >= 1 && k <= n && k == std::trunc(k);
    }

    lua_State* L_;
    std::string out_;
    std::vector<const void*> path_;
};

// Packs the arguments; on failure leaves the message and returns false.
bool PackArguments(lua_State* L) {
    // The Packer and the error text end with this function. Pack raises the error after it has
    // returned, so the jump made by lua_error skips no destructor here.
    int n = lua_gettop(L);
    std::string error;
    try {
        Packer packer(L);
        for (int i = 1; i <= n; ++i) packer.Value(i, 0);
        lua_pushlstring(L, packer.Out().data(), packer.Out().size());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    lua_settop(L, n);
    lua_pushlstring(L, error.data(), error.size());
    return false;
}

int Pack(lua_State* L) {
    if (!PackArguments(L)) return lua_error(L);
    return 1;
}

// ---------------------------------------------------------------------------
// unpack

class Unpacker {
  public:
    Unpacker(lua_State* L, const unsigned char* data, size_t len)
        : L_(L), p_(data), end_(data + len) {}

    const char* Error() const { return error_; }
    bool AtEnd() const { return p_ == end_; }

    // Pushes one value, or records an error and returns false. A failure can leave half-built
    // tables on the stack, which Unpack clears.
    bool Value(int depth) {
        if (p_ == end_) return Fail("truncated data");
        if (!lua_checkstack(L_, 4)) return Fail("out of Lua stack");
        switch (*p_++) {
            case kNil:
                lua_pushnil(L_);
                return true;
            case kFalse:
                lua_pushboolean(L_, 0);
                return true;
            case kTrue:
                lua_pushboolean(L_, 1);
                return true;
            case kInteger: {
                uint64_t z = 0;
                if (!Varint(&z)) return false;
                uint64_t magnitude = z >> 1;
                // The limit keeps the conversion to a double exact. An odd z is negative: 5 has
                // magnitude 2 and gives -(2 + 1) = -3.
                if (magnitude >= (uint64_t{1} << 53)) return Fail("integer out of range");
                auto m = static_cast<lua_Number>(magnitude);
                lua_pushnumber(L_, (z & 1) != 0 ? -(m + 1) : m);
                return true;
            }
            case kDouble: {
                if (end_ - p_ < 8) return Fail("truncated data");
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits |= uint64_t{p_[i]} << (8 * i);
                p_ += 8;
                lua_Number d = 0;
                std::memcpy(&d, &bits, sizeof d);
                lua_pushnumber(L_, d);
                return true;
            }
            case kString: {
                uint64_t len = 0;
                if (!Varint(&len)) return false;
                // Compared with the bytes left rather than added to p_, so a huge length cannot
                // overflow the pointer.
                if (len > static_cast<uint64_t>(end_ - p_)) return Fail("truncated data");
                lua_pushlstring(L_, reinterpret_cast<const char*>(p_), static_cast<size_t>(len));
                p_ += len;
                return true;
            }
            case kTable:
                return Table(depth);
            default:
                return Fail("unknown value tag");
        }
    }

  private:
    bool Fail(const char* message) {
        if (error_ == nullptr) error_ = message;
        return false;
    }

    bool Varint(uint64_t* out) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return Fail("truncated data");
            unsigned char b = *p_++;
            v |= uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) {
                *out = v;
                return true;
            }
        }
        return Fail("malformed length");
    }

    bool Table(int depth) {
        if (depth >= kMaxDepth) return Fail("tables nested deeper than 200 levels");
        uint64_t n = 0;
        if (!Varint(&n)) return false;
        // Every value takes at least one byte: bounds what may be allocated.
        if (n > static_cast<uint64_t>(end_ - p_) || n > INT32_MAX) return Fail("truncated data");
        lua_createtable(L_, static_cast<int>(n), 0);
        int table = lua_gettop(L_);
        for (uint64_t i = 1; i <= n; ++i) {
            if (!Value(depth + 1)) return false;
            lua_rawseti(L_, table, static_cast<int>(i));
        }
        uint64_t m = 0;
        if (!Varint(&m)) return false;
        // A pair takes at least two bytes, one for the key and one for the value.
        if (m > static_cast<uint64_t>(end_ - p_) / 2) return Fail("truncated data");
        for (uint64_t i = 0; i < m; ++i) {
            if (!Value(depth + 1)) return false;
            // lua_rawset would raise a Lua error for such a key, so it becomes an ordinary failure
            // first.
            if (lua_isnil(L_, -1) ||
                (lua_type(L_, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L_, -1)))) {
                return Fail("table key is nil or NaN");
            }
            if (!Value(depth + 1)) return false;
            lua_rawset(L_, table);
        }
        return true;
    }

    lua_State* L_;
    const unsigned char* p_;
    const unsigned char* end_;
    const char* error_ = nullptr;
};

int Unpack(lua_State* L) {
    size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    lua_settop(L, 1);
    const char* error = nullptr;
    if (len == 0 || data[0] != kVersion) {
        error = "not packed data (unknown format version)";
    } else {
        Unpacker reader(L, data + 1, len - 1);
        // The values carry no overall count, so reading goes on until the bytes run out. A version
        // byte alone yields no values, which is what packing no arguments produces.
        while (error == nullptr && !reader.AtEnd()) {
            if (!reader.Value(0)) error = reader.Error();
        }
    }
    if (error != nullptr) {
        lua_settop(L, 1);
        lua_pushnil(L);
        lua_pushstring(L, error);
        return 2;
    }
    return lua_gettop(L) - 1;
}

}  // namespace

int OpenSerial(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"compress", Compress}, {"uncompress", Uncompress}, {"pack", Pack},
        {"unpack", Unpack},     {nullptr, nullptr},
    };
    lua_createtable(L, 0, 4);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    return 1;
}

}  // namespace lua
