/*
 * Each component pairs public state with a Describe template that lists the members to expose to
 * whichever descriptor is passed in. Scene objects and materials are held as engine::Ref and
 * tested before use, since they can go before the component does. The curve and fade classes only
 * hold data: indices are 0-based and checked, and C++ callers get a pointer into the list while
 * scripts get a copy.
 */
#pragma once
// Small components of effect and unit templates: authored data the scripts read, mask and
// tint values pushed to materials, particles that follow an animation's speed, trails
// cleared on demand, and a boss model's planar shadow. Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "client/units/step_driven.h"
#include "engine/anim/legacy_animation.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class DataAsset;
}
namespace lua {
class Module;
}

namespace corva {

// Data only: nothing in the class counts lifeTime down, so whoever reads it has to do the timing.
class EffectBaseParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EffectBaseParam";
    std::string_view TypeName() const override { return kTypeName; }
    float lifeTime = 0;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("lifeTime", &EffectBaseParam::lifeTime);
    }
};

class EffectMaskContoller : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EffectMaskContoller";
    std::string_view TypeName() const override { return kTypeName; }

    // Both bounds are pushed to the materials on every Update, so a change shows at the next one.
    float MinMask = 0;
    float MaxMask = 1;
    // Read in Start; objects appended later contribute no material until Start runs again.
    std::vector<engine::Ref<engine::GameObject>> MaskObjectMats;
    std::vector<engine::Ref<engine::Material>> MaskMats;

    // Gathers each object's renderer's own material.
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        using C = EffectMaskContoller;
        d.template Base<engine::Component>();
        d.Field("MinMask", &C::MinMask);
        d.Field("MaxMask", &C::MaxMask);
        d.Stored("MaskObjectMats", &C::MaskObjectMats);
        // Counts the gathered entries, including those whose material has since gone; 0 before
        // Start.
        d.Property("maskMaterialCount",
                   [](const C& c) { return static_cast<int>(c.MaskMats.size()); });
    }
};

class EffectSyncAnimatorSpeed : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EffectSyncAnimatorSpeed";
    std::string_view TypeName() const override { return kTypeName; }

    // The source: Update copies its animator's speed to the controllers below, not the other way
    // round.
    engine::Ref<StepDrivenAnimatorController> animatorCtrl;
    std::vector<engine::Ref<StepDrivenParticleSystemController>> particleCtrls;

    // Null is ignored. Duplicates are not filtered; a controller added twice just gets the same
    // speed twice.
    void AddParticleCtrl(StepDrivenParticleSystemController* ctrl);
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        using C = EffectSyncAnimatorSpeed;
        d.template Base<engine::Component>();
        d.Property(
            "animatorCtrl", [](const C& c) { return c.animatorCtrl.get(); },
            [](C& c, StepDrivenAnimatorController* a) { c.animatorCtrl = a; });
        d.Method("AddParticleCtrl", &C::AddParticleCtrl);
    }
};

class TrailRenderControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TrailRenderControl";
    std::string_view TypeName() const override { return kTypeName; }

    // Looked up once per object: its own and its active children's trails.
    std::map<int, std::vector<engine::Ref<engine::TrailRenderer>>> gameObjectTrailRenders;

    // Does nothing for null. The map is keyed by instance ID, and trails destroyed since the
    // lookup are skipped.
    void ClearTrailRenderPoint(engine::GameObject* gameObject);

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("ClearTrailRenderPoint", &TrailRenderControl::ClearTrailRenderPoint);
    }
};

