#pragma once
// A small tween engine: value tweens through getter/setter callables, paths, delayed
// calls and sequences, stepped once per frame by the frame loop.
//
//   auto t = Tweens::To<float>([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.4f)
//                .SetEase(Ease::OutQuad)
//                .SetTarget(image)
//                .OnComplete([] { ... });
//   Tweens::Kill(image);            // stops it where it is, no OnComplete
//   Tweens::Kill(image, true);      // jumps to the end value and runs OnComplete
//
// Timing: each frame the loop calls Tweens::Update(deltaTime, unscaledDeltaTime); a tween
// advances by the scaled delta unless SetUpdate(true) made it ignore the time scale (delayed
// calls do so by default). A tween created outside Update first moves in the next Update;
// one created by a callback during Update waits for the next one. The start value is read
// from the getter when the delay ends. The last step sets the end value exactly (for
// an even number of yoyo loops, the start value).
//
// Callbacks may create, kill or complete tweens, including their own. An exception from a
// getter, setter or callback kills that tween (no further callbacks) and is reported to the
// error handler; the other tweens go on. Main thread only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/object.h"
#include "engine/tween/ease.h"

namespace engine::tween {

enum class LoopType { Restart, Yoyo };
enum class PathType { Linear, CatmullRom };

class TweenManager;
class Sequence;

namespace detail {

class SequenceCore;

class TweenCore {
  public:
    virtual ~TweenCore() = default;

    // Settings.
    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    float overshoot = kDefaultOvershoot;
    float period = 0.0f;
    std::function<float(float)> customEase;
    bool ignoreTimeScale = false;
    const void* target = nullptr;
    std::shared_ptr<engine::detail::Life> targetLife;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // State.
    TweenManager* manager = nullptr;
    SequenceCore* parent = nullptr;
    bool isSequence = false;
    bool killed = false;
    bool complete = false;
    bool started = false;
    bool playing = true;
    bool stepping = false;
    bool completeRequested = false;
    double position = 0.0;  // seconds since the tween began, delay included
    int completedLoops = 0;

    // Delay plus all loops; infinity for endless loops. Inside a sequence endless loops
    // count as one.
    double FullDuration(bool insideSequence = false) const;
    float EaseValue(float t) const;
    // Moves to `time` (delay included): applies the value and runs callbacks. With
    // toEnd, lands on the end whatever the loops.
    void Goto(double time, bool toEnd = false);
    // Rewinds a started tween to its start value (a sequence going back past it).
    void Rewind();

  protected:
    virtual void Startup() {}
    // p: 0 is the start value and 1 the end value, after yoyo mirroring, before easing.
    virtual void ApplyAt(float p) = 0;
    virtual void OnLoopRestart() {}

  private:
    bool Fire(const std::function<void()>& callback);
};

// Linear interpolation and distance for tweened values; specialised for rotations and
// colours in tween_values.h.
template <class T>
struct ValueTraits {
    static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
    static float Distance(const T& a, const T& b) {
        if constexpr (std::is_arithmetic_v<T>) {
            return static_cast<float>(std::abs(b - a));
        } else {
            return (b - a).magnitude();
        }
    }
};

template <class T>
class ValueCore final : public TweenCore {
  public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T start{};
    T end{};

  protected:
    void Startup() override {
        if (getter) start = getter();
    }
    void ApplyAt(float p) override {
        if (p >= 1.0f) {
            setter(end);
        } else if (p <= 0.0f) {
            setter(start);
        } else {
            setter(ValueTraits<T>::Lerp(start, end, EaseValue(p)));
        }
    }
};

class CallbackCore final : public TweenCore {
  protected:
    void ApplyAt(float) override {}
};

// Constant speed along a polyline or a Catmull-Rom spline through the points.
template <class V>
class PathCore final : public TweenCore {
  public:
    std::function<V()> getter;
    std::function<void(const V&)> setter;
    std::function<void(const V&)> onDirection;
    std::vector<V> waypoints;
    PathType type = PathType::Linear;
    int resolution = 16;

  protected:
    void Startup() override {
        points_.clear();
        if (getter) points_.push_back(getter());
        points_.insert(points_.end(), waypoints.begin(), waypoints.end());
        if (points_.empty()) return;
        // Arc-length table: per segment `steps` samples (one for straight segments).
        int steps = type == PathType::Linear ? 1 : std::max(resolution, 1);
        samples_.clear();
        samples_.push_back({0, 0.0f, 0.0f});
        float length = 0.0f;
        for (size_t s = 0; s + 1 < points_.size(); ++s) {
            V prev = points_[s];
            for (int i = 1; i <= steps; ++i) {
                float u = static_cast<float>(i) / static_cast<float>(steps);
                V here = Point(s, u);
                length += ValueTraits<V>::Distance(prev, here);
                samples_.push_back({s, u, length});
                prev = here;
            }
        }
        length_ = length;
    }

