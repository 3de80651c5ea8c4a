/*
 * Encodes and decodes Protocol Buffers messages for Lua scripts from schemas loaded at run time,
 * using protobuf's descriptors and dynamic messages. A State object kept in the Lua registry owns
 * schema and options, and module functions reach it through their first upvalue. Loading parses a
 * FileDescriptorSet and rebuilds the descriptor pool; encoding then goes from table to message to
 * bytes, and decoding the other way. Conversion errors travel as C++ exceptions up to the module
 * functions, which turn them into Lua errors once their C++ objects are gone. A schema or option
 * change also resets the cached tables of field defaults.
 */
#include "lua/modules/pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

namespace {

namespace gpb = google::protobuf;

// Both are registry names: the first for the metatable of State, the second for the one instance
// that OpenPb reuses.
constexpr const char* kStateType = "corva.pb.state";
constexpr const char* kStateKey = "corva.pb.instance";
// Bounds the recursion of both Fill methods. The root is depth 0 and the test is a plain
// greater-than, so depth 100 still works and 101 fails.
constexpr int kMaxDepth = 100;

// Thrown inside conversions and caught at the Lua boundary, so that no Lua
// error ever unwinds through frames owning C++ objects.
class PbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Int64Mode { kNumber, kString, kHexString };
// kAuto fills unset fields with their defaults for proto3 files only, kUse regardless of syntax,
// kNone not at all. kMetatable leaves them out of the decoded table and serves them through
// __index.
enum class DefaultsMode { kAuto, kNone, kUse, kMetatable };

// These initial values hold until a script calls option. The settings live in the State and so
// apply to the whole VM.
struct Options {
    bool enumAsName = true;
    Int64Mode int64 = Int64Mode::kNumber;
    DefaultsMode defaults = DefaultsMode::kAuto;
    bool encodeDefaults = false;
    bool decodeDefaultArray = false;
    bool decodeDefaultMessage = false;
};

// Makes .pkg.Type and pkg.Type equal for lookups. Internally names have no dot; Dotted adds it for
// scripts.
std::string_view StripDot(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    return name;
}

class CollectErrors : public gpb::DescriptorPool::ErrorCollector {
  public:
    void AddError(const std::string& filename, const std::string& element, const gpb::Message*,
                  ErrorLocation, const std::string& message) override {
        // Keeps the first report until Rebuild clears it, since one broken import can set off a
        // string of follow-up errors.
        if (!first.empty()) return;
        first = filename + ": " + (element.empty() ? "" : element + ": ") + message;
    }
    std::string first;
};

// The loaded schema of one VM.
class State {
  public:
    Options options;

    // Loads a FileDescriptorSet. On failure nothing changes.
    bool Load(std::string_view data, size_t* failedAt, std::string* error) {
        // CodedInputStream takes its size as an int, so a larger input is turned down before the
        // cast.
        if (data.size() > static_cast<size_t>(INT_MAX)) {
            *failedAt = 0;
            *error = "schema too large";
            return false;
        }
        // Works on a copy, so new files add to those already loaded and a failure part way leaves
        // files_ untouched. A file whose name is already present replaces the old version.
        std::map<std::string, gpb::FileDescriptorProto> files = files_;
        std::map<std::string, size_t> offsets;
        gpb::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(data.data()),
                                     static_cast<int>(data.size()));
        while (static_cast<size_t>(in.CurrentPosition()) < data.size()) {
            size_t at = static_cast<size_t>(in.CurrentPosition());
            uint32_t tag = in.ReadTag();
            bool ok = tag != 0;
            // Field 1 of a FileDescriptorSet holds one file; other fields are skipped. A tag of 0
            // means that no valid tag could be read and counts as malformed.
            if (ok && tag == gpb::internal::WireFormatLite::MakeTag(
                                 1, gpb::internal::WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) {
                uint32_t length = 0;
                ok = in.ReadVarint32(&length) && length <= static_cast<uint32_t>(INT_MAX);
                gpb::FileDescriptorProto file;
                if (ok) {
                    // The limit confines parsing to this entry. Without it the parser would read
                    // on into the next entry as if it belonged to the same file.
                    auto limit = in.PushLimit(static_cast<int>(length));
                    ok = file.MergePartialFromCodedStream(&in) && in.ConsumedEntireMessage() &&
                         in.BytesUntilLimit() == 0;
                    in.PopLimit(limit);
                }
                if (ok) {
                    // Remembers where the file started, so that a failed build can be reported as
                    // an offset into data.
                    offsets[file.name()] = at;
                    files[file.name()] = std::move(file);
                }
            } else if (ok) {
                ok = gpb::internal::WireFormatLite::SkipField(&in, tag);
            }
            if (!ok) {
                *failedAt = at;
                *error = "malformed FileDescriptorSet";
                return false;
            }
        }
        std::string failedFile;
        if (!Rebuild(std::move(files), &failedFile, error)) {
            // The file that fails may come from an earlier load and then has no offset in this
            // data, so 0 is reported.
            auto it = offsets.find(failedFile);
            *failedAt = it != offsets.end() ? it->second : 0;
            return false;
        }
        // Loading a file brings back the types in it that a script had hidden; hidden types of
        // other files stay hidden.
        for (const auto& [name, at] : offsets) {
            const gpb::FileDescriptor* file = pool_->FindFileByName(name);
            if (file != nullptr)
                ForEachType(file, [this](std::string_view full, auto*) {
                    hidden_.erase(std::string(full));
                });
        }
        return true;
    }

    // Rebuilding from an empty map leaves an empty pool, not a null one. Descriptors handed out
    // earlier die with the old pool.
    void Clear() {
        std::string ignored;
        Rebuild({}, &ignored, &ignored);
        hidden_.clear();
    }

    // Hiding filters lookups by name and leaves the pool alone, as a descriptor pool cannot drop a
    // single type. Nested types have names of their own and stay visible, and other messages can
    // still contain the hidden type. A name that is not loaded is accepted too.
    void Hide(std::string_view name) { hidden_.insert(std::string(StripDot(name))); }

    const gpb::Descriptor* FindMessage(std::string_view name) const {
        name = StripDot(name);
        // pool_ is null until the first load, so no name is known before that. The returned
        // descriptor belongs to the pool and must not be kept across a later load or clear.
        if (pool_ == nullptr || hidden_.count(std::string(name)) != 0) return nullptr;
        return pool_->FindMessageTypeByName(std::string(name));
    }

    const gpb::EnumDescriptor* FindEnum(std::string_view name) const {
        name = StripDot(name);
        if (pool_ == nullptr || hidden_.count(std::string(name)) != 0) return nullptr;
        return pool_->FindEnumTypeByName(std::string(name));
    }

    // Every visible type's full name, file by file in declaration order.
    std::vector<std::string> TypeNames() const {
        std::vector<std::string> names;
        if (pool_ == nullptr) return names;
        // Walks files_ and not the pool, so built-in imports added by Rebuild are not listed,
        // although FindMessage can find them.
        for (const auto& [fileName, proto] : files_) {
            const gpb::FileDescriptor* file = pool_->FindFileByName(fileName);
            if (file == nullptr) continue;
            ForEachType(file, [&](std::string_view full, auto*) {
                if (hidden_.count(std::string(full)) == 0) names.emplace_back(full);
            });
        }
        return names;
    }

