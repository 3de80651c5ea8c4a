/*
 * Declares three independent components that turn drag or key input into callbacks. The joystick
 * and the keyboard control share a callback shape of two floats, so one listener can serve either,
 * while the drag pad hands out a vector and also keeps it for polling through result(). Each class
 * lists members in Describe under string names, and each has a hand-written copy constructor that
 * carries plain values but leaves out the callbacks. A copy therefore reports to nobody until it
 * is given listeners of its own.
 */
#pragma once
// The mini-games' input controls: an on-screen joystick and its keyboard counterpart, both
// reporting a direction angle and a deflection, and a drag pad reporting its knob's offset.
// Angles are degrees from screen up, counter-clockwise, in [0, 360). Main thread only.

#include <functional>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_trigger.h"

namespace corva {

// The angle of direction (x, y) by the controls' convention: up 0, left 90, down 180,
// right 270. Zero for a zero direction.
float ScreenAngle(engine::Vector2 dir);

class RockerController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "RockerController";
    std::string_view TypeName() const override { return kTypeName; }
    RockerController() = default;
    // The base is default-constructed, so none of its state comes from the source. The list is
    // kept by hand: a field added to the class but not here starts at its default in a copy.
    // Leaving out the four callbacks keeps a copy from calling listeners bound to the source.
    RockerController(const RockerController& other)
        : Component(),
          bgRect(other.bgRect),
          roundDot(other.roundDot),
          eventTargger(other.eventTargger),
          angle(other.angle),
          centerPercent(other.centerPercent),
          maxRound(other.maxRound) {}

    using PointerCallback = std::function<void(engine::PointerEventData*)>;
    using RockerCallback = std::function<void(float, float)>;

    engine::Ref<engine::RectTransform> bgRect;
    engine::Ref<engine::RectTransform> roundDot;
    // Describe registers this spelling as a string too, so a rename has to cover both, and
    // whatever looks the field up by name.
    engine::Ref<engine::EventTrigger> eventTargger;
    float angle = 0;
    float centerPercent = 0;
    float maxRound = 0;
    PointerCallback onBeginDragEvent, onDragEvent, onEndDragEvent;
    RockerCallback onRockerEvent;

    void OnBeginDrag(engine::PointerEventData& e);
    void OnDrag(engine::PointerEventData& e);
    void OnEndDrag(engine::PointerEventData& e);

    template <class D>
    static void Describe(D& d) {
        using C = RockerController;
        // The type of d is a template parameter, so the template keyword is needed for the angle
        // bracket to open an argument list.
        d.template Base<engine::Component>();
        d.Field("bgRect", &C::bgRect);
        d.Field("roundDot", &C::roundDot);
        d.Field("eventTargger", &C::eventTargger);
        d.Field("angle", &C::angle);
        d.Field("centerPercent", &C::centerPercent);
        d.Field("maxRound", &C::maxRound);
        d.ScriptField("onBeginDragEvent", &C::onBeginDragEvent);
        d.ScriptField("onDragEvent", &C::onDragEvent);
        d.ScriptField("onEndDragEvent", &C::onEndDragEvent);
        d.ScriptField("onRockerEvent", &C::onRockerEvent);
    }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void calcAngle();
    void calcCenterPercent();
    void Report(float percent);
};

class KeyBoardControler : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "KeyBoardControler";
    std::string_view TypeName() const override { return kTypeName; }
    KeyBoardControler() = default;
    // A copy begins with the source's lastAngle, but without its listener.
    KeyBoardControler(const KeyBoardControler& other) : Component(), lastAngle(other.lastAngle) {}

    std::function<void(float, float)> onRockerEvent;
    float lastAngle = 0;

    template <class D>
    static void Describe(D& d) {
        using C = KeyBoardControler;
        d.template Base<engine::Component>();
        d.ScriptField("onRockerEvent", &C::onRockerEvent);
        d.ScriptField("lastAngle", &C::lastAngle);
    }

  protected:
    void Update() override;
    void OnDestroy() override { onRockerEvent = nullptr; }
};

class HandShankControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HandShankControl";
    std::string_view TypeName() const override { return kTypeName; }
    HandShankControl() = default;
    HandShankControl(const HandShankControl& other)
        : Component(), handPoint(other.handPoint), radius(other.radius) {}

    using HandCallback = std::function<void(engine::Vector2)>;

    engine::Ref<engine::GameObject> handPoint;
    float radius = 120;

    // Holds one callback: a second registration replaces the first, and an empty one clears it.
    // Describe exposes this method because handCallback_ is private, whereas the other two
    // controls expose theirs as fields.
    void RegHandCallback(HandCallback callback) { handCallback_ = std::move(callback); }
    engine::Vector2 result() const { return result_; }

    template <class D>
    static void Describe(D& d) {
        using C = HandShankControl;
        d.template Base<engine::Component>();
        d.Field("handPoint", &C::handPoint);
        d.Field("radius", &C::radius);
        d.Method("RegHandCallback", &C::RegHandCallback);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { handCallback_ = nullptr; }

  private:
    void OnDrag(engine::PointerEventData& e);
    void OnEndDrag();

    // Neither copied nor described, like the private members below, so a copy begins with them at
    // their defaults.
    engine::Ref<engine::EventTrigger> eventTrigger_;
    engine::Ref<engine::RectTransform> handRectTrf_;
    engine::Vector2 originPos_;
    HandCallback handCallback_;
    engine::Vector2 result_;
};

}  // namespace corva