    void ApplyAt(float p) override {
        if (points_.empty()) return;
        if (p >= 1.0f || points_.size() == 1 || length_ <= 0.0f) {
            setter(p <= 0.0f ? points_.front() : points_.back());
            if (onDirection && points_.size() > 1) onDirection(Direction(1.0f));
            return;
        }
        V at = p <= 0.0f ? points_.front() : PointAtLength(EaseValue(p) * length_);
        setter(at);
        if (onDirection) onDirection(Direction(p <= 0.0f ? 0.0f : EaseValue(p)));
    }

  private:
    struct Sample {
        size_t segment;
        float u;
        float length;
    };

    V Point(size_t s, float u) const {
        const V& p1 = points_[s];
        const V& p2 = points_[s + 1];
        if (type == PathType::Linear) return ValueTraits<V>::Lerp(p1, p2, u);
        const V& p0 = s > 0 ? points_[s - 1] : p1;
        const V& p3 = s + 2 < points_.size() ? points_[s + 2] : p2;
        float u2 = u * u;
        float u3 = u2 * u;
        return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
                (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
               0.5f;
    }

    V PointAtLength(float l) const {
        if (l <= 0.0f) return points_.front();
        if (l >= length_) return points_.back();
        size_t lo = 0;
        size_t hi = samples_.size() - 1;
        while (hi - lo > 1) {
            size_t mid = (lo + hi) / 2;
            (samples_[mid].length < l ? lo : hi) = mid;
        }
        const Sample& a = samples_[lo];
        const Sample& b = samples_[hi];
        float span = b.length - a.length;
        float f = span > 0.0f ? (l - a.length) / span : 0.0f;
        float u0 = a.segment == b.segment ? a.u : 0.0f;
        return Point(b.segment, u0 + (b.u - u0) * f);
    }

    V Direction(float q) const {
        float eps = 1e-3f;
        float l0 = std::max(0.0f, q * length_ - eps * length_);
        float l1 = std::min(length_, q * length_ + eps * length_);
        return PointAtLength(l1) - PointAtLength(l0);
    }

    std::vector<V> points_;
    std::vector<Sample> samples_;
    float length_ = 0.0f;
};

class SequenceCore final : public TweenCore {
  public:
    struct Item {
        double start = 0.0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
        double lastLocal = -1.0;
    };
    std::vector<Item> items;
    double lastAppendStart = 0.0;

  protected:
    void ApplyAt(float p) override;
    void OnLoopRestart() override { lastTime_ = -1.0; }

  private:
    double lastTime_ = -1.0;
};

}  // namespace detail

// A handle to a tween; tests false once the tween finished or was killed. Calls on such a
// handle do nothing.
class Tween {
  public:
    Tween() = default;

    explicit operator bool() const { return IsActive(); }
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;

