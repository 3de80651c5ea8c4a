/*
 * Registers the float and integer vector types with the script binder, so that scripts can
 * construct them, reach their components, call the maths functions and use Lua operators.
 * BindVectorTypes runs the helpers in turn; each opens a lua::Class on the shared module, chains
 * constructors, fields and functions onto it, then passes the same object to a template that adds
 * the metamethods. Entries point straight at C++ members where the signatures fit. Lambdas stand
 * in where they differ, as with optional arguments or reference parameters that come back as extra
 * results.
 */
#include <optional>
#include <tuple>

#include "engine/core/time.h"
#include "engine/math/math.h"
#include "engine/math/math_bind.h"
#include "lua/binder.h"

namespace engine {

namespace {

// Written once for the three float vectors: V needs only the C++ operators and a ToString
// overload. The lambdas take const references and return new values, so an operator leaves its
// operands as they were.
template <class V>
void VectorOperators(lua::Class<V>& c) {
    // __mul is registered twice because Lua uses one metamethod for both v * 2 and 2 * v and
    // passes the operands in written order; without the second overload the number-first form
    // would have no match. __div has no number-first form. Lua consults __eq only when both
    // operands are of the same kind and are not already the same object.
    c.Meta("__add", [](const V& a, const V& b) { return a + b; })
        .Meta("__sub", [](const V& a, const V& b) { return a - b; })
        .Meta("__unm", [](const V& a) { return -a; })
        .Meta("__mul", [](const V& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const V& a) { return a * s; })
        .Meta("__div", [](const V& a, float s) { return a / s; })
        .Meta("__eq", [](const V& a, const V& b) { return a == b; })
        .Meta("__tostring", [](const V& v) { return engine::ToString(v); });
}

void BindVector2(lua::Module& m) {
    // Held in a named variable because the operator template takes it by non-const reference once
    // the chain is done, and further overloads then go onto the same class.
    lua::Class<Vector2> c(m, "Vector2");
    // Normalize takes Vector2&, so it changes the script's own value in place, and its lambda
    // returns nothing to chain on.
    c.Inline()
        .Ctor([] { return Vector2{}; })
        .Ctor([](float x, float y) {
            return Vector2{x, y};
        })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::magnitude)
        .Property("sqrMagnitude", &Vector2::sqrMagnitude)
        .Property("normalized", &Vector2::normalized)
        .Method("Normalize", [](Vector2& v) { v.Normalize(); })
        .Method("Set", &Vector2::Set)
        .Method("Equals", &Vector2::Equals)
        .Static("zero", &Vector2::zero)
        .Static("one", &Vector2::one)
        .Static("up", &Vector2::up)
        .Static("down", &Vector2::down)
        .Static("left", &Vector2::left)
        .Static("right", &Vector2::right)
        .Static("Dot", &Vector2::Dot)
        .Static("Distance", &Vector2::Distance)
        .Static("SqrMagnitude", &Vector2::SqrMagnitude)
        .Static("Lerp", &Vector2::Lerp)
        .Static("LerpUnclamped", &Vector2::LerpUnclamped)
        .Static("MoveTowards", &Vector2::MoveTowards)
        .Static("Scale", &Vector2::Scale)
        .Static("Min", &Vector2::Min)
        .Static("Max", &Vector2::Max)
        .Static("ClampMagnitude", &Vector2::ClampMagnitude)
        .Static("Reflect", &Vector2::Reflect)
        .Static("Perpendicular", &Vector2::Perpendicular)
        .Static("Angle", &Vector2::Angle)
        .Static("SignedAngle", &Vector2::SignedAngle)
        // The velocity is passed in and comes back as the second result.
        .Static("SmoothDamp",
                [](Vector2 current, Vector2 target, Vector2 velocity, float smoothTime,
                   std::optional<float> maxSpeed, std::optional<float> deltaTime) {
                    // SmoothDamp updates the lambda's own copy of velocity, so the script's vector
                    // stays as it was. An omitted maxSpeed becomes Infinity, meaning no limit. An
                    // omitted deltaTime is read from Time at this call, so a script stepping at
                    // another rate has to pass its own.
                    Vector2 r = Vector2::SmoothDamp(current, target, velocity, smoothTime,
                                                    maxSpeed.value_or(Mathf::Infinity),
                                                    deltaTime.value_or(engine::Time::deltaTime));
                    // The script must keep both results: pos, vel = Vector2.SmoothDamp(pos,
                    // target, vel, 0.3). Passing the old velocity again would restart the next
                    // step from that speed.
                    return std::tuple<Vector2, Vector2>{r, velocity};
                });
    // These overloads cover vector by number. The two added after them extend the same __mul and
    // __div names, and operand types decide which one applies.
    VectorOperators(c);
    // Component-wise products, as the engine's Vector2 has them.
    c.Meta("__mul", [](const Vector2& a, const Vector2& b) {
         // (2, 3) * (4, 5) gives (8, 15), not a dot product, which is bound separately as Dot.
         return a * b;
     }).Meta("__div", [](const Vector2& a, const Vector2& b) { return a / b; });
}

// Adds operations that need a third dimension, such as Cross and ProjectOnPlane. Normalize is
// bound in two roles: the method changes its receiver, while the static takes a copy and returns
// the unit vector, leaving the argument alone.
void BindVector3(lua::Module& m) {
    lua::Class<Vector3> c(m, "Vector3");
    // The properties are bound to member functions, so magnitude is worked out on each read. For
    // comparing lengths sqrMagnitude is enough.
    c.Inline()
        .Ctor([] { return Vector3{}; })
        .Ctor([](float x, float y) {
            // Two numbers give a vector in the z = 0 plane: (3, 4) becomes (3, 4, 0), of magnitude
            // 5.
            return Vector3{x, y, 0.0f};
        })
        .Ctor([](float x, float y, float z) {
            return Vector3{x, y, z};
        })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::magnitude)
        .Property("sqrMagnitude", &Vector3::sqrMagnitude)
        .Property("normalized", &Vector3::normalized)
        .Method("Normalize", [](Vector3& v) { v.Normalize(); })
        .Method("Set", &Vector3::Set)
        .Method("Equals", &Vector3::Equals)
        .Static("zero", &Vector3::zero)
        .Static("one", &Vector3::one)
        .Static("up", &Vector3::up)
        .Static("down", &Vector3::down)
        .Static("left", &Vector3::left)
        .Static("right", &Vector3::right)
        .Static("forward", &Vector3::forward)
        .Static("back", &Vector3::back)
        .Static("positiveInfinity", &Vector3::positiveInfinity)
        .Static("negativeInfinity", &Vector3::negativeInfinity)
        .Static("Dot", &Vector3::Dot)
        .Static("Cross", &Vector3::Cross)
        .Static("Distance", &Vector3::Distance)
        .Static("Magnitude", &Vector3::Magnitude)
        .Static("SqrMagnitude", &Vector3::SqrMagnitude)
        .Static("Normalize", [](Vector3 v) { return v.normalized(); })
        .Static("Lerp", &Vector3::Lerp)
        .Static("LerpUnclamped", &Vector3::LerpUnclamped)
        .Static("Slerp", &Vector3::Slerp)
        .Static("SlerpUnclamped", &Vector3::SlerpUnclamped)
        .Static("MoveTowards", &Vector3::MoveTowards)
        .Static("RotateTowards", &Vector3::RotateTowards)
        .Static("Scale", &Vector3::Scale)
        .Static("Min", &Vector3::Min)
        .Static("Max", &Vector3::Max)
        .Static("ClampMagnitude", &Vector3::ClampMagnitude)
        .Static("Project", &Vector3::Project)
        .Static("ProjectOnPlane", &Vector3::ProjectOnPlane)
        .Static("Reflect", &Vector3::Reflect)
        .Static("Angle", &Vector3::Angle)
        .Static("SignedAngle", &Vector3::SignedAngle)
        .Static("SmoothDamp",
                [](Vector3 current, Vector3 target, Vector3 velocity, float smoothTime,
                   std::optional<float> maxSpeed, std::optional<float> deltaTime) {
                    // As with Vector2, the updated velocity exists only in this lambda's copy
                    // until it is returned.
                    Vector3 r = Vector3::SmoothDamp(current, target, velocity, smoothTime,
                                                    maxSpeed.value_or(Mathf::Infinity),
                                                    deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<Vector3, Vector3>{r, velocity};
                })
        // Both vectors are changed: the new normal and tangent come back as results.
        .Static("OrthoNormalize", [](Vector3 normal, Vector3 tangent) {
            // The parameters are copies, so the script's vectors change only if it assigns the
            // results back, normal first and tangent second.
            Vector3::OrthoNormalize(normal, tangent);
            return std::tuple<Vector3, Vector3>{normal, tangent};
        });
    // Unlike Vector2, this type gets no vector-by-vector __mul or __div.
    VectorOperators(c);
}

void BindVector4(lua::Module& m) {
    lua::Class<Vector4> c(m, "Vector4");
    c.Inline()
        .Ctor([] { return Vector4{}; })
        .Ctor([](float x, float y, float z, std::optional<float> w) {
            // Only w may be left out. (1, 2, 3) becomes (1, 2, 3, 0), which a Matrix4x4 product
            // treats as a direction, since w = 0 cancels the translation column; a point needs w =
            // 1.
            return Vector4{x, y, z, w.value_or(0.0f)};
        })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Property("magnitude", &Vector4::magnitude)
        .Property("sqrMagnitude", &Vector4::sqrMagnitude)
        .Property("normalized", &Vector4::normalized)
        .Method("Normalize", [](Vector4& v) { v.Normalize(); })
        .Method("Set", &Vector4::Set)
        .Method("Equals", &Vector4::Equals)
        .Static("zero", &Vector4::zero)
        .Static("one", &Vector4::one)
        .Static("Dot", &Vector4::Dot)
        .Static("Distance", &Vector4::Distance)
        .Static("SqrMagnitude", &Vector4::SqrMagnitude)
        .Static("Lerp", &Vector4::Lerp)
        .Static("LerpUnclamped", &Vector4::LerpUnclamped)
        .Static("MoveTowards", &Vector4::MoveTowards)
        .Static("Scale", &Vector4::Scale)
        .Static("Min", &Vector4::Min)
        .Static("Max", &Vector4::Max)
        .Static("Project", &Vector4::Project);
    VectorOperators(c);
}

// Kept apart from the float template because the scalar is an int and the component-wise product
// applies to both integer types. There is no __div here.
template <class V>
void IntVectorOperators(lua::Class<V>& c) {
    // Operand types select among the three products: (2, 3) * 4 and 4 * (2, 3) give (8, 12), while
    // (2, 3) * (4, 5) gives (8, 15).
    c.Meta("__add", [](const V& a, const V& b) { return a + b; })
        .Meta("__sub", [](const V& a, const V& b) { return a - b; })
        .Meta("__unm", [](const V& a) { return -a; })
        .Meta("__mul", [](const V& a, int s) { return a * s; })
        .Meta("__mul", [](int s, const V& a) { return a * s; })
        .Meta("__mul", [](const V& a, const V& b) { return a * b; })
        .Meta("__eq", [](const V& a, const V& b) { return a == b; })
        .Meta("__tostring", [](const V& v) { return engine::ToString(v); });
}

void BindIntVectors(lua::Module& m) {
    lua::Class<Vector2Int> c2(m, "Vector2Int");
    c2.Inline()
        .Ctor([] { return Vector2Int{}; })
        .Ctor([](int x, int y) {
            return Vector2Int{x, y};
        })
        .Field("x", &Vector2Int::x)
        .Field("y", &Vector2Int::y)
        .Property("magnitude", &Vector2Int::magnitude)
        .Property("sqrMagnitude", &Vector2Int::sqrMagnitude)
        .Static("zero", &Vector2Int::zero)
        .Static("one", &Vector2Int::one)
        .Static("Distance", &Vector2Int::Distance)
        .Static("FloorToInt", &Vector2Int::FloorToInt)
        .Static("CeilToInt", &Vector2Int::CeilToInt)
        .Static("RoundToInt", &Vector2Int::RoundToInt);
    IntVectorOperators(c2);

    lua::Class<Vector3Int> c3(m, "Vector3Int");
    c3.Inline()
        .Ctor([] { return Vector3Int{}; })
        .Ctor([](int x, int y, std::optional<int> z) {
            // (1, 2) becomes (1, 2, 0). Vector3 reaches the same result through a separate
            // two-argument constructor.
            return Vector3Int{x, y, z.value_or(0)};
        })
        .Field("x", &Vector3Int::x)
        .Field("y", &Vector3Int::y)
        .Field("z", &Vector3Int::z)
        .Property("magnitude", &Vector3Int::magnitude)
        .Property("sqrMagnitude", &Vector3Int::sqrMagnitude)
        .Static("zero", &Vector3Int::zero)
        .Static("one", &Vector3Int::one)
        .Static("Distance", &Vector3Int::Distance)
        .Static("FloorToInt", &Vector3Int::FloorToInt)
        .Static("CeilToInt", &Vector3Int::CeilToInt)
        .Static("RoundToInt", &Vector3Int::RoundToInt);
    IntVectorOperators(c3);
}

}  // namespace

// The helpers have internal linkage, so a new vector type needs its own call here to reach
// scripts. BindMathTypes is declared as covering the vectors too, so a caller of that one does not
// need this as well.
void BindVectorTypes(lua::Module& m) {
    BindVector2(m);
    BindVector3(m);
    BindVector4(m);
    BindIntVectors(m);
}

}  // namespace engine