// Paints the listed particle systems and mesh renderers in one colour and can bring back what they
// had. With an original of red, setting blue, then green, then resetting gives red, because the
// record is made before the first change and not updated by later ones.
class ParticleColorModify : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParticleColorModify";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<engine::Ref<engine::ParticleSystem>> particles;
    std::vector<engine::Ref<engine::MeshRenderer>> meshRenders;
    bool isInit = false;

    // Awake records the objects listed so far; both colour methods call Init again, which picks up
    // entries added since.
    void Awake() override { Init(); }
    // Records the colours to come back to, once.
    void Init();
    void SetParticleColor(engine::Color c);
    void ResetColor();

    template <class D>
    static void Describe(D& d) {
        using C = ParticleColorModify;
        d.template Base<engine::Component>();
        d.Stored("particles", &C::particles);
        d.Stored("meshRenders", &C::meshRenders);
        d.Method("Init", &C::Init);
        d.Method("SetParticleColor", &C::SetParticleColor);
        d.Method("ResetColor", &C::ResetColor);
    }

  private:
    // Pairs tie each colour to its object rather than to a list position, so reordering or
    // shrinking the lists above does not mix colours up.
    std::vector<std::pair<engine::Ref<engine::ParticleSystem>, engine::Color>> originColor;
    std::vector<std::pair<engine::Ref<engine::MeshRenderer>, engine::Color>> originMeshColor;
};

// The planar shadow of a boss model: light direction and plane on its skinned materials.
class Boss : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Boss";
    std::string_view TypeName() const override { return kTypeName; }

    // Gathered in Awake; a skinned renderer added under the object later does not receive the
    // shadow values.
    std::vector<engine::Ref<engine::Material>> mMatList;
    engine::Ref<engine::Transform> mTransform;
    // Sent to the shader as it is, without normalising; the default points along negative y.
    engine::Vector4 projdir{0, -1, 0, 0};
    engine::Vector4 shadowPlane{0, 8, 0, 1};

    void Awake() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("projdir", &Boss::projdir);
        d.Stored("shadowPlane", &Boss::shadowPlane);
    }
};

struct CustomCurveItem {
    std::string tip;
    engine::AnimationCurve curve;

    template <class D>
    static void Describe(D& d) {
        d.Field("tip", &CustomCurveItem::tip);
        d.Stored("curve", &CustomCurveItem::curve);
    }
};

// Lookup is by position only; tip takes no part in it.
class CustomCurveCfg : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CustomCurveCfg";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<CustomCurveItem> curves;

    int count() const { return static_cast<int>(curves.size()); }
    // Null outside the list.
    const engine::AnimationCurve* GetCurve(int index) const;

    template <class D>
    static void Describe(D& d) {
        using C = CustomCurveCfg;
        d.template Base<engine::Component>();
        d.Stored("curves", &C::curves);
        d.Property("count", &C::count);
        // A copy for the scripts, empty when the index is outside 0 to count - 1.
        d.Method("GetCurve", [](const C& c, int i) -> std::optional<engine::AnimationCurve> {
            const engine::AnimationCurve* k = c.GetCurve(i);
            return k ? std::optional<engine::AnimationCurve>(*k) : std::nullopt;
        });
    }
};

struct FadeParam {
    std::string desc;
    float time = 0;
    engine::AnimationCurve curve;

    template <class D>
    static void Describe(D& d) {
        d.Field("desc", &FadeParam::desc);
        d.Field("time", &FadeParam::time);
        d.Stored("curve", &FadeParam::curve);
    }
};

// Fade settings kept as a data asset of class "FadeParamConfig".
class FadeParamConfig {
  public:
    // Order matters: entries are addressed by index, so inserting one in the middle shifts those
    // after it.
    std::vector<FadeParam> list;

    float GetTime(int index) const;
    // The pointer is good only while the list is unchanged; copy the curve to keep it longer.
    const engine::AnimationCurve* GetCurve(int index) const;
    // The settings of a data asset of this class; nothing (and an error line) otherwise.
    static std::optional<FadeParamConfig> FromAsset(const engine::DataAsset* asset);

    template <class D>
    static void Describe(D& d) {
        d.Stored("list", &FadeParamConfig::list);
    }
    static void Bind(lua::Module& m);
};

}  // namespace corva