    // The caller owns the message, but its prototype belongs to factory_. Destroy it before the
    // next load or clear, which replaces the factory.
    std::unique_ptr<gpb::Message> NewMessage(const gpb::Descriptor* type) {
        return std::unique_ptr<gpb::Message>(factory_->GetPrototype(type)->New());
    }

    // Handed to the reflection calls that create sub-messages, so that these come from the same
    // factory as their parent.
    gpb::MessageFactory* Factory() { return factory_.get(); }

    // Calls f with full name and descriptor for messages and enums alike, which is why callers
    // take the second argument as auto*. A message comes before its nested types, and the file's
    // top-level enums come last.
    template <typename F>
    static void ForEachType(const gpb::FileDescriptor* file, F&& f) {
        for (int i = 0; i < file->message_type_count(); ++i)
            ForEachNested(file->message_type(i), f);
        for (int i = 0; i < file->enum_type_count(); ++i) {
            f(file->enum_type(i)->full_name(), file->enum_type(i));
        }
    }

  private:
    template <typename F>
    static void ForEachNested(const gpb::Descriptor* type, F& f) {
        f(type->full_name(), type);
        for (int i = 0; i < type->nested_type_count(); ++i) ForEachNested(type->nested_type(i), f);
        for (int i = 0; i < type->enum_type_count(); ++i) {
            f(type->enum_type(i)->full_name(), type->enum_type(i));
        }
    }

    // Imports the set leaves out may be ones compiled into libprotobuf
    // (descriptor.proto, the well-known types).
    static void AddBuiltinDependencies(gpb::SimpleDescriptorDatabase* db,
                                       const gpb::FileDescriptorProto& file,
                                       const std::map<std::string, gpb::FileDescriptorProto>& files,
                                       std::set<std::string>* added) {
        // Files of the set take precedence over built-in copies. The added set stops a shared
        // import from being entered twice, which the database would refuse, and the recursion
        // brings in the imports of imports. An import found nowhere is passed over here and shows
        // up when the pool builds the file.
        for (const std::string& dep : file.dependency()) {
            if (files.count(dep) != 0 || added->count(dep) != 0) continue;
            const gpb::FileDescriptor* builtin =
                gpb::DescriptorPool::generated_pool()->FindFileByName(dep);
            if (builtin == nullptr) continue;
            gpb::FileDescriptorProto proto;
            builtin->CopyTo(&proto);
            added->insert(dep);
            db->Add(proto);
            AddBuiltinDependencies(db, proto, files, added);
        }
    }

    // Works in locals and commits at the end, so both early returns leave the current schema in
    // use.
    bool Rebuild(std::map<std::string, gpb::FileDescriptorProto> files, std::string* failedFile,
                 std::string* error) {
        auto db = std::make_unique<gpb::SimpleDescriptorDatabase>();
        std::set<std::string> added;
        for (const auto& [name, file] : files) {
            // Add refuses a file whose symbols clash with one entered before, such as the same
            // message name in two files.
            if (!db->Add(file)) {
                *failedFile = name;
                *error = name + ": conflicts with a file already loaded";
                return false;
            }
        }
        for (const auto& [name, file] : files)
            AddBuiltinDependencies(db.get(), file, files, &added);
        errors_.first.clear();
        auto pool = std::make_unique<gpb::DescriptorPool>(db.get(), &errors_);
        for (const auto& [name, file] : files) {
            // A pool backed by a database builds files on demand. Asking for each one here forces
            // the build, so errors appear at load time and not at the first use of a type.
            if (pool->FindFileByName(name) == nullptr) {
                *failedFile = name;
                *error = errors_.first.empty() ? name + ": cannot build file" : errors_.first;
                return false;
            }
        }
        // The factory's prototypes point into the pool, the pool into the database.
        factory_.reset();
        // Assigning the pool first destroys the old one while its database is still alive; the
        // database follows.
        pool_ = std::move(pool);
        db_ = std::move(db);
        factory_ = std::make_unique<gpb::DynamicMessageFactory>();
        files_ = std::move(files);
        return true;
    }

    std::map<std::string, gpb::FileDescriptorProto> files_;
    // Full type names without the leading dot.
    std::set<std::string> hidden_;
    // Outlives the pools: they report lazy builds to it.
    CollectErrors errors_;
    // Declaration order matters here: destruction runs backwards through factory, pool and
    // database, so each goes before the thing it points into.
    std::unique_ptr<gpb::SimpleDescriptorDatabase> db_;
    std::unique_ptr<gpb::DescriptorPool> pool_;
    std::unique_ptr<gpb::DynamicMessageFactory> factory_ =
        std::make_unique<gpb::DynamicMessageFactory>();
};

// Works only in closures whose first upvalue is the State userdata: those made by OpenPb and the
// two iterators.
State& GetState(lua_State* L) {
    return *static_cast<State*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int StateGc(lua_State* L) {
    // Lua owns the userdata's memory, so just the destructor runs and nothing is deleted.
    static_cast<State*>(lua_touserdata(L, 1))->~State();
    return 0;
}

// Registry table of cached default tables, keyed by full type name.
constexpr const char* kDefaultsKey = "corva.pb.defaults";

// Puts a new table in place instead of emptying the old one. Decoded tables may still use a cached
// entry as their metatable, and those keep working.
void ResetDefaults(lua_State* L) {
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kDefaultsKey);
}

std::string Dotted(const std::string& full) {
    return "." + full;
}

// ---------------------------------------------------------------------------
// Lua values to field values

std::string Describe(const gpb::FieldDescriptor* f) {
    return "field '" + f->name() + "' of '" + Dotted(f->containing_type()->full_name()) + "'";
}

// Never returns, which lets a caller such as ToBool end with it and give no value.
[[noreturn]] void Mismatch(lua_State* L, int idx, const gpb::FieldDescriptor* f,
                           const char* expected) {
    throw PbError("bad value for " + Describe(f) + " (" + expected + " expected, got " +
                  luaL_typename(L, idx) + ")");
}

[[noreturn]] void OutOfRange(const gpb::FieldDescriptor* f) {
    throw PbError("value out of range for " + Describe(f));
}

// An integer from a number with an integral value or from integer text,
// optionally "#"-prefixed, decimal or 0x hex.
struct Integer {
    // Sign and magnitude are kept apart so that one reader covers both the int64 and the uint64
    // range. The other members mean nothing unless ok is true.
    bool ok = false;
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
};

Integer ReadInteger(lua_State* L, int idx) {
    Integer n;
    if (lua_type(L, idx) == LUA_TNUMBER) {
        lua_Number d = lua_tonumber(L, idx);
        // The bound keeps the cast to uint64_t defined, as 2^64 is the first double that does not
        // fit. -3.0 gives negative with magnitude 3; 2.5 leaves ok false.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 18446744073709551616.0) {
            return n;
        }
        n.negative = d < 0;
        n.magnitude = static_cast<uint64_t>(std::fabs(d));
        n.ok = true;
        return n;
    }
    if (lua_type(L, idx) != LUA_TSTRING) return n;
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    std::string_view text(s, len);
    // Peels off the #, then a sign, then 0x, in that order: #-0x10 becomes negative, hex,
    // magnitude 16. from_chars takes no sign for an unsigned type, so a second sign makes it fail,
    // and the end test turns away trailing characters.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    n.negative = !text.empty() && text.front() == '-';
    if (n.negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    // More than two characters are required, so a bare 0x is read as decimal, stops at the x and
    // fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        n.hex = true;
        text.remove_prefix(2);
    }
    if (text.empty()) return n;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), n.magnitude, n.hex ? 16 : 10);
    n.ok = ec == std::errc() && end == text.data() + text.size();
    return n;
}

