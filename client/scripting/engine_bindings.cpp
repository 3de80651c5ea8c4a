#include "client/scripting/engine_bindings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/clips.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/math.h"
#include "engine/render/image_codec.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace corva {

namespace {

using engine::Bounds;
using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::Mathf;
using engine::Object;
using engine::Quaternion;
using engine::Ray;
using engine::Rect;
using engine::RectInt;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;
using engine::Vector4;

// ---- Values.

// The arithmetic every float vector shares; == is the engine's approximate comparison.
template <class V>
void VectorOperators(lua::Class<V>& c) {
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
    lua::Class<Vector2> c(m, "Vector2");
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
                    Vector2 r = Vector2::SmoothDamp(current, target, velocity, smoothTime,
                                                    maxSpeed.value_or(Mathf::Infinity),
                                                    deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<Vector2, Vector2>{r, velocity};
                });
    VectorOperators(c);
    // Component-wise products, as the engine's Vector2 has them.
    c.Meta("__mul", [](const Vector2& a, const Vector2& b) {
         return a * b;
     }).Meta("__div", [](const Vector2& a, const Vector2& b) { return a / b; });
}

void BindVector3(lua::Module& m) {
    lua::Class<Vector3> c(m, "Vector3");
    c.Inline()
        .Ctor([] { return Vector3{}; })
        .Ctor([](float x, float y) {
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
                    Vector3 r = Vector3::SmoothDamp(current, target, velocity, smoothTime,
                                                    maxSpeed.value_or(Mathf::Infinity),
                                                    deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<Vector3, Vector3>{r, velocity};
                })
        // Both vectors are changed: the new normal and tangent come back as results.
        .Static("OrthoNormalize", [](Vector3 normal, Vector3 tangent) {
            Vector3::OrthoNormalize(normal, tangent);
            return std::tuple<Vector3, Vector3>{normal, tangent};
        });
    VectorOperators(c);
}

void BindVector4(lua::Module& m) {
    lua::Class<Vector4> c(m, "Vector4");
    c.Inline()
        .Ctor([] { return Vector4{}; })
        .Ctor([](float x, float y, float z, std::optional<float> w) {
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

template <class V>
void IntVectorOperators(lua::Class<V>& c) {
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

void BindQuaternion(lua::Module& m) {
    lua::Class<Quaternion>(m, "Quaternion")
        .Inline()
        .Ctor([] { return Quaternion::identity(); })
        .Ctor([](float x, float y, float z, float w) {
            return Quaternion{x, y, z, w};
        })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::eulerAngles,
                  [](Quaternion& q, Vector3 e) { q = Quaternion::Euler(e); })
        .Property("normalized", &Quaternion::normalized)
        .Method("Normalize", [](Quaternion& q) { q.Normalize(); })
        .Method("Set", &Quaternion::Set)
        .Method("Equals", &Quaternion::Equals)
        .Method("ToAngleAxis", &Quaternion::ToAngleAxis, lua::OutArgs<1, 2>{})
        .Static("identity", &Quaternion::identity)
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Static("Euler", [](Vector3 e) { return Quaternion::Euler(e); })
        .Static("AngleAxis", &Quaternion::AngleAxis)
        .Static("LookRotation",
                [](Vector3 forward, std::optional<Vector3> up) {
                    return Quaternion::LookRotation(forward, up.value_or(Vector3::up()));
                })
        .Static("FromToRotation", &Quaternion::FromToRotation)
        .Static("Inverse", &Quaternion::Inverse)
        .Static("Dot", &Quaternion::Dot)
        .Static("Angle", &Quaternion::Angle)
        .Static("Slerp", &Quaternion::Slerp)
        .Static("SlerpUnclamped", &Quaternion::SlerpUnclamped)
        .Static("Lerp", &Quaternion::Lerp)
        .Static("LerpUnclamped", &Quaternion::LerpUnclamped)
        .Static("RotateTowards", &Quaternion::RotateTowards)
        .Static("Normalize", [](Quaternion q) { return Quaternion::Normalize(q); })
        // q * r applies r first; q * v rotates v.
        .Meta("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .Meta("__mul", [](const Quaternion& q, const Vector3& v) { return q * v; })
        .Meta("__eq", [](const Quaternion& a, const Quaternion& b) { return a == b; })
        .Meta("__tostring", [](const Quaternion& q) { return engine::ToString(q); });
}

void BindColor(lua::Module& m) {
    lua::Class<Color>(m, "Color")
        .Inline()
        .Ctor([] {
            return Color{0, 0, 0, 0};
        })
        .Ctor([](float r, float g, float b, std::optional<float> a) {
            return Color{r, g, b, a.value_or(1.0f)};
        })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Property("grayscale", &Color::grayscale)
        .Property("maxColorComponent", &Color::maxColorComponent)
        .Property("linear", &Color::linear)
        .Property("gamma", &Color::gamma)
        .Method("Equals", &Color::Equals)
        .Static("red", &Color::red)
        .Static("green", &Color::green)
        .Static("blue", &Color::blue)
        .Static("white", &Color::white)
        .Static("black", &Color::black)
        .Static("yellow", &Color::yellow)
        .Static("cyan", &Color::cyan)
        .Static("magenta", &Color::magenta)
        .Static("gray", &Color::gray)
        .Static("grey", &Color::grey)
        .Static("clear", &Color::clear)
        .Static("Lerp", &Color::Lerp)
        .Static("LerpUnclamped", &Color::LerpUnclamped)
        .Static("RGBToHSV", &Color::RGBToHSV, lua::OutArgs<2, 3, 4>{})
        .Static("HSVToRGB",
                [](float h, float s, float v, std::optional<bool> hdr) {
                    return Color::HSVToRGB(h, s, v, hdr.value_or(true));
                })
        .Meta("__add", [](const Color& a, const Color& b) { return a + b; })
        .Meta("__sub", [](const Color& a, const Color& b) { return a - b; })
        .Meta("__mul", [](const Color& a, const Color& b) { return a * b; })
        .Meta("__mul", [](const Color& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const Color& a) { return a * s; })
        .Meta("__div", [](const Color& a, float s) { return a / s; })
        .Meta("__eq", [](const Color& a, const Color& b) { return a == b; })
        .Meta("__tostring", [](const Color& c) { return engine::ToString(c); });
}

void BindRectsRaysBounds(lua::Module& m) {
    lua::Class<Rect>(m, "Rect")
        .Inline()
        .Ctor([] { return Rect{}; })
        .Ctor([](float x, float y, float w, float h) {
            return Rect{x, y, w, h};
        })
        .Ctor([](Vector2 position, Vector2 size) { return Rect::FromPositionSize(position, size); })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin, &Rect::SetXMin)
        .Property("yMin", &Rect::yMin, &Rect::SetYMin)
        .Property("xMax", &Rect::xMax, &Rect::SetXMax)
        .Property("yMax", &Rect::yMax, &Rect::SetYMax)
        .Property("position", &Rect::position, &Rect::SetPosition)
        .Property("size", &Rect::size, &Rect::SetSize)
        .Property("center", &Rect::center, &Rect::SetCenter)
        .Property("min", &Rect::min, &Rect::SetMin)
        .Property("max", &Rect::max, &Rect::SetMax)
        .Method("Contains", [](const Rect& r, Vector2 p) { return r.Contains(p); })
        .Method("Contains",
                [](const Rect& r, Vector3 p, std::optional<bool> allowInverse) {
                    return r.Contains(p, allowInverse.value_or(false));
                })
        .Method("Overlaps",
                [](const Rect& r, const Rect& o, std::optional<bool> allowInverse) {
                    return r.Overlaps(o, allowInverse.value_or(false));
                })
        .Static("zero", &Rect::zero)
        .Static("MinMaxRect", &Rect::MinMaxRect)
        .Static("NormalizedToPoint", &Rect::NormalizedToPoint)
        .Static("PointToNormalized", &Rect::PointToNormalized)
        .Meta("__eq", [](const Rect& a, const Rect& b) { return a == b; })
        .Meta("__tostring", [](const Rect& r) { return engine::ToString(r); });

    lua::Class<RectInt>(m, "RectInt")
        .Inline()
        .Ctor([] { return RectInt{}; })
        .Ctor([](int x, int y, int w, int h) {
            return RectInt{x, y, w, h};
        })
        .Field("x", &RectInt::x)
        .Field("y", &RectInt::y)
        .Field("width", &RectInt::width)
        .Field("height", &RectInt::height)
        .Property("xMin", &RectInt::xMin)
        .Property("yMin", &RectInt::yMin)
        .Property("xMax", &RectInt::xMax)
        .Property("yMax", &RectInt::yMax)
        .Property("position", &RectInt::position)
        .Property("size", &RectInt::size)
        .Property("center", &RectInt::center)
        .Method("Contains", &RectInt::Contains)
        .Method("Overlaps", &RectInt::Overlaps)
        .Method("ClampToBounds", &RectInt::ClampToBounds)
        .Meta("__eq", [](const RectInt& a, const RectInt& b) { return a == b; })
        .Meta("__tostring", [](const RectInt& r) { return engine::ToString(r); });

    lua::Class<Ray>(m, "Ray")
        .Inline()
        .Ctor([](Vector3 origin, Vector3 direction) { return Ray(origin, direction); })
        .Property("origin", &Ray::origin, &Ray::SetOrigin)
        .Property("direction", &Ray::direction, &Ray::SetDirection)
        .Method("GetPoint", &Ray::GetPoint);

    lua::Class<Bounds>(m, "Bounds")
        .Inline()
        .Ctor([] { return Bounds{}; })
        .Ctor([](Vector3 center, Vector3 size) { return Bounds(center, size); })
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size, &Bounds::SetSize)
        .Property("min", &Bounds::min, &Bounds::SetMin)
        .Property("max", &Bounds::max, &Bounds::SetMax)
        .Method("SetMinMax", &Bounds::SetMinMax)
        .Method("Encapsulate", [](Bounds& b, Vector3 p) { b.Encapsulate(p); })
        .Method("Encapsulate", [](Bounds& b, const Bounds& o) { b.Encapsulate(o); })
        .Method("Expand", [](Bounds& b, float amount) { b.Expand(amount); })
        .Method("Expand", [](Bounds& b, Vector3 amount) { b.Expand(amount); })
        .Method("Contains", &Bounds::Contains)
        .Method("Intersects", &Bounds::Intersects)
        // hit, distance (0 when the origin is inside).
        .Method("IntersectRay",
                [](const Bounds& b, const Ray& ray) {
                    float distance = 0.0f;
                    const bool hit = b.IntersectRay(ray, distance);
                    return std::tuple<bool, float>{hit, distance};
                })
        .Method("ClosestPoint", &Bounds::ClosestPoint)
        .Method("SqrDistance", &Bounds::SqrDistance)
        .Meta("__eq", [](const Bounds& a, const Bounds& b) { return a == b; });
}

void BindMathf(lua::Module& m) {
    using F1 = float (*)(float);
    using F2 = float (*)(float, float);
    lua::Class<Mathf>(m, "Mathf")
        .Constant("PI", Mathf::PI)
        .Constant("Deg2Rad", Mathf::Deg2Rad)
        .Constant("Rad2Deg", Mathf::Rad2Deg)
        .Constant("Epsilon", Mathf::Epsilon)
        .Constant("Infinity", Mathf::Infinity)
        .Constant("NegativeInfinity", Mathf::NegativeInfinity)
        .Static("Abs", static_cast<F1>(&Mathf::Abs))
        .Static("Min", static_cast<F2>(&Mathf::Min))
        .Static("Max", static_cast<F2>(&Mathf::Max))
        .Static("Sqrt", &Mathf::Sqrt)
        .Static("Pow", &Mathf::Pow)
        .Static("Exp", &Mathf::Exp)
        .Static("Log", static_cast<F1>(&Mathf::Log))
        .Static("Log", static_cast<F2>(&Mathf::Log))
        .Static("Log10", &Mathf::Log10)
        .Static("Sin", &Mathf::Sin)
        .Static("Cos", &Mathf::Cos)
        .Static("Tan", &Mathf::Tan)
        .Static("Asin", &Mathf::Asin)
        .Static("Acos", &Mathf::Acos)
        .Static("Atan", &Mathf::Atan)
        .Static("Atan2", &Mathf::Atan2)
        .Static("Floor", &Mathf::Floor)
        .Static("Ceil", &Mathf::Ceil)
        .Static("Round", &Mathf::Round)
        .Static("FloorToInt", &Mathf::FloorToInt)
        .Static("CeilToInt", &Mathf::CeilToInt)
        .Static("RoundToInt", &Mathf::RoundToInt)
        .Static("Sign", &Mathf::Sign)
        .Static("Clamp", static_cast<float (*)(float, float, float)>(&Mathf::Clamp))
        .Static("Clamp01", &Mathf::Clamp01)
        .Static("Lerp", &Mathf::Lerp)
        .Static("LerpUnclamped", &Mathf::LerpUnclamped)
        .Static("InverseLerp", &Mathf::InverseLerp)
        .Static("MoveTowards", &Mathf::MoveTowards)
        .Static("SmoothStep", &Mathf::SmoothStep)
        .Static("Approximately", &Mathf::Approximately)
        .Static("Repeat", &Mathf::Repeat)
        .Static("PingPong", &Mathf::PingPong)
        .Static("DeltaAngle", &Mathf::DeltaAngle)
        .Static("LerpAngle", &Mathf::LerpAngle)
        .Static("MoveTowardsAngle", &Mathf::MoveTowardsAngle)
        // value, velocity = Mathf.SmoothDamp(current, target, velocity, smoothTime[, maxSpeed
        // [, deltaTime]])
        .Static("SmoothDamp",
                [](float current, float target, float velocity, float smoothTime,
                   std::optional<float> maxSpeed, std::optional<float> deltaTime) {
                    float r = Mathf::SmoothDamp(current, target, velocity, smoothTime,
                                                maxSpeed.value_or(Mathf::Infinity),
                                                deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<float, float>{r, velocity};
                })
        .Static("SmoothDampAngle",
                [](float current, float target, float velocity, float smoothTime,
                   std::optional<float> maxSpeed, std::optional<float> deltaTime) {
                    float r = Mathf::SmoothDampAngle(current, target, velocity, smoothTime,
                                                     maxSpeed.value_or(Mathf::Infinity),
                                                     deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<float, float>{r, velocity};
                })
        .Static("IsPowerOfTwo", &Mathf::IsPowerOfTwo)
        .Static("NextPowerOfTwo", &Mathf::NextPowerOfTwo)
        .Static("ClosestPowerOfTwo", &Mathf::ClosestPowerOfTwo)
        .Static("GammaToLinearSpace", &Mathf::GammaToLinearSpace)
        .Static("LinearToGammaSpace", &Mathf::LinearToGammaSpace);
}

// ---- Scene objects and components.

void BindObjects(lua::Module& m) {
    lua::Class<Object>(m, "Object")
        .Property("name", &Object::name, &Object::SetName)
        .Method("GetInstanceID", &Object::GetInstanceID)
        // Callable on a destroyed object, unlike every other member.
        .Method("IsNull", [](lua_State* L) { return lua::IsNull(L, 1); })
        .Static(
            "Destroy",
            [](Object* o, std::optional<float> delay) { engine::Destroy(o, delay.value_or(0)); })
        .Static("DestroyImmediate", [](Object* o) { engine::DestroyImmediate(o); })
        .Static("DontDestroyOnLoad", [](GameObject* go) { engine::DontDestroyOnLoad(go); })
        .Static("Instantiate",
                [](const GameObject* original, Transform* parent,
                   std::optional<bool> worldPositionStays) -> GameObject* {
                    if (!original)
                        throw std::invalid_argument("The Object you want to instantiate is null.");
                    return GameObject::Instantiate(original, parent,
                                                   worldPositionStays.value_or(true));
                });

    lua::Class<GameObject>(m, "GameObject")
        .Base<Object>()
        .Ctor([](std::optional<std::string> name) {
            return name ? GameObject::Create(*name) : GameObject::Create();
        })
        .Property("transform", &GameObject::transform)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("tag", &GameObject::tag, &GameObject::SetTag)
        .Method("SetActive", &GameObject::SetActive)
        .Method("CompareTag", &GameObject::CompareTag)
        .Method("GetComponent",
                [](const GameObject& go, std::string_view type) { return go.GetComponent(type); })
        .Method("AddComponent",
                [](GameObject& go, std::string_view type) { return go.AddComponent(type); })
        .Method("SendMessage",
                [](GameObject& go, const std::string& method, std::optional<std::string> arg) {
                    return go.SendMessage(method, arg.value_or(std::string()));
                })
        .Static("Find", [](std::string_view nameOrPath) { return GameObject::Find(nameOrPath); });

    lua::Class<Component>(m, "Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
        .Method("GetComponent", [](const Component& c, std::string_view type) -> Component* {
            return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
        });
    // The engine keeps the behaviour switch on every component, so the scripts' Behaviour is
    // the component class under a second name.
    lua_State* L = m.L();
    lua_getglobal(L, "Component");
    lua_setglobal(L, "Behaviour");
}

void BindTransforms(lua::Module& m) {
    using engine::Space;
    lua::Enum(m, "Space", {{"World", Space::World}, {"Self", Space::Self}});
    lua::Class<Transform>(m, "Transform")
        .Base<Component>()
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward, &Transform::SetForward)
        .Property("right", &Transform::right, &Transform::SetRight)
        .Property("up", &Transform::up, &Transform::SetUp)
        .Property("parent", &Transform::parent,
                  [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Method("SetParent",
                [](Transform& t, Transform* p, std::optional<bool> worldPositionStays) {
                    return t.SetParent(p, worldPositionStays.value_or(true));
                })
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("SetPositionAndRotation", &Transform::SetPositionAndRotation)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("TransformVector", &Transform::TransformVector)
        .Method("InverseTransformVector", &Transform::InverseTransformVector)
        .Method("Translate",
                [](Transform& t, Vector3 v, std::optional<Space> space) {
                    t.Translate(v, space.value_or(Space::Self));
                })
        .Method("Translate",
                [](Transform& t, float x, float y, float z, std::optional<Space> space) {
                    t.Translate(Vector3{x, y, z}, space.value_or(Space::Self));
                })
        .Method("Rotate", [](Transform& t, Vector3 eulers) { t.Rotate(eulers); })
        .Method("Rotate",
                [](Transform& t, float x, float y, float z, std::optional<Space> space) {
                    t.Rotate(x, y, z, space.value_or(Space::Self));
                })
        .Method("Rotate",
                [](Transform& t, Vector3 axis, float angle, std::optional<Space> space) {
                    t.Rotate(axis, angle, space.value_or(Space::Self));
                })
        .Method("RotateAround", &Transform::RotateAround)
        .Method("LookAt",
                [](Transform& t, Vector3 target, std::optional<Vector3> up) {
                    t.LookAt(target, up.value_or(Vector3::up()));
                })
        .Method("LookAt", [](Transform& t, const Transform* target, std::optional<Vector3> up) {
            if (target) t.LookAt(target, up.value_or(Vector3::up()));
        });

    using Axis = RectTransform::Axis;
    using Edge = RectTransform::Edge;
    lua::Class<RectTransform>(m, "RectTransform")
        .Base<Transform>()
        .Enum("Axis", {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}})
        .Enum("Edge", {{"Left", Edge::Left},
                       {"Right", Edge::Right},
                       {"Top", Edge::Top},
                       {"Bottom", Edge::Bottom}})
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge)
        // Bottom-left, top-left, top-right, bottom-right, as a list.
        .Method("GetWorldCorners", [](const RectTransform& r) {
            const auto corners = r.GetWorldCorners();
            return std::vector<Vector3>(corners.begin(), corners.end());
        });
}

void BindRendering(lua::Module& m) {
    using engine::Light;
    using engine::Material;
    using engine::MeshRenderer;
    using engine::Renderer;
    using engine::ShadowCastingMode;
    using engine::SpriteRenderer;
    lua::Class<Renderer>(m, "Renderer")
        .Base<Component>()
        .Property("isVisible", &Renderer::isVisible)
        .Property("forceRenderingOff", &Renderer::forceRenderingOff,
                  &Renderer::SetForceRenderingOff)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Property("material", &Renderer::material)
        .Property("materials", &Renderer::materials)
        .Property("lightmapIndex", &Renderer::lightmapIndex, &Renderer::SetLightmapIndex)
        .Property("lightmapScaleOffset", &Renderer::lightmapScaleOffset,
                  &Renderer::SetLightmapScaleOffset)
        .Property("shadowCastingMode", &Renderer::shadowCastingMode,
                  &Renderer::SetShadowCastingMode)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder);
    lua::Enum(m, "ShadowCastingMode",
              {{"Off", ShadowCastingMode::Off},
               {"On", ShadowCastingMode::On},
               {"TwoSided", ShadowCastingMode::TwoSided},
               {"ShadowsOnly", ShadowCastingMode::ShadowsOnly}});
    lua::Class<MeshRenderer>(m, "MeshRenderer").Base<Renderer>();
    lua::Class<SpriteRenderer>(m, "SpriteRenderer")
        .Base<Renderer>()
        .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite)
        .Property("color", &SpriteRenderer::color, &SpriteRenderer::SetColor);

    lua::Class<Light>(m, "Light")
        .Base<Component>()
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity);

    lua::Class<engine::Graphic>(m, "Graphic")
        .Base<Component>()
        .Property("color", &engine::Graphic::color, &engine::Graphic::SetColor)
        .Property("raycastTarget", &engine::Graphic::raycastTarget,
                  &engine::Graphic::SetRaycastTarget);
}

// ---- Assets.

void BindAssets(lua::Module& m) {
    using engine::AssetBundle;
    using engine::Material;
    using engine::Shader;
    using engine::Sprite;
    using engine::TextAsset;
    using engine::Texture2D;
    using engine::TextureFormat;

    lua::Class<engine::Resources>(m, "Resources").Static("Load", [](std::string_view name) {
        return engine::Resources::Load(name);
    });

    lua::Class<TextAsset>(m, "TextAsset")
        .Base<Object>()
        .Property("text", &TextAsset::text)
        .Property("bytes", &TextAsset::bytes);

    lua::Class<Texture2D>(m, "Texture2D")
        .Base<Object>()
        .Enum("Format", {{"RGBA32", TextureFormat::RGBA32},
                         {"RGB24", TextureFormat::RGB24},
                         {"Alpha8", TextureFormat::Alpha8}})
        // A new texture belongs to the asset store, like every other asset.
        .Ctor([](int width, int height) {
            if (width <= 0 || height <= 0 ||
                static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
                    engine::kMaxImagePixels) {
                throw std::invalid_argument("Texture2D size out of range: " +
                                            std::to_string(width) + "x" + std::to_string(height));
            }
            return engine::NewAsset<Texture2D>(width, height);
        })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Property("format", &Texture2D::format)
        .Method("GetPixel",
                [](const Texture2D& t, int x, int y) { return Color(t.GetPixel(x, y)); })
        .Method("SetPixel", [](Texture2D& t, int x, int y,
                               Color c) { t.SetPixel(x, y, engine::Color32::From(c)); })
        .Method("LoadImage",
                [](Texture2D& t, std::span<const uint8_t> data) { return t.LoadImage(data); })
        .Method("EncodeToPNG", &Texture2D::EncodeToPNG)
        .Method("EncodeToJPG", [](const Texture2D& t, std::optional<int> quality) {
            return t.EncodeToJPG(std::clamp(quality.value_or(75), 1, 100));
        });

    lua::Class<Sprite>(m, "Sprite")
        .Base<Object>()
        .Property("texture", &Sprite::texture)
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Static("Create", [](Texture2D* texture, Rect rect, std::optional<Vector2> pivot,
                             std::optional<float> pixelsPerUnit) {
            return Sprite::Create(texture, rect, pivot.value_or(Vector2{0.5f, 0.5f}),
                                  pixelsPerUnit.value_or(100.0f));
        });

    lua::Class<Shader>(m, "Shader").Base<Object>().Static("Find", &Shader::Find);

    lua::Class<Material>(m, "Material")
        .Base<Object>()
        .Ctor([](const Shader& shader) { return engine::NewAsset<Material>(shader.name()); })
        .Ctor([](const Material& other) { return engine::NewAsset<Material>(other); })
        .Property(
            "shader", [](const Material& mat) { return Shader::Find(mat.shaderName()); },
            [](Material& mat, const Shader& s) { mat.SetShaderName(s.name()); })
        .Property("color", &Material::color,
                  [](Material& mat, Color c) { mat.SetColor("_Color", c); })
        .Property("mainTexture", &Material::mainTexture,
                  [](Material& mat, Texture2D* t) { mat.SetTexture("_MainTex", t); })
        .Method("HasProperty", &Material::HasProperty)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetInt", &Material::SetInt)
        .Method("GetInt", &Material::GetInt)
        .Method("SetColor", &Material::SetColor)
        .Method("GetColor", &Material::GetColor)
        .Method("SetVector", &Material::SetVector)
        .Method("GetVector", &Material::GetVector)
        .Method("SetTexture", &Material::SetTexture)
        .Method("GetTexture", &Material::GetTexture)
        .Method("GetTexturePropertyNames", &Material::GetTexturePropertyNames);

    lua::Class<engine::AnimationClip>(m, "AnimationClip")
        .Base<Object>()
        .Field("length", &engine::AnimationClip::length)
        .Field("frameRate", &engine::AnimationClip::frameRate)
        .Field("loop", &engine::AnimationClip::loop);

    lua::Class<AssetBundle>(m, "AssetBundle")
        .Base<Object>()
        .Property("isStreamedSceneAssetBundle", &AssetBundle::isStreamedSceneAssetBundle)
        .Method("Contains", &AssetBundle::Contains)
        .Method("LoadAsset", [](AssetBundle& b, std::string_view key) { return b.LoadAsset(key); })
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
        .Method("Unload", &AssetBundle::Unload)
        .Static("LoadFromFile", &AssetBundle::LoadFromFile)
        .Static("UnloadAllAssetBundles", &AssetBundle::UnloadAllAssetBundles);
}

// ---- Statics of the engine.

void BindTimeAndApplication(lua::Module& m) {
    using engine::Application;
    using engine::Time;
    lua::Class<Time>(m, "Time")
        .StaticProperty("time", [] { return Time::time; })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime; })
        .StaticProperty("deltaTime", [] { return Time::deltaTime; })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime; })
        .StaticProperty("smoothDeltaTime", [] { return Time::smoothDeltaTime; })
        .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime; })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup; })
        .StaticProperty("frameCount", [] { return Time::frameCount; })
        // Negative or non-finite scales would run time backwards or poison every timer.
        .StaticProperty(
            "timeScale", [] { return Time::timeScale; },
            [](float scale) {
                if (!std::isfinite(scale) || scale < 0.0f) {
                    throw std::invalid_argument("Time.timeScale must be a finite number >= 0");
                }
                Time::timeScale = scale;
            });

    using engine::RuntimePlatform;
    lua::Enum(m, "RuntimePlatform",
              {{"LinuxPlayer", RuntimePlatform::LinuxPlayer},
               {"LinuxEditor", RuntimePlatform::LinuxEditor},
               {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
               {"WindowsEditor", RuntimePlatform::WindowsEditor},
               {"OSXPlayer", RuntimePlatform::OSXPlayer},
               {"OSXEditor", RuntimePlatform::OSXEditor},
               {"Android", RuntimePlatform::Android},
               {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
               {"WebGLPlayer", RuntimePlatform::WebGLPlayer}});
    using engine::NetworkReachability;
    lua::Enum(
        m, "NetworkReachability",
        {{"NotReachable", NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});
    lua::Class<Application>(m, "Application")
        .StaticProperty("platform", [] { return Application::platform; })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath; })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath; })
        .StaticProperty("temporaryCachePath", [] { return Application::temporaryCachePath; })
        .StaticProperty("dataPath", [] { return Application::dataPath; })
        .StaticProperty("version", [] { return Application::version; })
        .StaticProperty("identifier", [] { return Application::identifier; })
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isPlaying", [] { return Application::isPlaying; })
        .StaticProperty("internetReachability", [] { return Application::internetReachability; })
        .Static("targetFrameRate", &Application::targetFrameRate)
        .Static("runInBackground", &Application::runInBackground)
        .Static("Quit", [](std::optional<int> code) { Application::Quit(code.value_or(0)); });

    using engine::Screen;
    lua::Class<Screen>(m, "Screen")
        .StaticProperty("width", [] { return Screen::width; })
        .StaticProperty("height", [] { return Screen::height; })
        .StaticProperty("dpi", [] { return Screen::dpi; })
        .StaticProperty("fullScreen", [] { return Screen::fullScreen; })
        .Static("sleepTimeout", &Screen::sleepTimeout)
        .Constant("NeverSleep", Screen::NeverSleep)
        .Static("SetResolution", &Screen::SetResolution);
}

