/*
 * Converts between JSON text and Lua values, working straight on the Lua stack with no document
 * tree in between. Text from a string, a raw buffer or a file ends up in DecodeText, where the
 * parser feeds a handler that builds nested tables as events arrive. In the other direction
 * EncodeValue walks a value recursively and streams it into a RapidJSON writer, plain or pretty.
 * Both sides share three values held as closure upvalues: the null function and the two metatables
 * that mark objects and arrays. OpenJson creates these and binds them to the module functions.
 */
#include "lua/modules/json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

namespace {

// Bounds both directions. RapidJSON's default parser and the encoder here recurse once per nesting
// level, so this also limits the C++ stack one input can use.
constexpr int kMaxDepth = 1000;

// Every module function carries these upvalues.
constexpr int kNullUpvalue = 1;
constexpr int kObjectMtUpvalue = 2;
constexpr int kArrayMtUpvalue = 3;

// Pseudo-indices refer to the C function that is running now. These helpers therefore work only
// inside a closure built by OpenJson and in the C++ code it calls.
int NullIndex() {
    return lua_upvalueindex(kNullUpvalue);
}
int ObjectMtIndex() {
    return lua_upvalueindex(kObjectMtUpvalue);
}
int ArrayMtIndex() {
    return lua_upvalueindex(kArrayMtUpvalue);
}

// json.null is a function so that it survives as a table value and compares
// by identity.
int NullFunction(lua_State*) {
    return 0;
}

// ---------------------------------------------------------------------------
// Decoding: a SAX handler that builds the tables directly on the Lua stack.

class DecodeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DecodeHandler> {
  public:
    // Between events the stack holds the open containers from the outside in, with a pending key
    // above an object while its member value is being built. Closing a container leaves it on top,
    // where it serves as the value for its parent.
    explicit DecodeHandler(lua_State* L) : L_(L) {}

    bool TooDeep() const { return tooDeep_; }
    bool OutOfStack() const { return outOfStack_; }