// min and max are the range of the field's type. The full int64 range also serves to recognise a
// 64-bit field below.
int64_t ToInt64(lua_State* L, int idx, const gpb::FieldDescriptor* f, int64_t min, int64_t max) {
    Integer n = ReadInteger(L, idx);
    if (!n.ok) Mismatch(L, idx, f, "integer");
    // Hex text of a 64-bit field spells the two's complement bits, as written
    // by int64_as_hexstring.
    if (n.hex && !n.negative && min == INT64_MIN && max == INT64_MAX) {
        // Here 0xffffffffffffffff becomes -1. An int32 field takes the path below, where
        // 0xffffffff is 4294967295 and out of range.
        return static_cast<int64_t>(n.magnitude);
    }
    int64_t value = 0;
    // This is 2^63, the magnitude of INT64_MIN. It has no positive int64 counterpart, so the value
    // is mapped directly; casting and negating it would overflow.
    constexpr uint64_t kMinMagnitude = static_cast<uint64_t>(INT64_MAX) + 1;
    if (n.negative) {
        if (n.magnitude > kMinMagnitude) OutOfRange(f);
        value = n.magnitude == kMinMagnitude ? INT64_MIN : -static_cast<int64_t>(n.magnitude);
    } else {
        if (n.magnitude > static_cast<uint64_t>(INT64_MAX)) OutOfRange(f);
        value = static_cast<int64_t>(n.magnitude);
    }
    if (value < min || value > max) OutOfRange(f);
    return value;
}

uint64_t ToUint64(lua_State* L, int idx, const gpb::FieldDescriptor* f, uint64_t max) {
    Integer n = ReadInteger(L, idx);
    if (!n.ok) Mismatch(L, idx, f, "integer");
    // Text such as -0 is accepted as 0, while -1 is out of range.
    if ((n.negative && n.magnitude != 0) || n.magnitude > max) OutOfRange(f);
    return n.magnitude;
}

double ToDouble(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    // Numeric text passes too, by Lua's own conversion rules. NaN and infinity are accepted, since
    // protobuf floating-point fields can hold them.
    if (lua_type(L, idx) != LUA_TNUMBER &&
        !(lua_type(L, idx) == LUA_TSTRING && lua_isnumber(L, idx))) {
        Mismatch(L, idx, f, "number");
    }
    return lua_tonumber(L, idx);
}

bool ToBool(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
    // A number is true when it is not 0, unlike in Lua itself, where 0 counts as true.
    if (lua_type(L, idx) == LUA_TNUMBER) return lua_tonumber(L, idx) != 0;
    Mismatch(L, idx, f, "boolean");
}

std::string ToBytes(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    int type = lua_type(L, idx);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) Mismatch(L, idx, f, "string");
    lua_pushvalue(L, idx);  // lua_tolstring converts numbers in place
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    // Copied by length, so embedded zero bytes survive, and before the pop, after which Lua may
    // free converted text.
    std::string out(s, len);
    lua_pop(L, 1);
    return out;
}

int ToEnum(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    // A name is tried before integer text, so a string holding 5 still works as a number when no
    // enum value has that name. A number need not be declared in the enum; it just has to fit
    // int32.
    if (lua_type(L, idx) == LUA_TSTRING) {
        const gpb::EnumValueDescriptor* v = f->enum_type()->FindValueByName(lua_tostring(L, idx));
        if (v != nullptr) return v->number();
    }
    if (!ReadInteger(L, idx).ok) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            throw PbError("unknown enum value '" + std::string(lua_tostring(L, idx)) + "' for " +
                          Describe(f));
        }
        Mismatch(L, idx, f, "enum name or number");
    }
    return static_cast<int>(ToInt64(L, idx, f, INT32_MIN, INT32_MAX));
}

// Copies a Lua table into a dynamic message by reflection. Its methods expect absolute stack
// indices, because they push values while still using them. An exception can leave extra values on
// the stack, which EncodeImpl cuts off.
class Encoder {
  public:
    Encoder(lua_State* L, State& state) : L_(L), state_(state) {}

    void Fill(gpb::Message* msg, int table, int depth) {
        if (depth > kMaxDepth) throw PbError("message nesting deeper than 100 levels");
        if (!lua_checkstack(L_, 8)) throw PbError("out of Lua stack");
        const gpb::Descriptor* type = msg->GetDescriptor();
        // The schema drives the loop and not the table, so keys that name no field are ignored.
        // The raw get bypasses metatables: defaults that a decoded table serves through __index
        // are not taken for set values.
        for (int i = 0; i < type->field_count(); ++i) {
            const gpb::FieldDescriptor* f = type->field(i);
            lua_pushlstring(L_, f->name().data(), f->name().size());
            lua_rawget(L_, table);
            int value = lua_gettop(L_);
            // Only nil means unset; false and 0 are passed on as values.
            if (!lua_isnil(L_, value)) {
                if (f->is_map()) {
                    Map(msg, f, value, depth);
                } else if (f->is_repeated()) {
                    Repeated(msg, f, value, depth);
                } else {
                    Singular(msg, f, value, depth);
                }
            }
            lua_settop(L_, value - 1);
        }
    }

  private:
    void Map(gpb::Message* msg, const gpb::FieldDescriptor* f, int value, int depth) {
        if (!lua_istable(L_, value)) Mismatch(L_, value, f, "table");
        const gpb::Reflection* r = msg->GetReflection();
        const gpb::Descriptor* entryType = f->message_type();
        lua_pushnil(L_);
        while (lua_next(L_, value) != 0) {
            // Each pair becomes an entry message with a key and a value field, which is how
            // protobuf represents maps. The entry counts as a level and a message value as
            // another, so a map of messages uses two levels of the depth limit.
            gpb::Message* entry = r->AddMessage(msg, f, state_.Factory());
            int top = lua_gettop(L_);
            lua_pushvalue(L_, top - 1);  // convert a copy: the key drives lua_next
            Singular(entry, entryType->map_key(), top + 1, depth + 1);
            Singular(entry, entryType->map_value(), top, depth + 1);
            lua_settop(L_, top - 1);
        }
    }

