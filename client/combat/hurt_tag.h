/*
 * Holds the tuning values and running state of one number. Callers set the text, target and
 * callback, then call StartAnim; from there Update reads the target's position every frame, so the
 * number keeps up with a moving unit. Another StartAnim call makes the same component run again.
 */
#pragma once
// The floating damage number over a unit: it rises by a random height and grows to its end
// scale, then tells the scripts (every frame from then on) that it can be taken away. Main
// thread only.

#include <string>
#include <string_view>

#include "client/core/delegate.h"
#include "client/units/script_callback.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"

namespace corva {

class HurtTag : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HurtTag";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::MeshText> textMesh;
    // Once this is gone the tag stops moving and the callback is delivered on every Update,
    // without waiting for moveTime.
    engine::Ref<engine::Transform> followTarget;
    float moveTime = 1.5f;
    // With these defaults a random factor of 0.5 gives a rise of 0.8 + 0.7 * 0.5 = 1.15.
    float offsetMin = 0.8f;
    float offsetMax = 1.5f;
    // Growth has its own length; at 0.2 against a moveTime of 1.5 it ends early in the rise.
    float scaleTime = 0.2f;
    engine::Vector3 startScale{1, 1, 1};
    engine::Vector3 endScale{1, 1, 1};
    bool autoDestroy = false;
    float curTime = 0;
    engine::Vector3 moveOffset;
    Action onDisableCallback;

    void SetText(const std::string& t);
    void SetColor(engine::Color c);
    void StartAnim();
    void SetDisableCallback(Action callback) { onDisableCallback = std::move(callback); }

    void Update() override;
    // Disabling rewinds the clock, so a tag enabled again starts its rise over, with the same
    // moveOffset until StartAnim draws a new one.
    void OnDisable() override { curTime = 0; }

    template <class D>
    static void Describe(D& d) {
        using H = HurtTag;
        d.template Base<engine::Component>();
        d.Property(
            "textMesh", [](const H& h) { return h.textMesh.get(); },
            [](H& h, engine::MeshText* t) { h.textMesh = t; });
        d.Property(
            "followTarget", [](const H& h) { return h.followTarget.get(); },
            [](H& h, engine::Transform* t) { h.followTarget = t; });
        d.Field("moveTime", &H::moveTime);
        d.Field("offsetMin", &H::offsetMin);
        d.Field("offsetMax", &H::offsetMax);
        d.Field("scaleTime", &H::scaleTime);
        d.Field("startScale", &H::startScale);
        d.Field("endScale", &H::endScale);
        d.Field("autoDestroy", &H::autoDestroy);
        d.ScriptField("curTime", &H::curTime);
        d.ScriptField("moveOffset", &H::moveOffset);
        d.Method("SetText", &H::SetText);
        d.Method("SetColor", &H::SetColor);
        d.Method("StartAnim", &H::StartAnim);
        d.Method("SetDisableCallback",
                 [](H& h, const lua::Function<void()>& f) { h.SetDisableCallback(FromLua(f)); });
    }
};

}  // namespace corva