    // Ease of a value tween, or of a sequence's timeline.
    Tween& SetEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0);
    Tween& SetEase(std::function<float(float)> curve);
    // Before the first loop only.
    Tween& SetDelay(float seconds);
    // -1 loops endlessly.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advance by the unscaled delta.
    Tween& SetUpdate(bool ignoreTimeScale);
    // Kill(target) finds tweens by this key.
    Tween& SetTarget(const void* target);
    // Also kills the tween silently once the object is destroyed.
    Tween& SetTarget(const Object* target);
    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnStepComplete(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    // After completion, and on Kill.
    Tween& OnKill(std::function<void()> callback);

    // complete: jump to the end and run OnComplete first.
    void Kill(bool complete = false);
    void Complete();
    void Pause();
    void Play();

    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const;
    const void* target() const;

    friend bool operator==(const Tween& a, const Tween& b) {
        return !a.core_.owner_before(b.core_) && !b.core_.owner_before(a.core_);
    }

  protected:
    explicit Tween(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::TweenCore> Lock() const;

    std::weak_ptr<detail::TweenCore> core_;
    friend class TweenManager;
    friend class Sequence;
};

// Tweens placed on one timeline. Tweens added to a sequence belong to it: their handles
// still read their state, but killing them alone does nothing. Add before the sequence
// starts.
class Sequence : public Tween {
  public:
    Sequence() = default;

    Sequence& Append(const Tween& tween);
    // At the start of the last appended item.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float atTime, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atTime, std::function<void()> callback);

  private:
    explicit Sequence(std::weak_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    bool Adopt(const Tween& tween, double start, bool join);
    friend class TweenManager;
};

// Safe mode kills tweens whose target object was destroyed.
struct TweenSettings {
    bool recycle = false;
    bool safeMode = true;
    bool logErrors = true;
};

class TweenManager {
  public:
    TweenManager();
    // Kills every tween without callbacks.
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void Init(const TweenSettings& settings) { settings_ = settings; }
    const TweenSettings& settings() const { return settings_; }
    // Recorded, and raised when more tweens are alive at once.
    void SetCapacity(int tweens, int sequences);
    int tweenCapacity() const { return tweenCapacity_; }
    int sequenceCapacity() const { return sequenceCapacity_; }
    // For value tweens and paths created from now on.
    void SetDefaultEase(Ease ease) { defaultEase_ = ease == Ease::Unset ? Ease::Linear : ease; }
    Ease defaultEase() const { return defaultEase_; }
    // Default: stderr.
    void SetErrorHandler(std::function<void(std::string_view)> handler) {
        errorHandler_ = std::move(handler);
    }

    void Update(float deltaTime, float unscaledDeltaTime);

    // From the getter's value when the delay ends to endValue.
    template <class T>
    Tween To(std::type_identity_t<std::function<T()>> getter,
             std::type_identity_t<std::function<void(const T&)>> setter, T endValue,
             float duration) {
        auto core = std::make_shared<detail::ValueCore<T>>();
        core->getter = std::move(getter);
        core->setter = std::move(setter);
        core->end = std::move(endValue);
        return Add(std::move(core), duration, defaultEase_);
    }
    // A value from `from` to `to` handed to onValue, with no getter.
    Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
    // Calls back after `delay` seconds, by default of unscaled (real) time.
    Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
    // From the getter's value through the waypoints; onDirection, when set, gets the
    // path's direction at each step (not normalised).
    template <class V>
    Tween Path(std::type_identity_t<std::function<V()>> getter,
               std::type_identity_t<std::function<void(const V&)>> setter, std::vector<V> waypoints,
               float duration, PathType type = PathType::Linear,
               std::type_identity_t<std::function<void(const V&)>> onDirection = nullptr) {
        auto core = std::make_shared<detail::PathCore<V>>();
        core->getter = std::move(getter);
        core->setter = std::move(setter);
        core->waypoints = std::move(waypoints);
        core->type = type;
        core->onDirection = std::move(onDirection);
        return Add(std::move(core), duration, defaultEase_);
    }
    Sequence NewSequence();

    // Tweens (not sequence members) with this target; returns how many.
    int Kill(const void* target, bool complete = false);
    int Kill(const Object* target, bool complete = false);
    int KillAll(bool complete = false);
    // Kills everything without any callback.
    void Clear();
    int Complete(const void* target) { return Kill(target, true); }
    bool IsTweening(const void* target) const;
    // Live top-level tweens and sequences.
    int ActiveCount() const;

    void ReportError(std::string_view what);
    // Runs f on the core; an exception kills the core and is reported.
    template <class F>
    void Guard(const std::shared_ptr<detail::TweenCore>& core, F&& f);

  private:
    friend class Tween;
    friend class Sequence;

    Tween Add(std::shared_ptr<detail::TweenCore> core, float duration, Ease ease);
    void KillCore(detail::TweenCore& core, bool complete);
    void CompleteCore(detail::TweenCore& core);
    void Step(detail::TweenCore& core, float scaled, float unscaled);
    void Compact();
    void GrowCapacity();
    bool Matches(const detail::TweenCore& core, const void* target,
                 const engine::detail::Life* life) const;

    std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
    std::vector<std::shared_ptr<detail::TweenCore>> pending_;
    bool updating_ = false;
    TweenSettings settings_;
    Ease defaultEase_ = Ease::Linear;
    int tweenCapacity_ = 200;
    int sequenceCapacity_ = 50;
    std::function<void(std::string_view)> errorHandler_;
};

// The engine's tween manager, stepped by the frame loop.
class Tweens {
  public:
    static TweenManager& Get();

    static void Init(const TweenSettings& settings) { Get().Init(settings); }
    static void SetCapacity(int tweens, int sequences) { Get().SetCapacity(tweens, sequences); }
    static void SetDefaultEase(Ease ease) { Get().SetDefaultEase(ease); }
    static void SetErrorHandler(std::function<void(std::string_view)> handler) {
        Get().SetErrorHandler(std::move(handler));
    }
    static void Update(float deltaTime, float unscaledDeltaTime) {
        Get().Update(deltaTime, unscaledDeltaTime);
    }
    template <class T>
    static Tween To(std::type_identity_t<std::function<T()>> getter,
                    std::type_identity_t<std::function<void(const T&)>> setter, T endValue,
                    float duration) {
        return Get().To<T>(std::move(getter), std::move(setter), std::move(endValue), duration);
    }
    static Tween Float(float from, float to, float duration, std::function<void(float)> onValue) {
        return Get().Float(from, to, duration, std::move(onValue));
    }
    static Tween DelayedCall(float delay, std::function<void()> callback,
                             bool ignoreTimeScale = true) {
        return Get().DelayedCall(delay, std::move(callback), ignoreTimeScale);
    }
    static Sequence NewSequence() { return Get().NewSequence(); }
    static int Kill(const void* target, bool complete = false) {
        return Get().Kill(target, complete);
    }
    static int Kill(const Object* target, bool complete = false) {
        return Get().Kill(target, complete);
    }
    static int KillAll(bool complete = false) { return Get().KillAll(complete); }
    static void Clear() { Get().Clear(); }
};

template <class F>
void TweenManager::Guard(const std::shared_ptr<detail::TweenCore>& core, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        core->killed = true;
        ReportError(std::string("Tween callback failed: ") + e.what());
    } catch (...) {
        core->killed = true;
        ReportError("Tween callback failed: unknown exception");
    }
}

// Steps every tween after the frame's Update and sends callback failures to the engine
// log. Called by whoever sets up the frame loop; later calls do nothing.
void RegisterFrameSystem();

}  // namespace engine::tween

#include "engine/tween/tween_values.h"
