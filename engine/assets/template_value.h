#pragma once
// Reading one stored value of a template's component (or of a record inside one) into a C++
// value. The stored forms are those of the bundles: numbers, booleans, strings, vectors and
// colours as number arrays ([x, y, z], [r, g, b, a]), a rectangle as [x, y, w, h], lists as
// arrays, assets as {"$ref": ...} and objects of the same template as {"$node": ...} (see
// TemplateContext). A record with a Describe function reads from an object of its fields.
//
// A value whose stored form is wrong throws TemplateValueError naming what was expected;
// the template builder logs it and the component keeps what it had.

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/template_fields.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/describe.h"
#include "engine/scene/object.h"

namespace engine {

struct TemplateValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class V, class = void>
struct TemplateValue;  // no stored form: a property of this type must be script-only

template <class V, class = void>
constexpr bool kHasTemplateValue = false;
template <class V>
constexpr bool kHasTemplateValue<V, std::void_t<decltype(sizeof(TemplateValue<V>))>> = true;

// Reads j into out; on a wrong form throws and leaves out as it was.
template <class V>
void ReadTemplateValue(const nlohmann::json& j, TemplateContext& ctx, V& out) {
    TemplateValue<V>::Read(j, ctx, out);
}

namespace detail {

double TemplateNumber(const nlohmann::json& j);
// n finite numbers from an array of exactly n.
void TemplateFloats(const nlohmann::json& j, float* out, size_t n, const char* what);
void TemplateInts(const nlohmann::json& j, int* out, size_t n, const char* what);

}  // namespace detail

template <>
struct TemplateValue<bool> {
    static void Read(const nlohmann::json& j, TemplateContext&, bool& out) {
        if (!j.is_boolean()) throw TemplateValueError("a boolean expected");
        out = j.get<bool>();
    }
};

template <class V>
struct TemplateValue<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
    static void Read(const nlohmann::json& j, TemplateContext&, V& out) {
        const double d = detail::TemplateNumber(j);
        if constexpr (std::is_integral_v<V>) {
            if (d != std::floor(d) || d < static_cast<double>(std::numeric_limits<V>::lowest()) ||
                d > static_cast<double>(std::numeric_limits<V>::max()))
                throw TemplateValueError("an integer in range expected");
        }
        out = static_cast<V>(d);
    }
};

// Enumerations are stored as their numbers.
template <class V>
struct TemplateValue<V, std::enable_if_t<std::is_enum_v<V>>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, V& out) {
        std::underlying_type_t<V> n{};
        TemplateValue<decltype(n)>::Read(j, ctx, n);
        out = static_cast<V>(n);
    }
};

template <>
struct TemplateValue<std::string> {
    static void Read(const nlohmann::json& j, TemplateContext&, std::string& out) {
        if (!j.is_string()) throw TemplateValueError("a string expected");
        out = j.get<std::string>();
    }
};

#define CORVA_TEMPLATE_FLOATS(Type, N, ...)                                      \
    template <>                                                                  \
    struct TemplateValue<Type> {                                                 \
        static void Read(const nlohmann::json& j, TemplateContext&, Type& out) { \
            float v[N];                                                          \
            detail::TemplateFloats(j, v, N, #N " numbers expected");             \
            out = Type{__VA_ARGS__};                                             \
        }                                                                        \
    };
CORVA_TEMPLATE_FLOATS(Vector2, 2, v[0], v[1])
CORVA_TEMPLATE_FLOATS(Vector3, 3, v[0], v[1], v[2])
CORVA_TEMPLATE_FLOATS(Vector4, 4, v[0], v[1], v[2], v[3])
CORVA_TEMPLATE_FLOATS(Color, 4, v[0], v[1], v[2], v[3])
CORVA_TEMPLATE_FLOATS(Quaternion, 4, v[0], v[1], v[2], v[3])
CORVA_TEMPLATE_FLOATS(Rect, 4, v[0], v[1], v[2], v[3])
#undef CORVA_TEMPLATE_FLOATS

template <>
struct TemplateValue<Vector2Int> {
    static void Read(const nlohmann::json& j, TemplateContext&, Vector2Int& out) {
        int v[2];
        detail::TemplateInts(j, v, 2, "2 integers expected");
        out = Vector2Int{v[0], v[1]};
    }
};
template <>
struct TemplateValue<Vector3Int> {
    static void Read(const nlohmann::json& j, TemplateContext&, Vector3Int& out) {
        int v[3];
        detail::TemplateInts(j, v, 3, "3 integers expected");
        out = Vector3Int{v[0], v[1], v[2]};
    }
};

template <>
struct TemplateValue<RectInt> {
    static void Read(const nlohmann::json& j, TemplateContext&, RectInt& out) {
        int v[4];
        detail::TemplateInts(j, v, 4, "4 integers expected");
        out = RectInt{v[0], v[1], v[2], v[3]};
    }
};

// A curve as an array of keys, each [time, value] or [time, value, inTangent, outTangent].
template <>
struct TemplateValue<AnimationCurve> {
    static void Read(const nlohmann::json& j, TemplateContext&, AnimationCurve& out) {
        if (!j.is_array()) throw TemplateValueError("an array of keys expected");
        AnimationCurve c;
        for (const auto& k : j) {
            float v[4] = {0, 0, 0, 0};
            if (!k.is_array() || (k.size() != 2 && k.size() != 4))
                throw TemplateValueError("a key of 2 or 4 numbers expected");
            detail::TemplateFloats(k, v, k.size(), "a key of 2 or 4 numbers expected");
            c.AddKey(Keyframe{v[0], v[1], v[2], v[3]});
        }
        out = std::move(c);
    }
};

template <class X>
struct TemplateValue<std::vector<X>, std::enable_if_t<kHasTemplateValue<X>>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, std::vector<X>& out) {
        if (!j.is_array()) throw TemplateValueError("an array expected");
        std::vector<X> v(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                TemplateValue<X>::Read(j[i], ctx, v[i]);
            } catch (const TemplateValueError& e) {
                throw TemplateValueError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        out = std::move(v);
    }
};

// Objects: an asset of a loaded bundle, or an object of the template being read. Anything
// that does not name a live object of that type reads as null.
template <class X>
struct TemplateValue<X*, std::enable_if_t<std::is_base_of_v<Object, X>>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, X*& out) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_object()) throw TemplateValueError("a reference expected");
        out = ctx.Resolve<X>(j);
    }
};
template <class X>
struct TemplateValue<Ref<X>, std::enable_if_t<std::is_base_of_v<Object, X>>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, Ref<X>& out) {
        X* p = nullptr;
        TemplateValue<X*>::Read(j, ctx, p);
        out = Ref<X>(p);
    }
};

// Records (plain structs with a Describe function) read from an object of their fields.
template <class R>
void ReadTemplateRecord(const nlohmann::json& j, TemplateContext& ctx, R& out);

template <class R>
struct TemplateValue<R, std::enable_if_t<Described<R> && !std::is_base_of_v<Object, R>>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, R& out) {
        ReadTemplateRecord(j, ctx, out);
    }
};

}  // namespace engine