// The engine's text of any Lua value: tostring's, so tables and objects print as in Lua.
std::string LogText(lua_State* L) {
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string text = s ? std::string(s, n) : std::string();
    lua_pop(L, 1);
    return text;
}

void BindDebugAndRoutines(lua::Module& m) {
    lua::Class<engine::Log>(m, "Debug")
        .Static("Log", [](lua_State* L, lua::Value) { engine::Log::Info(LogText(L)); })
        .Static("LogWarning", [](lua_State* L, lua::Value) { engine::Log::Warning(LogText(L)); })
        .Static("LogError", [](lua_State* L, lua::Value) { engine::Log::Error(LogText(L)); });

    lua::Class<engine::WaitSeconds>(m, "WaitForSeconds")
        .Inline()
        .Ctor([](float seconds) { return engine::WaitSeconds{seconds}; })
        .Field("seconds", &engine::WaitSeconds::seconds);
}

void BindWeb(lua::Module& m) {
    using engine::web::Result;
    using engine::web::WebRequest;
    using engine::web::WebRequestAsyncOperation;
    using Op = WebRequestAsyncOperation;
    lua::Class<Op>(m, "WebRequestAsyncOperation")
        .Property("isDone", &Op::isDone)
        .Property("progress", &Op::progress)
        .Property("webRequest", &Op::webRequest)
        // Runs on the main thread when the request finishes; at once when it already has.
        .Method("OnCompleted", [](Op& op, std::function<void(Op&)> callback) {
            if (!callback) throw std::invalid_argument("OnCompleted needs a function");
            op.OnCompleted(std::move(callback));
        });

    lua::Class<WebRequest>(m, "WebRequest")
        .Enum("Result", {{"InProgress", Result::InProgress},
                         {"Success", Result::Success},
                         {"ConnectionError", Result::ConnectionError},
                         {"ProtocolError", Result::ProtocolError},
                         {"DataProcessingError", Result::DataProcessingError}})
        .Ctor<std::string, std::string>()
        .Static("Get", &WebRequest::Get)
        .Static("Head", &WebRequest::Head)
        .Static("Post", &WebRequest::Post)
        .Property("url", &WebRequest::url, &WebRequest::SetUrl)
        .Property("method", &WebRequest::method, &WebRequest::SetMethod)
        .Property("timeout", &WebRequest::timeout,
                  [](WebRequest& r, int seconds) { r.SetTimeout(seconds); })
        .Property("redirectLimit", &WebRequest::redirectLimit, &WebRequest::SetRedirectLimit)
        .Property("isDone", &WebRequest::isDone)
        .Property("result", &WebRequest::result)
        .Property("responseCode", &WebRequest::responseCode)
        .Property("error", &WebRequest::error)
        .Property("downloadProgress", &WebRequest::downloadProgress)
        .Property("uploadProgress", &WebRequest::uploadProgress)
        .Property("downloadedBytes", &WebRequest::downloadedBytes)
        .Property("uploadedBytes", &WebRequest::uploadedBytes)
        .Property("text", &WebRequest::text)
        .Property("data",
                  [](const WebRequest& r) {
                      const auto d = r.data();
                      return std::string(reinterpret_cast<const char*>(d.data()), d.size());
                  })
        .Method("SetRequestHeader", &WebRequest::SetRequestHeader)
        .Method("GetRequestHeader", &WebRequest::GetRequestHeader)
        .Method("GetResponseHeader", &WebRequest::GetResponseHeader)
        .Method("SendWebRequest", &WebRequest::SendWebRequest)
        .Method("Abort", &WebRequest::Abort);
}

}  // namespace

void BindEngine(lua::Module& m) {
    BindVector2(m);
    BindVector3(m);
    BindVector4(m);
    BindIntVectors(m);
    BindQuaternion(m);
    BindColor(m);
    BindRectsRaysBounds(m);
    BindMathf(m);
    BindObjects(m);
    BindTransforms(m);
    BindRendering(m);
    BindAssets(m);
    BindTimeAndApplication(m);
    BindDebugAndRoutines(m);
    BindWeb(m);
}

}  // namespace corva