    // Stores the null function and not nil, since a raw set with nil would drop the member or
    // leave a hole in the array.
    bool Null() {
        lua_pushvalue(L_, NullIndex());
        return Store();
    }
    bool Bool(bool b) {
        lua_pushboolean(L_, b);
        return Store();
    }
    bool Int(int i) { return Number(i); }
    bool Uint(unsigned u) { return Number(u); }
    bool Int64(int64_t i) { return Number(static_cast<lua_Number>(i)); }
    bool Uint64(uint64_t u) { return Number(static_cast<lua_Number>(u)); }
    bool Double(double d) { return Number(d); }
    // Numbers arrive as their text and are read here, correctly rounded and locale-free: the
    // reader's own full-precision path counts the leading zeros of a zero significand ("0e53")
    // and goes on with garbage.
    bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
        double d = 0;
        const auto [end, ec] = std::from_chars(s, s + len, d);
        if (ec == std::errc::result_out_of_range) {
            if (!Underflows(std::string_view(s, len))) return false;  // too big for a double
            // A range error leaves d unchanged, so the result is set by hand and keeps the sign:
            // -1e-400 becomes -0.0 and 1e-400 becomes 0.0.
            d = s[0] == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != s + len) {
            return false;
        }
        return Number(d);
    }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        lua_pushlstring(L_, s, len);
        return Store();
    }
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        // The key waits under the value that follows until Store consumes the pair. A repeated key
        // overwrites the earlier member, so the last one wins.
        lua_pushlstring(L_, s, len);
        return true;
    }
    bool StartObject() { return Open(ObjectMtIndex(), 0); }
    bool EndObject(rapidjson::SizeType) {
        // Step back to the parent's level first: Store looks up the slot of the enclosing
        // container, not of the one just finished.
        --depth_;
        return Store();
    }
    bool StartArray() { return Open(ArrayMtIndex(), 1); }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return Store();
    }

  private:
    // Whether an out-of-range number is tiny rather than huge: its decimal magnitude (digits
    // before the point, or minus the zeros after it, plus the exponent) is not positive.
    static bool Underflows(std::string_view t) {
        // The sign of the magnitude is enough, because doubles overflow or underflow only hundreds
        // of digits away from zero. 1e-400 has one integer digit, so 1 - 400 = -399 and it is
        // tiny; 0.001e-400 gives -2 - 400 = -402; 1e400 gives 401 and is huge.
        size_t i = t.empty() || t[0] != '-' ? 0 : 1;
        long magnitude = 0;
        while (i < t.size() && t[i] == '0') ++i;
        const size_t intStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        magnitude = static_cast<long>(i - intStart);
        if (i < t.size() && t[i] == '.') {
            ++i;
            // Zeros after the point count only when the integer part has no significant digit:
            // 0.05 gives -1, while 10.05 keeps 2.
            if (magnitude == 0) {
                while (i < t.size() && t[i] == '0') {
                    ++i;
                    --magnitude;
                }
            }
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            long exp = 0;
            // from_chars accepts a leading minus but no plus, so a plus is stepped over: e+5 is
            // read from the 5.
            std::from_chars(t.data() + i + 1 + (i + 1 < t.size() && t[i + 1] == '+'),
                            t.data() + t.size(), exp);
            magnitude = exp < -100000 ? -100000 : exp > 100000 ? 100000 : magnitude + exp;
        }
        return magnitude <= 0;
    }

    bool Number(lua_Number n) {
        lua_pushnumber(L_, n);
        return Store();
    }

    // The value on top goes into the enclosing container, if any.
    bool Store() {
        // At depth 0 the value is the document root and stays on the stack as the result.
        if (depth_ == 0) return true;
        int& slot = next_[depth_];
        if (slot == 0) {
            lua_rawset(L_, -3);  // table, key, value
        } else {
            // The raw set pops the value and leaves the array on top. slot is a reference, so the
            // increment carries over to the next element.
            lua_rawseti(L_, -2, slot++);
        }
        return true;
    }

    // Refuses before anything is pushed. The parser reports a refusal just as a termination, so
    // the flags record the reason for DecodeText.
    bool Open(int metatable, int firstSlot) {
        if (depth_ >= kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        // An open container keeps its table and perhaps a pending key on the stack, so the need
        // grows with nesting. Four slots cover the new table plus its metatable, or plus a key and
        // a scalar.
        if (!lua_checkstack(L_, 4)) {
            outOfStack_ = true;
            return false;
        }
        lua_createtable(L_, 0, 0);
        lua_pushvalue(L_, metatable);
        lua_setmetatable(L_, -2);
        // Levels run from 1 to kMaxDepth, which is why next_ has one extra element.
        next_[++depth_] = firstSlot;
        return true;
    }

    lua_State* L_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool outOfStack_ = false;
    // Next array index per open container; 0 marks an object.
    int next_[kMaxDepth + 1] = {};
};

// Decodes text and leaves either the value or nil plus a message on the stack.
// `terminated` tells whether text[len] is a NUL the fast string stream may stop at.
int DecodeText(lua_State* L, const char* text, size_t len, bool terminated) {
    // What the caller keeps up to base, such as the string being parsed, stays in place; on
    // failure the half-built tables above it are dropped.
    int base = lua_gettop(L);
    DecodeHandler handler(L);
    rapidjson::Reader reader;
    // Makes the reader hand numbers to RawNumber as text instead of converting them.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result;
    size_t consumed = 0;
    if (terminated) {
        rapidjson::StringStream stream(text);
        result = reader.Parse<kFlags>(stream, handler);
        consumed = stream.Tell();
    } else {
        rapidjson::MemoryStream stream(text, len);
        result = reader.Parse<kFlags>(stream, handler);
        consumed = stream.Tell();
    }
    char message[128];
    if (result.IsError()) {
        if (handler.TooDeep()) {
            std::snprintf(message, sizeof message, "nesting deeper than %d levels (at offset %zu)",
                          kMaxDepth, result.Offset());
        } else if (handler.OutOfStack()) {
            std::snprintf(message, sizeof message, "out of Lua stack (at offset %zu)",
                          result.Offset());
        } else {
            std::snprintf(message, sizeof message, "%s (at offset %zu)",
                          rapidjson::GetParseError_En(result.Code()), result.Offset());
        }
    } else if (consumed != len) {
        // A NUL byte ends the stream early; whatever follows it is not JSON.
        std::snprintf(message, sizeof message, "unexpected NUL byte (at offset %zu)", consumed);
    } else {
        // The handler has left exactly one value above base, the document root.
        return 1;
    }
    lua_settop(L, base);
    lua_pushnil(L);
    lua_pushstring(L, message);
    return 2;
}

