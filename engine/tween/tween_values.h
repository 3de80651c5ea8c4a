#pragma once
// Tweens of the engine's value types: positions, rotations, colours and fades, each through
// a getter and a setter. Included by tween.h.

#include <cmath>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/tween/tween.h"

namespace engine::tween {

namespace detail {

// Rotations take the short way round.
template <>
struct ValueTraits<Quaternion> {
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        return Quaternion::SlerpUnclamped(a, b, t);
    }
    static float Distance(const Quaternion& a, const Quaternion& b) {
        return Quaternion::Angle(a, b);
    }
};

template <>
struct ValueTraits<Color> {
    static Color Lerp(const Color& a, const Color& b, float t) {
        return Color::LerpUnclamped(a, b, t);
    }
    static float Distance(const Color& a, const Color& b) {
        Color d = b - a;
        return std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a);
    }
};

}  // namespace detail

using Vector3Getter = std::function<Vector3()>;
using Vector3Setter = std::function<void(const Vector3&)>;
using QuaternionGetter = std::function<Quaternion()>;
using QuaternionSetter = std::function<void(const Quaternion&)>;
using ColorGetter = std::function<Color()>;
using ColorSetter = std::function<void(const Color&)>;

inline Tween Move(Vector3Getter getter, Vector3Setter setter, Vector3 end, float duration,
                  TweenManager& manager = Tweens::Get()) {
    return manager.To<Vector3>(std::move(getter), std::move(setter), end, duration);
}

inline Tween Rotate(QuaternionGetter getter, QuaternionSetter setter, Quaternion end,
                    float duration, TweenManager& manager = Tweens::Get()) {
    return manager.To<Quaternion>(std::move(getter), std::move(setter), end, duration);
}

// To the rotation of the Euler angles (degrees), the short way round.
inline Tween Rotate(QuaternionGetter getter, QuaternionSetter setter, Vector3 endEuler,
                    float duration, TweenManager& manager = Tweens::Get()) {
    return Rotate(std::move(getter), std::move(setter), Quaternion::Euler(endEuler), duration,
                  manager);
}

inline Tween ColorTo(ColorGetter getter, ColorSetter setter, Color end, float duration,
                     TweenManager& manager = Tweens::Get()) {
    return manager.To<Color>(std::move(getter), std::move(setter), end, duration);
}

// Only the alpha moves; the colour channels are read back at each step, so a colour
// change made meanwhile is kept.
inline Tween Fade(ColorGetter getter, ColorSetter setter, float endAlpha, float duration,
                  TweenManager& manager = Tweens::Get()) {
    auto get = std::make_shared<ColorGetter>(std::move(getter));
    auto set = std::make_shared<ColorSetter>(std::move(setter));
    return manager.To<float>([get] { return (*get)().a; },
                             [get, set](const float& alpha) {
                                 Color c = (*get)();
                                 c.a = alpha;
                                 (*set)(c);
                             },
                             endAlpha, duration);
}

// Along the waypoints from the current position; with a rotation setter the rotation
// looks along the path.
inline Tween MovePath(Vector3Getter getter, Vector3Setter setter, std::vector<Vector3> waypoints,
                      float duration, PathType type = PathType::Linear,
                      QuaternionSetter lookAlong = nullptr, TweenManager& manager = Tweens::Get()) {
    std::function<void(const Vector3&)> onDirection;
    if (lookAlong) {
        onDirection = [look = std::move(lookAlong)](const Vector3& direction) {
            // A standstill keeps the last orientation.
            if (direction.sqrMagnitude() > 1e-12f) look(Quaternion::LookRotation(direction));
        };
    }
    return manager.Path<Vector3>(std::move(getter), std::move(setter), std::move(waypoints),
                                 duration, type, std::move(onDirection));
}

}  // namespace engine::tween