    void Repeated(gpb::Message* msg, const gpb::FieldDescriptor* f, int value, int depth) {
        if (!lua_istable(L_, value)) Mismatch(L_, value, f, "table");
        const gpb::Reflection* r = msg->GetReflection();
        // The raw length sets the count. A nil inside that range is a mismatch error and not a
        // skipped element, because a repeated field cannot hold gaps.
        size_t n = lua_objlen(L_, value);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L_, value, static_cast<int>(i));
            int item = lua_gettop(L_);
            if (f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
                if (!lua_istable(L_, item)) Mismatch(L_, item, f, "table");
                Fill(r->AddMessage(msg, f, state_.Factory()), item, depth + 1);
            } else {
                AddScalar(msg, r, f, item);
            }
            lua_settop(L_, item - 1);
        }
    }

    void AddScalar(gpb::Message* msg, const gpb::Reflection* r, const gpb::FieldDescriptor* f,
                   int idx) {
        using F = gpb::FieldDescriptor;
        switch (f->cpp_type()) {
            case F::CPPTYPE_INT32:
                return r->AddInt32(msg, f,
                                   static_cast<int32_t>(ToInt64(L_, idx, f, INT32_MIN, INT32_MAX)));
            case F::CPPTYPE_INT64:
                return r->AddInt64(msg, f, ToInt64(L_, idx, f, INT64_MIN, INT64_MAX));
            case F::CPPTYPE_UINT32:
                return r->AddUInt32(msg, f,
                                    static_cast<uint32_t>(ToUint64(L_, idx, f, UINT32_MAX)));
            case F::CPPTYPE_UINT64:
                return r->AddUInt64(msg, f, ToUint64(L_, idx, f, UINT64_MAX));
            case F::CPPTYPE_DOUBLE:
                return r->AddDouble(msg, f, ToDouble(L_, idx, f));
            case F::CPPTYPE_FLOAT:
                return r->AddFloat(msg, f, static_cast<float>(ToDouble(L_, idx, f)));
            case F::CPPTYPE_BOOL:
                return r->AddBool(msg, f, ToBool(L_, idx, f));
            case F::CPPTYPE_ENUM:
                return r->AddEnumValue(msg, f, ToEnum(L_, idx, f));
            case F::CPPTYPE_STRING:
                return r->AddString(msg, f, ToBytes(L_, idx, f));
            // Repeated sends message elements to Fill and does not pass them here.
            case F::CPPTYPE_MESSAGE:
                break;
        }
    }

    // Optional fields with presence keep a value equal to their default off
    // the wire unless encode_default_values is set, as fields without presence
    // always do. Required fields and oneof members are always written.
    template <typename T>
    bool Skip(const gpb::FieldDescriptor* f, T value, T defaultValue) const {
        // With an explicit proto2 default of 5, the value 5 is left unset while 0 is written.
        // real_containing_oneof ignores the synthetic oneof behind a proto3 optional field, so
        // such a field is treated as an ordinary one with presence.
        return !state_.options.encodeDefaults && f->has_presence() && !f->is_required() &&
               f->real_containing_oneof() == nullptr && value == defaultValue;
    }

    // Also fills the key and value of a map entry. Where Skip leaves a field unset, a reader with
    // the same schema gets the same value from the default.
    void Singular(gpb::Message* msg, const gpb::FieldDescriptor* f, int idx, int depth) {
        using F = gpb::FieldDescriptor;
        const gpb::Reflection* r = msg->GetReflection();
        switch (f->cpp_type()) {
            case F::CPPTYPE_INT32: {
                auto v = static_cast<int32_t>(ToInt64(L_, idx, f, INT32_MIN, INT32_MAX));
                if (!Skip(f, v, f->default_value_int32())) r->SetInt32(msg, f, v);
                return;
            }
            case F::CPPTYPE_INT64: {
                int64_t v = ToInt64(L_, idx, f, INT64_MIN, INT64_MAX);
                if (!Skip(f, v, f->default_value_int64())) r->SetInt64(msg, f, v);
                return;
            }
            case F::CPPTYPE_UINT32: {
                auto v = static_cast<uint32_t>(ToUint64(L_, idx, f, UINT32_MAX));
                if (!Skip(f, v, f->default_value_uint32())) r->SetUInt32(msg, f, v);
                return;
            }
            case F::CPPTYPE_UINT64: {
                uint64_t v = ToUint64(L_, idx, f, UINT64_MAX);
                if (!Skip(f, v, f->default_value_uint64())) r->SetUInt64(msg, f, v);
                return;
            }
            case F::CPPTYPE_DOUBLE: {
                double v = ToDouble(L_, idx, f);
                if (!Skip(f, v, f->default_value_double())) r->SetDouble(msg, f, v);
                return;
            }
            case F::CPPTYPE_FLOAT: {
                // Narrowed before the comparison because the default is a float: 0.1 as a double
                // differs from 0.1 as a float and would not match.
                auto v = static_cast<float>(ToDouble(L_, idx, f));
                if (!Skip(f, v, f->default_value_float())) r->SetFloat(msg, f, v);
                return;
            }
            case F::CPPTYPE_BOOL: {
                bool v = ToBool(L_, idx, f);
                if (!Skip(f, v, f->default_value_bool())) r->SetBool(msg, f, v);
                return;
            }
            case F::CPPTYPE_ENUM: {
                int v = ToEnum(L_, idx, f);
                if (!Skip(f, v, f->default_value_enum()->number())) r->SetEnumValue(msg, f, v);
                return;
            }
            case F::CPPTYPE_STRING: {
                std::string v = ToBytes(L_, idx, f);
                if (!Skip(f, v, f->default_value_string())) r->SetString(msg, f, std::move(v));
                return;
            }
            case F::CPPTYPE_MESSAGE:
                if (!lua_istable(L_, idx)) Mismatch(L_, idx, f, "table");
                // MutableMessage marks the field as present, so an empty table still encodes an
                // empty sub-message.
                Fill(r->MutableMessage(msg, f, state_.Factory()), idx, depth + 1);
                return;
        }
    }

    lua_State* L_;
    State& state_;
};

// ---------------------------------------------------------------------------
// Field values to Lua values

void PushInt64(lua_State* L, int64_t v, Int64Mode mode) {
    // Values from INT32_MIN to UINT32_MAX stay plain numbers in each mode. With the string forms
    // 5000000000 becomes #5000000000 or #0x12a05f200, while number mode rounds values that a
    // double cannot hold exactly, which begins beyond 2^53. ReadInteger accepts the # forms on the
    // way back.
    if (mode == Int64Mode::kNumber || (v >= INT32_MIN && v <= static_cast<int64_t>(UINT32_MAX))) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    char buf[32];
    if (mode == Int64Mode::kString) {
        std::snprintf(buf, sizeof buf, "#%lld", static_cast<long long>(v));
    } else {
        // The cast shows a negative value as two's complement: -5000000000 becomes
        // #0xfffffffed5fa0e00, which ToInt64 turns back into the same number.
        std::snprintf(buf, sizeof buf, "#0x%llx", static_cast<unsigned long long>(v));
    }
    lua_pushstring(L, buf);
}

