#pragma once
// Plain records to and from JSON text by field name. A record lists its fields once:
//
//   struct ResourceInfo {
//       std::string resourceName;
//       std::string resourcePath;
//       static auto JsonFields() {
//           return std::make_tuple(corva::json::Field("resourceName", &ResourceInfo::resourceName),
//                                  corva::json::Field("resourcePath",
//                                  &ResourceInfo::resourcePath));
//       }
//   };
//   ResourceInfo info = corva::json::FromJson<ResourceInfo>(text);
//   std::string text = corva::json::ToJson(info);
//
// Field types: bool, integers, floating point, std::string, std::vector, std::optional,
// std::map<std::string, V> and nested records. Reading is lenient where the data model
// allows it and strict where a value would be wrong: a missing key or a null keeps the
// field's default, unknown keys are ignored, a leading UTF-8 byte-order mark is skipped, and
// of duplicate keys the last wins; a value of the wrong kind, an integer out of range or a
// fraction for an integer is an error naming the field's path (e.g. "infoList[3].resourcePath:
// expected string, got number"). Malformed text is an error with its byte position.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace corva::json {

class MapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class C, class M>
struct FieldDef {
    std::string_view key;
    M C::*member;
};

template <class C, class M>
constexpr FieldDef<C, M> Field(std::string_view key, M C::*member) {
    return {key, member};
}

template <class T>
concept Record = requires {
    T::JsonFields();
};

namespace detail {

using Json = nlohmann::json;

template <class T>
struct IsVector : std::false_type {};
template <class V, class A>
struct IsVector<std::vector<V, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class V>
struct IsOptional<std::optional<V>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

inline std::string_view KindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "object";
        case Json::value_t::array:
            return "array";
        case Json::value_t::string:
            return "string";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number";
        default:
            return "value";
    }
}

[[noreturn]] inline void Fail(const std::string& path, std::string_view what) {
    throw MapError((path.empty() ? std::string("(root)") : path) + ": " + std::string(what));
}

[[noreturn]] inline void Expected(const std::string& path, std::string_view kind, const Json& j) {
    Fail(path, "expected " + std::string(kind) + ", got " + std::string(KindName(j)));
}

template <class T>
void Read(const Json& j, T& out, const std::string& path);

template <class I>
void ReadInteger(const Json& j, I& out, const std::string& path) {
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const int64_t v = j.get<int64_t>();
        if constexpr (std::is_signed_v<I>) {
            if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                v > static_cast<int64_t>(std::numeric_limits<I>::max()))
                Fail(path, "integer out of range");
        } else {
            if (v < 0 || static_cast<uint64_t>(v) > std::numeric_limits<I>::max())
                Fail(path, "integer out of range");
        }
        out = static_cast<I>(v);
    } else if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<I>::max()))
            Fail(path, "integer out of range");
        out = static_cast<I>(v);
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        // Exclusive bound 2^digits keeps the comparison exact for 64-bit types.
        const double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
        const double lo = std::is_signed_v<I> ? -hi : 0.0;
        if (!std::isfinite(d) || d != std::trunc(d)) Fail(path, "expected integer, got fraction");
        if (!(d >= lo && d < hi)) Fail(path, "integer out of range");
        out = static_cast<I>(d);
    } else {
        Expected(path, "integer", j);
    }
}

template <class T>
void ReadRecord(const Json& j, T& out, const std::string& path) {
    if (!j.is_object()) Expected(path, "object", j);
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    auto it = j.find(field.key);
                    if (it == j.end()) return;
                    std::string sub = path;
                    if (!sub.empty()) sub += '.';
                    sub.append(field.key);
                    Read(*it, out.*(field.member), sub);
                }(),
                ...);
        },
        T::JsonFields());
}

template <class T>
void Read(const Json& j, T& out, const std::string& path) {
    if (j.is_null()) {
        if constexpr (IsOptional<T>::value) out.reset();
        return;  // keeps the default
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Expected(path, "boolean", j);
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        ReadInteger(j, out, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) Expected(path, "number", j);
        const double d = j.get<double>();
        if constexpr (sizeof(T) < sizeof(double)) {
            if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                Fail(path, "number out of range");
        }
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Expected(path, "string", j);
        out = j.get_ref<const std::string&>();
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type v{};
        Read(j, v, path);
        out = std::move(v);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Expected(path, "array", j);
        out.clear();
        out.reserve(j.size());
        size_t i = 0;
        for (const Json& e : j) {
            typename T::value_type v{};
            Read(e, v, path + "[" + std::to_string(i++) + "]");
            out.push_back(std::move(v));
        }
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) Expected(path, "object", j);
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type v{};
            Read(it.value(), v, path + "." + it.key());
            out[it.key()] = std::move(v);
        }
    } else if constexpr (Record<T>) {
        ReadRecord(j, out, path);
    } else {
        static_assert(sizeof(T) == 0, "type not supported by the JSON mapper");
    }
}

template <class T>
Json Write(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                  std::is_same_v<T, std::string>) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) return nullptr;  // JSON has no NaN or infinity
        }
        return Json(v);
    } else if constexpr (IsOptional<T>::value) {
        return v ? Write(*v) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(Write(e));
        return out;
    } else if constexpr (IsStringMap<T>::value) {
        Json out = Json::object();
        for (const auto& [k, e] : v) out[k] = Write(e);
        return out;
    } else if constexpr (Record<T>) {
        Json out = Json::object();
        std::apply(
            [&](const auto&... field) {
                ((out[std::string(field.key)] = Write(v.*(field.member))), ...);
            },
            T::JsonFields());
        return out;
    } else {
        static_assert(sizeof(T) == 0, "type not supported by the JSON mapper");
    }
}

inline std::string_view StripBom(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

}  // namespace detail

// Parses JSON text; throws MapError for malformed text.
inline nlohmann::json ParseText(std::string_view text) {
    text = detail::StripBom(text);
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw MapError(std::string("invalid JSON: ") + e.what());
    }
}

// Fills `out` from a parsed value; fields absent from the value keep what `out` holds.
template <class T>
void FromValue(const nlohmann::json& value, T& out) {
    detail::Read(value, out, std::string());
}

template <class T>
T FromJson(std::string_view text) {
    T out{};
    FromValue(ParseText(text), out);
    return out;
}

// The same without exceptions: false, `out` unchanged and the reason in `error`.
template <class T>
bool TryFromJson(std::string_view text, T& out, std::string* error = nullptr) {
    try {
        T tmp{};
        FromValue(ParseText(text), tmp);
        out = std::move(tmp);
        return true;
    } catch (const MapError& e) {
        if (error) *error = e.what();
        return false;
    }
}

template <class T>
nlohmann::json ToValue(const T& v) {
    return detail::Write(v);
}

// Compact text (indent < 0) or pretty with that indent; UTF-8 without a byte-order mark.
// Invalid UTF-8 in a string becomes U+FFFD rather than failing.
template <class T>
std::string ToJson(const T& v, int indent = -1) {
    return detail::Write(v).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace corva::json