int Decode(lua_State* L) {
    // A light userdata is a bare address that Lua does not own, so the stack can be emptied. The
    // length must lie in [0, 2^32), which also turns away NaN, and a fraction is cut off. No
    // terminator is needed, because DecodeText then uses a bounded stream.
    if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        const char* p = static_cast<const char*>(lua_touserdata(L, 1));
        lua_Number n = luaL_checknumber(L, 2);
        luaL_argcheck(L, p != nullptr && n >= 0 && n < 4294967296.0, 2, "bad buffer length");
        lua_settop(L, 0);
        return DecodeText(L, p, static_cast<size_t>(n), false);
    }
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    // Keeps the string at index 1 so that it is not collected while text points into it. Lua ends
    // its strings with a NUL, which allows the terminated path.
    lua_settop(L, 1);
    return DecodeText(L, text, len, true);
}

// ---------------------------------------------------------------------------
// Encoding

struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
    bool emptyTableAsArray = false;
};

// Can raise a Lua error for a non-table or run an __index metamethod, so callers use it before
// they create C++ objects with destructors. A missing field reads as nil and thus as false.
EncodeOptions ReadOptions(lua_State* L, int idx) {
    EncodeOptions opts;
    if (lua_isnoneornil(L, idx)) return opts;
    luaL_checktype(L, idx, LUA_TTABLE);
    lua_getfield(L, idx, "pretty");
    opts.pretty = lua_toboolean(L, -1);
    lua_getfield(L, idx, "sort_keys");
    opts.sortKeys = lua_toboolean(L, -1);
    lua_getfield(L, idx, "empty_table_as_array");
    opts.emptyTableAsArray = lua_toboolean(L, -1);
    lua_pop(L, 3);
    return opts;
}

// kAuto means that no mark was found and the keys decide.
enum class TableKind { kAuto, kObject, kArray };

// Writes a number key or an integral value the way it reads best.
bool AsInteger(lua_Number d, int64_t* out) {
    // Exactly representable doubles in [-2^63, 2^63) convert without overflow.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    // The range test comes first because casting a double that does not fit is undefined; NaN
    // fails it too. The round trip then finds fractions: 3.0 gives 3, while 3.5 truncates to 3 and
    // is refused.
    auto i = static_cast<int64_t>(d);
    if (static_cast<lua_Number>(i) != d) return false;
    *out = i;
    return true;
}

// The view points into buf and is valid only as long as the caller's buffer. 32 characters hold
// the longest int64 (20) and the shortest round-trip form of a double.
std::string_view NumberKey(lua_Number d, char (&buf)[32]) {
    int64_t i = 0;
    std::to_chars_result r = AsInteger(d, &i) ? std::to_chars(buf, buf + sizeof buf, i)
                                              : std::to_chars(buf, buf + sizeof buf, d);
    return {buf, static_cast<size_t>(r.ptr - buf)};
}

// A template because the two RapidJSON writers are separate types without virtual methods. When
// Value returns false the output is incomplete and must be thrown away, and the Lua stack may hold
// leftovers.
template <typename Writer>
class Encoder {
  public:
    Encoder(lua_State* L, Writer& writer, const EncodeOptions& opts)
        : L_(L), w_(writer), opts_(opts) {}

    const std::string& Error() const { return error_; }

    // A table's idx must be absolute, since values are pushed before it is used again. Table
    // access is raw throughout, so encoding runs no metamethods.
    bool Value(int idx) {
        switch (lua_type(L_, idx)) {
            case LUA_TNIL:
                return w_.Null();
            case LUA_TBOOLEAN:
                return w_.Bool(lua_toboolean(L_, idx) != 0);
            case LUA_TNUMBER:
                return Number(lua_tonumber(L_, idx));
            case LUA_TSTRING: {
                size_t len = 0;
                const char* s = lua_tolstring(L_, idx, &len);
                return w_.String(s, static_cast<rapidjson::SizeType>(len));
            }
            case LUA_TTABLE:
                return Table(idx);
            case LUA_TFUNCTION:
                if (lua_rawequal(L_, idx, NullIndex())) return w_.Null();
                break;
            case LUA_TLIGHTUSERDATA:
                if (lua_touserdata(L_, idx) == nullptr) return w_.Null();
                break;
            default:
                break;
        }
        return Fail(std::string("cannot encode a value of type '") + luaL_typename(L_, idx) + "'");
    }

