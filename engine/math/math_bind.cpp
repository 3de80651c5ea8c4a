/*
 * Registers the maths types with Lua: quaternions, colours, rectangles, rays, bounds, scalar
 * functions and animation curves. BindMathTypes is the entry point and runs one binder per group,
 * each chaining constructors, fields, methods and metamethods onto a class. Members are passed as
 * plain pointers where one signature fits, and through lambdas where an overload must be picked,
 * an optional argument filled in or an extra result returned. Default arguments are not part of a
 * C++ function's type, so the lambdas repeat them with value_or, and these must be kept in step
 * with the headers.
 */
#include <optional>
#include <tuple>
#include <vector>

#include "engine/core/time.h"
#include "engine/math/math.h"
#include "engine/math/math_bind.h"

#include "engine/math/animation_curve.h"
#include "lua/binder.h"

namespace engine {

namespace {

// Quaternion() in a script is the identity rotation, not four zeros, and the four-number
// constructor stores its values without normalizing them. Assigning eulerAngles rebuilds the whole
// quaternion through Euler, replacing all four components, while normalized has no setter. The
// name __mul is registered twice, and the type of the right operand tells composing two rotations
// from rotating a vector. Likewise, Normalize exists both as a method that changes its object and
// as a static function that returns a result.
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
                    // A script that leaves up out gets the world up axis.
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

// Three __mul entries cover colour by colour, colour by number and number by colour, whereas
// division takes the number on the right only. Equals compares channels exactly, while == goes
// through the approximate vector comparison, so two colours can be == without being Equals. The
// indices in OutArgs for RGBToHSV count from 1 with rgb first, so 2, 3 and 4 are the h, s and v
// references.
void BindColor(lua::Module& m) {
    lua::Class<Color>(m, "Color")
        .Inline()
        .Ctor([] {
            // The four zeros are spelled out because Color{} would have alpha 1; an argument-free
            // Color() in Lua is fully transparent.
            return Color{0, 0, 0, 0};
        })
        .Ctor([](float r, float g, float b, std::optional<float> a) {
            // Three numbers give an opaque colour, unlike the constructor without arguments.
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
                    // Leaving hdr out keeps values above 1: hue 0, saturation 1 and value 2 give
                    // red 2, while passing false clamps it to 1.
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

// The four box and ray types share a pattern: stored values are fields, and derived ones are
// properties over getter and setter pairs. The edges and corners of Rect can be assigned, but
// those of RectInt are read-only, so scripts change a RectInt through x, y, width and height. Ray
// has no constructor without arguments, so a script must give both origin and direction.
void BindRectsRaysBounds(lua::Module& m) {
    lua::Class<Rect>(m, "Rect")
        .Inline()
        .Ctor([] { return Rect{}; })
        .Ctor([](float x, float y, float w, float h) {
            // The last two numbers are a width and a height, not the far corner; MinMaxRect is
            // there for building from edges.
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
                    // The flag belongs to the Vector3 overload alone; the Vector2 form above takes
                    // just the point. Left out, it means false.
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

    // Assigning size changes extents and leaves center in place, but assigning min or max goes
    // through SetMinMax, which holds the opposite face and moves the centre. A box from -1 to 1 on
    // x whose max.x becomes 3 ends with extents.x 2 and center.x 1.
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
                    // A miss also sets distance to 0, the same value as an origin inside the box,
                    // so scripts must test the first result before using the second.
                    const bool hit = b.IntersectRay(ray, distance);
                    return std::tuple<bool, float>{hit, distance};
                })
        .Method("ClosestPoint", &Bounds::ClosestPoint)
        .Method("SqrDistance", &Bounds::SqrDistance)
        .Meta("__eq", [](const Bounds& a, const Bounds& b) { return a == b; });
}

// Abs, Min, Max, Log and Clamp are cast to an exact signature because the address of an overloaded
// function is ambiguous without one. The casts also fix what scripts can call: Min and Max take
// exactly two floats, Clamp works on floats, and Log is registered in a one-argument and a
// two-argument form. A new overload of a function that is passed here without a cast would stop
// this from compiling.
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
                    // velocity is the lambda's own copy, so the caller's variable does not change.
                    // Scripts must store the second result and pass it in on the next call, or the
                    // motion loses its speed between frames. Time::deltaTime is read at each call,
                    // not at registration, so the default step follows the current frame.
                    float r = Mathf::SmoothDamp(current, target, velocity, smoothTime,
                                                maxSpeed.value_or(Mathf::Infinity),
                                                deltaTime.value_or(engine::Time::deltaTime));
                    return std::tuple<float, float>{r, velocity};
                })
        .Static("SmoothDampAngle",
                [](float current, float target, float velocity, float smoothTime,
                   std::optional<float> maxSpeed, std::optional<float> deltaTime) {
                    // Follows the same contract as SmoothDamp: unlimited speed and the frame's
                    // step by default, and the velocity handed back for the next call.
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

}  // namespace

// Scripts start from an empty curve, which evaluates to 0, and build it with AddKey. Keys added
// this way have zero tangents, so the curve eases in and out: with keys (0, 0) and (1, 1), time
// 0.25 gives 0.15625 rather than 0.25. AddKey returns a zero-based index, unlike Lua's own tables,
// or -1 when a key already has that time.
void BindAnimationCurve(lua::Module& m) {
    using C = AnimationCurve;
    lua::Class<C>(m, "AnimationCurve")
        .Ctor<>()
        .Method("Evaluate", &C::Evaluate)
        .Method("AddKey", [](C& c, float t, float v) { return c.AddKey(t, v); })
        .Property("length", &C::length);
}

// Each group is registered by its own call, so a new binder has no effect until it is added here.
// BindVectorTypes comes before the groups whose signatures use Vector2 and Vector3, such as
// Rect.position and Bounds.center.
void BindMathTypes(lua::Module& m) {
    BindVectorTypes(m);
    BindAnimationCurve(m);
    BindQuaternion(m);
    BindColor(m);
    BindRectsRaysBounds(m);
    BindMathf(m);
}

}  // namespace engine