void PushUint64(lua_State* L, uint64_t v, Int64Mode mode) {
    // 4294967295 stays a number, while 4294967296 becomes #4294967296 or #0x100000000 in the
    // string modes.
    if (mode == Int64Mode::kNumber || v <= UINT32_MAX) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, mode == Int64Mode::kString ? "#%llu" : "#0x%llx",
                  static_cast<unsigned long long>(v));
    lua_pushstring(L, buf);
}

void PushEnum(lua_State* L, const gpb::EnumDescriptor* type, int number, const Options& opts) {
    if (opts.enumAsName) {
        // A number without a name in the schema is pushed as it is instead of being dropped.
        const gpb::EnumValueDescriptor* v = type->FindValueByNumber(number);
        if (v != nullptr) {
            lua_pushlstring(L, v->name().data(), v->name().size());
            return;
        }
    }
    lua_pushnumber(L, number);
}

// A field's default value (proto2 explicit default or the type's zero).
bool PushDefault(lua_State* L, const gpb::FieldDescriptor* f, const Options& opts) {
    using F = gpb::FieldDescriptor;
    switch (f->cpp_type()) {
        case F::CPPTYPE_INT32:
            lua_pushnumber(L, f->default_value_int32());
            return true;
        case F::CPPTYPE_INT64:
            PushInt64(L, f->default_value_int64(), opts.int64);
            return true;
        case F::CPPTYPE_UINT32:
            lua_pushnumber(L, f->default_value_uint32());
            return true;
        case F::CPPTYPE_UINT64:
            PushUint64(L, f->default_value_uint64(), opts.int64);
            return true;
        case F::CPPTYPE_DOUBLE:
            lua_pushnumber(L, f->default_value_double());
            return true;
        case F::CPPTYPE_FLOAT:
            lua_pushnumber(L, f->default_value_float());
            return true;
        case F::CPPTYPE_BOOL:
            lua_pushboolean(L, f->default_value_bool());
            return true;
        case F::CPPTYPE_ENUM:
            PushEnum(L, f->enum_type(), f->default_value_enum()->number(), opts);
            return true;
        case F::CPPTYPE_STRING:
            lua_pushlstring(L, f->default_value_string().data(), f->default_value_string().size());
            return true;
        case F::CPPTYPE_MESSAGE:
            break;
    }
    // Nothing has been pushed for a message field, so callers must look at the result before they
    // use the stack top.
    return false;
}