  private:
    bool Fail(std::string message) {
        // The first message is kept, so a later failure on the way out cannot hide the cause.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    bool Number(lua_Number d) {
        int64_t i = 0;
        // Integral values beyond int64, such as 1e20, go on to the double branch. NaN and infinity
        // have no JSON form.
        if (AsInteger(d, &i)) return w_.Int64(i);
        if (!std::isfinite(d)) return Fail("cannot encode a non-finite number");
        return w_.Double(d);
    }

    // Leaves the stack as it found it. The module's own marks are recognised by identity; in
    // another metatable the raw __jsontype string decides, and an unknown text counts as unmarked.
    TableKind KindOf(int idx) {
        if (!lua_getmetatable(L_, idx)) return TableKind::kAuto;
        TableKind kind = TableKind::kAuto;
        if (lua_rawequal(L_, -1, ObjectMtIndex())) {
            kind = TableKind::kObject;
        } else if (lua_rawequal(L_, -1, ArrayMtIndex())) {
            kind = TableKind::kArray;
        } else {
            lua_pushliteral(L_, "__jsontype");
            lua_rawget(L_, -2);
            if (lua_type(L_, -1) == LUA_TSTRING) {
                const char* s = lua_tostring(L_, -1);
                if (std::strcmp(s, "array") == 0) kind = TableKind::kArray;
                if (std::strcmp(s, "object") == 0) kind = TableKind::kObject;
            }
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        return kind;
    }

    // Length n when the keys are exactly 1..n, else -1; 0 for an empty table.
    int64_t SequenceLength(int idx) {
        // Keys are distinct, so whole numbers from 1 up fill 1..n exactly when their count equals
        // the largest. Keys 1, 2, 3 give count 3 and max 3; keys 1, 2, 4 give count 3 and max 4,
        // hence -1.
        int64_t count = 0;
        lua_Number max = 0;
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            lua_pop(L_, 1);
            lua_Number k = 0;
            if (lua_type(L_, -1) != LUA_TNUMBER || (k = lua_tonumber(L_, -1)) < 1 ||
                k != std::floor(k)) {
                // Leaving early means the traversal key is still on the stack; after a full run
                // lua_next has removed it.
                lua_pop(L_, 1);
                return -1;
            }
            max = std::max(max, k);
            ++count;
        }
        return static_cast<lua_Number>(count) == max ? count : -1;
    }

    bool Table(int idx) {
        // The message spells out the limit, so it has to change together with kMaxDepth.
        if (depth_ >= kMaxDepth) return Fail("nesting deeper than 1000 levels");
        const void* self = lua_topointer(L_, idx);
        // path_ holds just the tables open between the root and here, so a table used twice side
        // by side is accepted and written twice.
        if (std::find(path_.begin(), path_.end(), self) != path_.end()) {
            return Fail("cannot encode a table that contains itself");
        }
        if (!lua_checkstack(L_, 6)) return Fail("out of Lua stack");
        path_.push_back(self);
        ++depth_;
        bool ok = TableBody(idx);
        --depth_;
        path_.pop_back();
        return ok;
    }

