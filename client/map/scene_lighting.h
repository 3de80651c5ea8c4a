#pragma once
// Scene lighting of the map and city: a fog swap while a switcher is enabled, light presets
// applied through a state changer, and the time-of-day pair (DayAndNightEffect, LightingTod)
// that sets the ambient light and the sun lights, and every frame the global shader colours
// "_TodColor" (ambient + sun colour x intensity x 0.75) and "_CustomAmbient". Main thread
// only.

#include <memory>
#include <string_view>
#include <vector>

#include "client/ui/ui_changers.h"
#include "engine/math/color.h"
#include "engine/render/lighting.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace lua {
class Module;
}

namespace corva {

struct FogSettings {
    bool fog = false;
    engine::Color fogColor;
    engine::FogMode fogMode = engine::FogMode::ExponentialSquared;
    float fogDensity = 0;
    float fogStartDistance = 0;
    float fogEndDistance = 0;

    // The render settings' fog now, and the other way round.
    static FogSettings Current();
    void Apply() const;

    template <class D>
    static void Describe(D& d) {
        d.Field("fog", &FogSettings::fog);
        d.Field("fogColor", &FogSettings::fogColor);
        d.Field("fogMode", &FogSettings::fogMode);
        d.Field("fogDensity", &FogSettings::fogDensity);
        d.Field("fogStartDistance", &FogSettings::fogStartDistance);
        d.Field("fogEndDistance", &FogSettings::fogEndDistance);
    }
};

// Puts its fog on the scene while enabled and gives back what was there. Switchers on at once
// form a stack: one switched off while a later one is still on hands what it saved to that one
// and leaves the scene's fog alone.
class GFXEnvSwitcher : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GFXEnvSwitcher";
    std::string_view TypeName() const override { return kTypeName; }
    GFXEnvSwitcher() = default;
    GFXEnvSwitcher(const GFXEnvSwitcher& o) : Component(), hasFog(o.hasFog), Fog(o.Fog) {}

    bool hasFog = false;  // an authored fog; without one the switcher never touches the fog
    FogSettings Fog;
    std::unique_ptr<FogSettings> _oldFog;

    void OnEnable() override;
    void OnDisable() override;

    // The switchers whose fog is on the scene or saved by a later one, in enable order.
    static inline std::vector<engine::Ref<GFXEnvSwitcher>> _stack;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored(
            "Fog", [](const GFXEnvSwitcher& s) { return s.Fog; },
            [](GFXEnvSwitcher& s, const FogSettings& f) {
                s.Fog = f;
                s.hasFog = true;
            });
    }
};

// A state changer whose values are preset lights: the chosen preset's range, inner spot
// angle, colour and intensity go to the changer's own light.
class LightChanger : public ui::UIChanger<engine::Ref<engine::Light>> {
  public:
    static constexpr std::string_view kTypeName = "LightChanger";
    std::string_view TypeName() const override { return kTypeName; }
    LightChanger() = default;
    LightChanger(const LightChanger& o) : UIChanger() { values = o.values; }

    engine::Ref<engine::Light> _light;

    void Awake() override;
    void SetIndexValue() override { SetLightDetailInfo(current().get()); }
    void SetLightDetailInfo(engine::Light* light);

    template <class D>
    static void Describe(D& d) {
        d.template Base<ui::UIChangerBase>();
        d.Field("values", &LightChanger::values);
    }
};

class DayAndNightEffect : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DayAndNightEffect";
    std::string_view TypeName() const override { return kTypeName; }
    DayAndNightEffect() = default;
    DayAndNightEffect(const DayAndNightEffect& o) : Component(), Sun(o.Sun), Default(o.Default) {}

    struct TodSetting {
        engine::Color ambient{0.5367647f, 0.5367647f, 0.5367647f, 1};
        engine::Color sun{0.7137f, 0.7137f, 0.7137f, 1};
        float Sun_Intensity = 1;
        template <class D>
        static void Describe(D& d) {
            d.Field("ambient", &TodSetting::ambient);
            d.Field("sun", &TodSetting::sun);
            d.Field("Sun_Intensity", &TodSetting::Sun_Intensity);
        }
    };

    // The sun lights every instance drives.
    static inline std::vector<engine::Ref<engine::Light>> _Lights;
    static void Add(engine::Light* light);
    static void Remove(engine::Light* light);

    engine::Ref<engine::Light> Sun;
    engine::Color _TodColor = engine::Color::white();
    TodSetting Default;

    void ChangeLighting(engine::Color ambient, engine::Color sun, float sunIntensity);
    void SetDefault() { ChangeLighting(Default.ambient, Default.sun, Default.Sun_Intensity); }

    void Awake() override;
    void OnEnable() override { SetDefault(); }
    void OnDisable() override { SetDefault(); }
    void Update() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using E = DayAndNightEffect;
        d.template Base<engine::Component>();
        d.Field("Sun", &E::Sun);
        d.Stored("Default", &E::Default);
        d.ScriptProperty("_TodColor", [](const E& e) { return e._TodColor; });
        d.Method("ChangeLighting", &E::ChangeLighting);
        d.Method("SetDefault", &E::SetDefault);
        d.Static("Add", &E::Add);
        d.Static("Remove", &E::Remove);
    }
};

// Switches the scene's sun to its own while enabled; like the fog switchers, those on at once
// form a stack, so switching one off out of order never puts a stale sun back.
class LightingTod : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LightingTod";
    std::string_view TypeName() const override { return kTypeName; }
    LightingTod() = default;
    LightingTod(const LightingTod& o) : Component(), Sun(o.Sun), SwitchSun(o.SwitchSun) {}

    engine::Ref<engine::Light> Sun;
    bool SwitchSun = true;
    engine::Ref<engine::Light> OldSun;

    // The ones that switched the sun and have not given it back, in enable order.
    static inline std::vector<engine::Ref<LightingTod>> _stack;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("Sun", &LightingTod::Sun);
        d.Stored("SwitchSun", &LightingTod::SwitchSun);
    }
};

}  // namespace corva