// Builds (or fetches) the defaults table of a type and leaves it on the stack.
void PushDefaults(lua_State* L, const gpb::Descriptor* type, const Options& opts) {
    // The stack holds the cache table and then the entry. The lua_remove calls take the cache
    // table out again, so exactly one new value is left. A cached entry may also be a table that a
    // script installed through DefaultsImpl.
    lua_getfield(L, LUA_REGISTRYINDEX, kDefaultsKey);
    lua_getfield(L, -1, type->full_name().c_str());
    if (lua_istable(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_createtable(L, 0, type->field_count());
    for (int i = 0; i < type->field_count(); ++i) {
        const gpb::FieldDescriptor* f = type->field(i);
        // Repeated fields, oneof members and, through PushDefault, sub-messages get no entry, so
        // reading them from the defaults gives nil.
        if (f->is_repeated() || f->real_containing_oneof() != nullptr) continue;
        if (PushDefault(L, f, opts)) lua_setfield(L, -2, f->name().c_str());
    }
    // One reference goes into the cache and the other stays as the result. Later calls return the
    // same table, so a change to it affects them too.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, type->full_name().c_str());
    lua_remove(L, -2);
}

// Copies a message into Lua tables by reflection. It keeps a reference to the options, which must
// outlive it; DecodeImpl passes those of the State.
class Decoder {
  public:
    Decoder(lua_State* L, const Options& opts) : L_(L), opts_(opts) {}

    // Fills the table at idx from msg. Unset sub-messages of a message that
    // is itself unset are left out, so recursive types end.
    void Fill(const gpb::Message& msg, int table, int depth, bool unset = false) {
        if (depth > kMaxDepth) throw PbError("message nesting deeper than 100 levels");
        if (!lua_checkstack(L_, 8)) throw PbError("out of Lua stack");
        const gpb::Descriptor* type = msg.GetDescriptor();
        const gpb::Reflection* r = msg.GetReflection();
        // Decided per message type, so within one tree proto3 messages can get defaults while
        // proto2 ones do not.
        bool defaults = opts_.defaults == DefaultsMode::kUse ||
                        (opts_.defaults == DefaultsMode::kAuto &&
                         type->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3);
        for (int i = 0; i < type->field_count(); ++i) {
            const gpb::FieldDescriptor* f = type->field(i);
            if (f->is_repeated()) {
                // Skipping a field leaves what the table already holds under that name, which
                // matters when the caller supplied the table.
                if (r->FieldSize(msg, f) == 0 && !opts_.decodeDefaultArray) continue;
                lua_pushlstring(L_, f->name().data(), f->name().size());
                if (f->is_map()) {
                    PushMap(msg, r, f, depth);
                } else {
                    PushRepeated(msg, r, f, depth);
                }
                lua_rawset(L_, table);
                continue;
            }
            // For a scalar without presence HasField just means that the value is not the zero
            // value, so a zero that was sent and a missing field look alike.
            bool set = r->HasField(msg, f);
            if (f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
                // With the option on, an unset sub-message is expanded one level: the nested call
                // gets unset as true and leaves out its own unset sub-messages.
                if (!set && (unset || !opts_.decodeDefaultMessage)) continue;
            } else if (!set && (!defaults || f->real_containing_oneof() != nullptr)) {
                // Unset oneof members stay out even when defaults are on, so that a script can
                // tell which member was chosen.
                continue;
            }
            lua_pushlstring(L_, f->name().data(), f->name().size());
            if (!set && f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
                lua_newtable(L_);
                Fill(r->GetMessage(msg, f), lua_gettop(L_), depth + 1, true);
            } else {
                // The reflection getter returns the default for an unset scalar, so set and
                // defaulted values share this path.
                PushValue(msg, r, f, -1, depth);
            }
            lua_rawset(L_, table);
        }
        if (opts_.defaults == DefaultsMode::kMetatable) {
            // The defaults table becomes the metatable and also its own __index, so a missing
            // field is found there but does not appear when the decoded table is iterated. The raw
            // set matters because a script may have installed a defaults table with a metatable of
            // its own.
            PushDefaults(L_, type, opts_);
            lua_pushliteral(L_, "__index");
            lua_pushvalue(L_, -2);
            lua_rawset(L_, -3);
            lua_setmetatable(L_, table);
        }
    }

  private:
    void PushMessage(const gpb::Message& msg, int depth) {
        lua_newtable(L_);
        Fill(msg, lua_gettop(L_), depth);
    }

    void PushRepeated(const gpb::Message& msg, const gpb::Reflection* r,
                      const gpb::FieldDescriptor* f, int depth) {
        int n = r->FieldSize(msg, f);
        lua_createtable(L_, n, 0);
        for (int i = 0; i < n; ++i) {
            PushValue(msg, r, f, i, depth);
            // Protobuf counts elements from 0, Lua from 1.
            lua_rawseti(L_, -2, i + 1);
        }
    }

    void PushMap(const gpb::Message& msg, const gpb::Reflection* r, const gpb::FieldDescriptor* f,
                 int depth) {
        int n = r->FieldSize(msg, f);
        lua_createtable(L_, 0, n);
        const gpb::FieldDescriptor* key = f->message_type()->map_key();
        const gpb::FieldDescriptor* value = f->message_type()->map_value();
        for (int i = 0; i < n; ++i) {
            const gpb::Message& entry = r->GetRepeatedMessage(msg, f, i);
            const gpb::Reflection* er = entry.GetReflection();
            // Key first, then value, as lua_rawset expects them. A 64-bit key follows the int64
            // option as well, so it can arrive as a # string.
            PushValue(entry, er, key, -1, depth + 1);
            PushValue(entry, er, value, -1, depth + 1);
            lua_rawset(L_, -3);
        }
    }

    // Pushes a singular field (index < 0) or one element of a repeated one.
    void PushValue(const gpb::Message& msg, const gpb::Reflection* r, const gpb::FieldDescriptor* f,
                   int index, int depth) {
        using F = gpb::FieldDescriptor;
        // Reflection has separate getters for singular and repeated fields, and using the wrong
        // kind is a fatal error in protobuf, so callers must pass -1 for singular fields.
        bool one = index < 0;
        switch (f->cpp_type()) {
            case F::CPPTYPE_INT32:
                lua_pushnumber(L_, one ? r->GetInt32(msg, f) : r->GetRepeatedInt32(msg, f, index));
                return;
            case F::CPPTYPE_INT64:
                PushInt64(L_, one ? r->GetInt64(msg, f) : r->GetRepeatedInt64(msg, f, index),
                          opts_.int64);
                return;
            case F::CPPTYPE_UINT32:
                lua_pushnumber(L_,
                               one ? r->GetUInt32(msg, f) : r->GetRepeatedUInt32(msg, f, index));
                return;
            case F::CPPTYPE_UINT64:
                PushUint64(L_, one ? r->GetUInt64(msg, f) : r->GetRepeatedUInt64(msg, f, index),
                           opts_.int64);
                return;
            case F::CPPTYPE_DOUBLE:
                lua_pushnumber(L_,
                               one ? r->GetDouble(msg, f) : r->GetRepeatedDouble(msg, f, index));
                return;
            case F::CPPTYPE_FLOAT:
                lua_pushnumber(L_, one ? r->GetFloat(msg, f) : r->GetRepeatedFloat(msg, f, index));
                return;
            case F::CPPTYPE_BOOL:
                lua_pushboolean(L_, one ? r->GetBool(msg, f) : r->GetRepeatedBool(msg, f, index));
                return;
            case F::CPPTYPE_ENUM:
                PushEnum(L_, f->enum_type(),
                         one ? r->GetEnumValue(msg, f) : r->GetRepeatedEnumValue(msg, f, index),
                         opts_);
                return;
            case F::CPPTYPE_STRING: {
                // The returned reference may point into scratch, so scratch has to live until Lua
                // has copied the text.
                std::string scratch;
                const std::string& s = one ? r->GetStringReference(msg, f, &scratch)
                                           : r->GetRepeatedStringReference(msg, f, index, &scratch);
                lua_pushlstring(L_, s.data(), s.size());
                return;
            }
            case F::CPPTYPE_MESSAGE:
                PushMessage(one ? r->GetMessage(msg, f) : r->GetRepeatedMessage(msg, f, index),
                            depth + 1);
                return;
        }
    }

    lua_State* L_;
    const Options& opts_;
};

// ---------------------------------------------------------------------------
// Module functions. Each *Impl leaves its results, or an error message, on the
// stack and returns the count, or -1 for an error; the wrapper raises it from a
// frame without C++ objects.

template <int (*Impl)(lua_State*)>
int Guarded(lua_State* L) {
    // lua_error does not return and may skip destructors, so it is called where just an int is
    // live. The argument checks inside an Impl raise directly, which is why they come before its
    // first C++ object.
    int n = Impl(L);
    if (n < 0) return lua_error(L);
    return n;
}

int PushFailure(lua_State* L, const char* what) {
    // Lua copies the text, so what may belong to an exception that is about to be destroyed.
    lua_pushstring(L, what);
    return -1;
}

// The caller keeps data alive on the Lua stack. A bad schema is not raised as an error: the script
// gets false, a byte offset and a message; on success it gets true and the number of bytes.
int LoadBytes(lua_State* L, std::string_view data) {
    State& state = GetState(L);
    bool ok = false;
    size_t failedAt = 0;
    {
        std::string error;
        try {
            ok = state.Load(data, &failedAt, &error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!ok) {
            lua_pushboolean(L, 0);
            lua_pushnumber(L, static_cast<lua_Number>(failedAt));
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    if (!ok) return 3;
    // Cached defaults are keyed by type name and may describe a version of the type that was just
    // replaced.
    ResetDefaults(L);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(data.size()));
    return 2;
}

int Load(lua_State* L) {
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    return LoadBytes(L, {data, len});
}

int LoadFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    bool opened = false;
    {
        std::ifstream in(path, std::ios::binary);
        // The bytes go onto the stack as a Lua string, so LoadBytes gets data that Lua keeps
        // alive, as it does from Load. A file that cannot be opened reports offset 0.
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::string s = std::move(bytes).str();
            lua_pushlstring(L, s.data(), s.size());
            opened = true;
        }
    }
    if (!opened) {
        lua_pushboolean(L, 0);
        lua_pushnumber(L, 0);
        lua_pushfstring(L, "cannot open file '%s'", path);
        return 3;
    }
    size_t len = 0;
    const char* data = lua_tolstring(L, -1, &len);
    return LoadBytes(L, {data, len});
}

int ClearImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = lua_isnoneornil(L, 1) ? nullptr : luaL_checkstring(L, 1);
    try {
        // Without a name the whole schema goes. With one, that type is hidden until a file that
        // declares it is loaded again.
        if (name == nullptr) {
            state.Clear();
        } else {
            state.Hide(name);
        }
    } catch (const std::exception& e) {
        return PushFailure(L, e.what());
    }
    ResetDefaults(L);
    return 0;
}

int UnknownType(lua_State* L, const char* name) {
    lua_pushfstring(L, "type '%s' does not exists", name);
    return -1;
}

int EncodeImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    // Fixes the table at index 2 and gives a known height to return to after an interrupted
    // conversion.
    lua_settop(L, 2);
    const gpb::Descriptor* type = state.FindMessage(name);
    if (type == nullptr) return UnknownType(L, name);
    bool ok = false;
    {
        std::string error;
        try {
            std::unique_ptr<gpb::Message> msg = state.NewMessage(type);
            Encoder(L, state).Fill(msg.get(), 2, 0);
            std::string bytes;
            // The partial form accepts a message whose required fields are missing, so a script
            // may leave them out.
            if (!msg->SerializePartialToString(&bytes)) throw PbError("cannot serialize message");
            lua_settop(L, 2);
            lua_pushlstring(L, bytes.data(), bytes.size());
            ok = true;
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!ok) {
            // Removes what Fill left behind, so that the message is on top where lua_error takes
            // it from.
            lua_settop(L, 2);
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    return ok ? 1 : -1;
}

int DecodeImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    size_t len = 0;
    // Missing or nil bytes are read as an empty message, which is valid and has no field set.
    const char* data = lua_isnoneornil(L, 2) ? "" : luaL_checklstring(L, 2, &len);
    if (!lua_isnoneornil(L, 3)) luaL_checktype(L, 3, LUA_TTABLE);
    lua_settop(L, 3);
    const gpb::Descriptor* type = state.FindMessage(name);
    if (type == nullptr) return UnknownType(L, name);
    // A table given as third argument is filled in place and returned; otherwise a new one takes
    // its slot.
    if (lua_isnil(L, 3)) {
        lua_newtable(L);
        lua_replace(L, 3);
    }
    bool parsed = false;
    bool ok = false;
    {
        std::string error;
        try {
            std::unique_ptr<gpb::Message> msg = state.NewMessage(type);
            // Parsing finishes before the table is touched, so malformed bytes leave a caller's
            // table unchanged. The parse call takes an int length, hence the test in front of it.
            // Missing required fields are accepted, as in encoding.
            parsed = len <= static_cast<size_t>(INT_MAX) &&
                     msg->ParsePartialFromArray(data, static_cast<int>(len));
            if (parsed) {
                Decoder(L, state.options).Fill(*msg, 3, 0);
                ok = true;
            } else {
                error = "cannot decode '" + Dotted(type->full_name()) +
                        "': malformed or truncated bytes";
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!ok) {
            lua_settop(L, 3);
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    if (!ok) return -1;  // raised by Guarded, once the C++ objects are gone
    lua_settop(L, 3);
    return 1;
}

void PushTypeInfo(lua_State* L, const std::string& full, const std::string& base,
                  const char* kind) {
    std::string dotted = Dotted(full);
    lua_pushlstring(L, dotted.data(), dotted.size());
    lua_pushlstring(L, base.data(), base.size());
    lua_pushstring(L, kind);
}

// name, basename, kind of a type; 0 values for an unknown one.
int PushType(lua_State* L, State& state, const char* name) {
    // Messages are tried before enums; the order has no effect on the result, as two types in one
    // pool cannot share a full name. The entry type that protobuf generates for a map field is
    // reported as map.
    if (const gpb::Descriptor* m = state.FindMessage(name)) {
        PushTypeInfo(L, m->full_name(), m->name(), m->options().map_entry() ? "map" : "message");
        return 3;
    }
    if (const gpb::EnumDescriptor* e = state.FindEnum(name)) {
        PushTypeInfo(L, e->full_name(), e->name(), "enum");
        return 3;
    }
    return 0;
}

int TypeImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    try {
        return PushType(L, state, name);
    } catch (const std::exception& e) {
        return PushFailure(L, e.what());
    }
}

int TypesIterator(lua_State* L) {
    State& state = GetState(L);
    // Upvalue 2 is the list of names taken by TypesImpl and upvalue 3 the last position used. The
    // list is a snapshot, so types loaded during the loop do not appear in it.
    lua_Integer i = lua_tointeger(L, lua_upvalueindex(3)) + 1;
    for (;; ++i) {
        lua_rawgeti(L, lua_upvalueindex(2), static_cast<int>(i));
        if (lua_isnil(L, -1)) return 0;
        const char* name = lua_tostring(L, -1);
        lua_pushinteger(L, i);
        lua_replace(L, lua_upvalueindex(3));
        // A type cleared while iterating is skipped.
        int n = PushType(L, state, name);
        // The name still lies below the results, which does no harm because Lua takes just the top
        // n values.
        if (n > 0) return n;
        lua_pop(L, 1);
    }
}

int TypesImpl(lua_State* L) {
    State& state = GetState(L);
    {
        std::vector<std::string> names;
        try {
            names = state.TypeNames();
        } catch (const std::exception& e) {
            return PushFailure(L, e.what());
        }
        // The push order defines the upvalues that TypesIterator reads: state, names, position.
        // Holding the state as an upvalue also keeps it from being collected while the iterator
        // exists.
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_createtable(L, static_cast<int>(names.size()), 0);
        for (size_t i = 0; i < names.size(); ++i) {
            lua_pushlstring(L, names[i].data(), names[i].size());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, TypesIterator, 3);
    return 1;
}

int PushFieldInfo(lua_State* L, const gpb::FieldDescriptor* f, const Options& opts) {
    // Pushes five values, or seven for a oneof member, and returns that count for the caller to
    // pass straight on to Lua.
    lua_pushlstring(L, f->name().data(), f->name().size());
    lua_pushinteger(L, f->number());
    if (f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE) {
        std::string t = Dotted(f->message_type()->full_name());
        lua_pushlstring(L, t.data(), t.size());
    } else if (f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_ENUM) {
        std::string t = Dotted(f->enum_type()->full_name());
        lua_pushlstring(L, t.data(), t.size());
    } else {
        lua_pushstring(L, gpb::FieldDescriptor::TypeName(f->type()));
    }
    // Puts exactly one value in this position: the default the schema declares, or nil. This
    // relies on PushDefault pushing nothing when it returns false.
    if (!f->has_default_value() || !PushDefault(L, f, opts)) lua_pushnil(L);
    // A packed field is repeated as well, so packed has to be tested first.
    lua_pushstring(L, f->is_packed() ? "packed" : f->is_repeated() ? "repeated" : "optional");
    if (const gpb::OneofDescriptor* oneof = f->real_containing_oneof()) {
        lua_pushlstring(L, oneof->name().data(), oneof->name().size());
        lua_pushinteger(L, oneof->index());
        return 7;
    }
    return 5;
}

int FieldImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    const char* field = luaL_checkstring(L, 2);
    try {
        const gpb::Descriptor* type = state.FindMessage(name);
        // An unknown type and an unknown field both give no values instead of an error.
        if (type == nullptr) return 0;
        const gpb::FieldDescriptor* f = type->FindFieldByName(field);
        if (f == nullptr) return 0;
        return PushFieldInfo(L, f, state.options);
    } catch (const std::exception& e) {
        return PushFailure(L, e.what());
    }
}

int FieldsIterator(lua_State* L) {
    State& state = GetState(L);
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    lua_Integer i = lua_tointeger(L, lua_upvalueindex(3));
    // The type is looked up by name at each step, because a load or clear between two steps
    // destroys the old descriptors. If the name is gone the loop just ends; after a reload it goes
    // on at the same position in the new field list.
    const gpb::Descriptor* type = state.FindMessage(name);
    if (type == nullptr || i >= type->field_count()) return 0;
    lua_pushinteger(L, i + 1);
    lua_replace(L, lua_upvalueindex(3));
    return PushFieldInfo(L, type->field(static_cast<int>(i)), state.options);
}

int FieldsImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    // Checked up front so that a wrong name is an error at the call and not a loop that does
    // nothing.
    if (state.FindMessage(name) == nullptr) return UnknownType(L, name);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushstring(L, name);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, FieldsIterator, 3);
    return 1;
}

int EnumImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    const gpb::EnumDescriptor* type = state.FindEnum(name);
    if (type == nullptr) return 0;
    // Works both ways: a number gives the name, a string gives the number. The exact type is
    // tested, so numeric text is looked up as a name.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        lua_Number d = lua_tonumber(L, 2);
        // The range test keeps the cast to int defined and also fails for NaN; 1.5 is turned away
        // by the comparison with trunc.
        if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) return 0;
        const gpb::EnumValueDescriptor* v = type->FindValueByNumber(static_cast<int>(d));
        if (v == nullptr) return 0;
        lua_pushlstring(L, v->name().data(), v->name().size());
        return 1;
    }
    const gpb::EnumValueDescriptor* v = type->FindValueByName(luaL_checkstring(L, 2));
    if (v == nullptr) return 0;
    lua_pushinteger(L, v->number());
    return 1;
}