    bool TableBody(int idx) {
        TableKind kind = KindOf(idx);
        int64_t n = 0;
        if (kind == TableKind::kArray) {
            // A marked array takes its raw length, and its other keys are not written. A hole
            // below that length reads as nil and comes out as null.
            n = static_cast<int64_t>(lua_objlen(L_, idx));
        } else if (kind == TableKind::kAuto) {
            n = SequenceLength(idx);
            // -1 leaves the kind at kAuto, which falls through to the object branch below.
            if (n > 0 || (n == 0 && opts_.emptyTableAsArray)) {
                kind = TableKind::kArray;
            }
        }
        if (kind == TableKind::kArray) {
            w_.StartArray();
            for (int64_t i = 1; i <= n; ++i) {
                lua_rawgeti(L_, idx, static_cast<int>(i));
                bool ok = Value(lua_gettop(L_));
                lua_pop(L_, 1);
                if (!ok) return false;
            }
            return w_.EndArray(static_cast<rapidjson::SizeType>(n));
        }
        return opts_.sortKeys ? SortedObject(idx) : Object(idx);
    }

    // The key at idx as object member text; false to skip it.
    bool KeyText(int idx, std::string_view* out, char (&buf)[32]) {
        // Number keys are formatted from their value and not with lua_tolstring, which would turn
        // the key on the stack into a string and confuse the running lua_next.
        switch (lua_type(L_, idx)) {
            case LUA_TSTRING: {
                size_t len = 0;
                const char* s = lua_tolstring(L_, idx, &len);
                *out = {s, len};
                return true;
            }
            case LUA_TNUMBER:
                *out = NumberKey(lua_tonumber(L_, idx), buf);
                return true;
            default:
                return false;
        }
    }

    bool Object(int idx) {
        w_.StartObject();
        rapidjson::SizeType members = 0;
        lua_pushnil(L_);
        // Members come out in lua_next order, which Lua leaves unspecified. Popping just the value
        // keeps the key for the next step.
        while (lua_next(L_, idx) != 0) {
            char buf[32];
            std::string_view key;
            if (KeyText(-2, &key, buf)) {
                w_.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                if (!Value(lua_gettop(L_))) return false;
                ++members;
            }
            lua_pop(L_, 1);
        }
        return w_.EndObject(members);
    }

    // Collects and sorts the names, then fetches each value again with a raw get. Names compare
    // byte by byte, so keys 2 and 10 come out as 10, then 2.
    bool SortedObject(int idx) {
        struct Member {
            std::string name;
            // Number 1 and string 1 share the same text but are different Lua keys; type and
            // number are kept so that the second lookup finds the right entry.
            int keyType;
            lua_Number number;
        };
        std::vector<Member> members;
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            lua_pop(L_, 1);
            char buf[32];
            std::string_view key;
            if (KeyText(-1, &key, buf)) {
                int type = lua_type(L_, -1);
                members.push_back(
                    {std::string(key), type, type == LUA_TNUMBER ? lua_tonumber(L_, -1) : 0});
            }
        }
        std::sort(members.begin(), members.end(),
                  [](const Member& a, const Member& b) { return a.name < b.name; });
        w_.StartObject();
        for (const Member& m : members) {
            w_.Key(m.name.data(), static_cast<rapidjson::SizeType>(m.name.size()));
            if (m.keyType == LUA_TNUMBER) {
                lua_pushnumber(L_, m.number);
            } else {
                lua_pushlstring(L_, m.name.data(), m.name.size());
            }
            lua_rawget(L_, idx);
            bool ok = Value(lua_gettop(L_));
            lua_pop(L_, 1);
            if (!ok) return false;
        }
        return w_.EndObject(static_cast<rapidjson::SizeType>(members.size()));
    }

    lua_State* L_;
    Writer& w_;
    EncodeOptions opts_;
    int depth_ = 0;
    std::vector<const void*> path_;
    std::string error_;
};