int DefaultsImpl(lua_State* L) {
    State& state = GetState(L);
    const char* name = luaL_checkstring(L, 1);
    const gpb::Descriptor* type = state.FindMessage(name);
    if (type == nullptr) return UnknownType(L, name);
    // The argument count separates a call with just a name from one with an explicit nil. The
    // first returns the defaults table, building it if needed; the second erases the cached entry,
    // so the next use builds a fresh one.
    if (lua_gettop(L) >= 2) {
        if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
        lua_getfield(L, LUA_REGISTRYINDEX, kDefaultsKey);
        lua_pushvalue(L, 2);
        // The key is the full name without the dot, as in PushDefaults. A table stored here is
        // used as it is until a load, a clear or an option change resets the cache.
        lua_setfield(L, -2, type->full_name().c_str());
        lua_pop(L, 1);
        if (lua_isnil(L, 2)) return 0;
        lua_settop(L, 2);
        return 1;
    }
    PushDefaults(L, type, state.options);
    return 1;
}

int OptionImpl(lua_State* L) {
    Options& o = GetState(L).options;
    std::string_view name = luaL_checkstring(L, 1);
    struct Setting {
        std::string_view name;
        // Lambdas without captures convert to plain function pointers, so the settings fit in a
        // static array with nothing to destroy.
        void (*apply)(Options&);
    };
    static const Setting kSettings[] = {
        {"enum_as_name", [](Options& o) { o.enumAsName = true; }},
        {"enum_as_value", [](Options& o) { o.enumAsName = false; }},
        {"int64_as_number", [](Options& o) { o.int64 = Int64Mode::kNumber; }},
        {"int64_as_string", [](Options& o) { o.int64 = Int64Mode::kString; }},
        {"int64_as_hexstring", [](Options& o) { o.int64 = Int64Mode::kHexString; }},
        {"auto_default_values", [](Options& o) { o.defaults = DefaultsMode::kAuto; }},
        {"no_default_values", [](Options& o) { o.defaults = DefaultsMode::kNone; }},
        {"use_default_values", [](Options& o) { o.defaults = DefaultsMode::kUse; }},
        {"use_default_metatable", [](Options& o) { o.defaults = DefaultsMode::kMetatable; }},
        {"encode_default_values", [](Options& o) { o.encodeDefaults = true; }},
        {"no_encode_default_values", [](Options& o) { o.encodeDefaults = false; }},
        {"decode_default_array", [](Options& o) { o.decodeDefaultArray = true; }},
        {"no_decode_default_array", [](Options& o) { o.decodeDefaultArray = false; }},
        {"decode_default_message", [](Options& o) { o.decodeDefaultMessage = true; }},
        {"no_decode_default_message", [](Options& o) { o.decodeDefaultMessage = false; }},
        {"encode_order", [](Options&) {}},
        {"no_encode_order", [](Options&) {}},
    };
    for (const Setting& s : kSettings) {
        if (s.name == name) {
            s.apply(o);
            // Cached defaults depend on the enum and int64 forms.
            ResetDefaults(L);
            return 0;
        }
    }
    // luaL_argerror does not return. name views a whole Lua string, so data() ends with the NUL
    // that the format needs.
    return luaL_argerror(L, 1, lua_pushfstring(L, "unknown option '%s'", name.data()));
}