// Encodes the value at idx into *out; false with *error on failure. Never
// raises a Lua error (short of running out of memory).
bool EncodeValue(lua_State* L, int idx, const EncodeOptions& opts, std::string* out,
                 std::string* error) {
    try {
        rapidjson::StringBuffer buffer;
        bool ok = false;
        if (opts.pretty) {
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            Encoder encoder(L, writer, opts);
            ok = encoder.Value(idx);
            if (!ok) *error = encoder.Error();
        } else {
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            Encoder encoder(L, writer, opts);
            ok = encoder.Value(idx);
            if (!ok) *error = encoder.Error();
        }
        if (ok) out->assign(buffer.GetString(), buffer.GetSize());
        // A writer call can return false without Fail having run, so the message may still be
        // empty.
        if (!ok && error->empty()) *error = "cannot encode value";
        return ok;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

int Encode(lua_State* L) {
    EncodeOptions opts = ReadOptions(L, 2);
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    bool ok = false;
    {
        std::string text;
        std::string error;
        ok = EncodeValue(L, 1, opts, &text, &error);
        // Clears what an interrupted walk left on the stack.
        lua_settop(L, 1);
        if (ok) {
            lua_pushlstring(L, text.data(), text.size());
        } else {
            lua_pushnil(L);
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    return ok ? 1 : 2;
}

int Load(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    bool opened = false;
    {
        std::ifstream in(path, std::ios::binary);
        // An empty file counts as opened: the string is empty and the parser reports the error.
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            std::string s = std::move(text).str();
            lua_pushlstring(L, s.data(), s.size());
            opened = true;
        }
    }
    if (!opened) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open file '%s'", path);
        return 2;
    }
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    return DecodeText(L, text, len, true);
}

int Dump(lua_State* L) {
    luaL_checkany(L, 1);
    const char* path = luaL_checkstring(L, 2);
    EncodeOptions opts = ReadOptions(L, 3);
    bool ok = false;
    {
        std::string text;
        std::string error;
        // Encoding finishes before the file is opened, so a value that cannot be encoded leaves an
        // existing file as it was.
        ok = EncodeValue(L, 1, opts, &text, &error);
        if (ok) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            // Closing flushes the buffer, so the test after it also catches a late write error, as
            // well as a failed open.
            out.close();
            if (!out) {
                ok = false;
                error = std::string("cannot write file '") + path + "'";
            }
        }
        if (!ok) {
            lua_pushboolean(L, 0);
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    if (!ok) return 2;
    lua_pushboolean(L, 1);
    return 1;
}

// json.object([t]) / json.array([t]): mark a table's encoding.
int Mark(lua_State* L, int metatable, const char* kind) {
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        lua_createtable(L, 0, 0);
    } else {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_settop(L, 1);
    }
    if (lua_getmetatable(L, 1)) {
        if (lua_rawequal(L, -1, ObjectMtIndex()) || lua_rawequal(L, -1, ArrayMtIndex())) {
            // Shared marks are never edited in place: swap the mark instead.
            lua_pop(L, 1);
            lua_pushvalue(L, metatable);
            lua_setmetatable(L, 1);
        } else {
            // A script's own metatable is kept and gets the tag. Other tables that share it become
            // marked as well.
            lua_pushstring(L, kind);
            lua_setfield(L, -2, "__jsontype");
            lua_pop(L, 1);
        }
    } else {
        lua_pushvalue(L, metatable);
        lua_setmetatable(L, 1);
    }
    return 1;
}

int Object(lua_State* L) {
    return Mark(L, ObjectMtIndex(), "object");
}
int Array(lua_State* L) {
    return Mark(L, ArrayMtIndex(), "array");
}

}  // namespace

int OpenJson(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"decode", Decode}, {"encode", Encode}, {"load", Load},     {"dump", Dump},
        {"object", Object}, {"array", Array},   {nullptr, nullptr},
    };
    lua_createtable(L, 0, 10);
    int module = lua_gettop(L);
    lua_pushcfunction(L, NullFunction);
    int null = lua_gettop(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "object");
    lua_setfield(L, -2, "__jsontype");
    int objectMt = lua_gettop(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "array");
    lua_setfield(L, -2, "__jsontype");
    int arrayMt = lua_gettop(L);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        // The push order defines upvalues 1, 2 and 3 and must match the three constants at the
        // top.
        lua_pushvalue(L, null);
        lua_pushvalue(L, objectMt);
        lua_pushvalue(L, arrayMt);
        lua_pushcclosure(L, f->func, 3);
        lua_setfield(L, module, f->name);
    }
    // This must be the same function object as the upvalue, because the encoder recognises null by
    // identity.
    lua_pushvalue(L, null);
    lua_setfield(L, module, "null");
    lua_pushliteral(L, "json");
    lua_setfield(L, module, "_NAME");
    lua_pushliteral(L, "1.0");
    lua_setfield(L, module, "_VERSION");
    lua_settop(L, module);
    return 1;
}

}  // namespace lua