int ToHex(lua_State* L) {
    size_t len = 0;
    // Bytes are read as unsigned so that shifting one above 0x7F gives an index from 0 to 15 and
    // not a negative one. A line feed followed by byte 255 gives 0A FF.
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    static const char kDigits[] = "0123456789ABCDEF";
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < len; ++i) {
        if (i > 0) luaL_addchar(&b, ' ');
        luaL_addchar(&b, kDigits[s[i] >> 4]);
        luaL_addchar(&b, kDigits[s[i] & 15]);
    }
    luaL_pushresult(&b);
    return 1;
}

}  // namespace

int OpenPb(lua_State* L) {
    // An entry that can return -1 has to be wrapped in Guarded, since Lua expects a count. Those
    // listed bare return a count or raise the error themselves.
    static const luaL_Reg kFunctions[] = {
        {"load", Load},
        {"loadfile", LoadFile},
        {"clear", Guarded<ClearImpl>},
        {"encode", Guarded<EncodeImpl>},
        {"decode", Guarded<DecodeImpl>},
        {"types", Guarded<TypesImpl>},
        {"type", Guarded<TypeImpl>},
        {"fields", Guarded<FieldsImpl>},
        {"field", Guarded<FieldImpl>},
        {"enum", EnumImpl},
        {"defaults", Guarded<DefaultsImpl>},
        {"option", OptionImpl},
        {"tohex", ToHex},
        {nullptr, nullptr},
    };
    // One schema per VM, shared by every require of the module.
    lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
    if (!lua_isuserdata(L, -1)) {
        lua_pop(L, 1);
        // Lua provides the memory and placement new builds the State in it. The metatable with
        // __gc is attached after that, so the collector cannot run the destructor on a State that
        // was never built.
        void* memory = lua_newuserdata(L, sizeof(State));
        new (memory) State();
        if (luaL_newmetatable(L, kStateType)) {
            lua_pushcfunction(L, StateGc);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        // The registry reference keeps the State alive even when a script has dropped the module
        // table and its functions.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
        ResetDefaults(L);
    }
    int state = lua_gettop(L);
    lua_createtable(L, 0, 16);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        // Becomes upvalue 1, where GetState looks for it.
        lua_pushvalue(L, state);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, -2, f->name);
    }
    return 1;
}

}  // namespace lua
