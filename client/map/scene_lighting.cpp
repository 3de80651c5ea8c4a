/*
 * Swaps fog and sun for the time a component is enabled, and pushes light colours to the scene and
 * the shaders. Each swapping component saves the value it replaces and joins a static stack for
 * its type; on disable the saved value goes back to the scene or to the next component up. Sun
 * lights gather in one static list, which ChangeLighting writes to as a whole.
 */
#include "client/map/scene_lighting.h"

#include <algorithm>

#include "client/core/collection_pool.h"
#include "engine/core/application.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

namespace corva {

FogSettings FogSettings::Current() {
    using R = engine::RenderSettings;
    // The values are matched by position, so their order must follow the fields of FogSettings.
    return {R::fog, R::fogColor, R::fogMode, R::fogDensity, R::fogStartDistance, R::fogEndDistance};
}

void FogSettings::Apply() const {
    using R = engine::RenderSettings;
    R::fog = fog;
    R::fogColor = fogColor;
    R::fogMode = fogMode;
    R::fogDensity = fogDensity;
    R::fogStartDistance = fogStartDistance;
    R::fogEndDistance = fogEndDistance;
}

namespace {

// Takes `self` off its stack. True when it was on top (or not listed): it gives its saved value
// back to the scene. Otherwise `handOver` gives the saved value to the next one up, which saved
// this one's value when it was enabled.
template <class T, class HandOver>
bool LeaveStack(std::vector<engine::Ref<T>>& stack, T* self, HandOver handOver) {
    // Empty references go first, so that the entry after self is a live one that can take the
    // saved value.
    std::erase_if(stack, [](const engine::Ref<T>& e) { return !e; });
    const auto it = std::find_if(stack.begin(), stack.end(),
                                 [self](const engine::Ref<T>& e) { return e.get() == self; });
    if (it == stack.end()) return true;
    const bool top = it + 1 == stack.end();
    // The hand-over has to come before the erase, which would shift the next entry into this
    // place.
    if (!top) handOver(**(it + 1));
    stack.erase(it);
    return top;
}

void JoinStack(auto& stack, auto* self) {
    // Removing self first keeps it listed once and puts it on top when it is enabled again.
    std::erase_if(stack, [self](const auto& e) { return !e || e.get() == self; });
    stack.emplace_back(self);
}

}  // namespace

void GFXEnvSwitcher::OnEnable() {
    if (!hasFog) return;
    if (!_oldFog) _oldFog = std::make_unique<FogSettings>();
    *_oldFog = FogSettings::Current();
    // Applied only after the save above; the other way round the switcher would save its own fog.
    Fog.Apply();
    JoinStack(_stack, this);
}

void GFXEnvSwitcher::OnDisable() {
    if (!hasFog || !_oldFog) return;
    const FogSettings saved = *_oldFog;
    // Say A saves scene fog S, then B saves A's fog. If A goes first, B's saved fog becomes S and
    // the scene keeps B's; when B goes, S returns.
    if (LeaveStack(_stack, this, [&](GFXEnvSwitcher& next) {
            if (next._oldFog) *next._oldFog = saved;
        }))
        saved.Apply();
}

void LightChanger::Awake() {
    _light = gameObject()->GetComponent<engine::Light>();
}

void LightChanger::SetLightDetailInfo(engine::Light* light) {
    if (!_light || !light) return;
    _light->range = light->range;
    _light->innerSpotAngle = light->innerSpotAngle;
    _light->color = light->color;
    _light->intensity = light->intensity;
}

void DayAndNightEffect::Add(engine::Light* light) {
    if (!light) return;
    // A light is listed once however often it is added, so Awake and LightingTod may both add the
    // same sun.
    if (std::none_of(_Lights.begin(), _Lights.end(),
                     [light](const auto& l) { return l.get() == light; }))
        _Lights.emplace_back(light);
}

void DayAndNightEffect::Remove(engine::Light* light) {
    const auto it = std::find_if(_Lights.begin(), _Lights.end(),
                                 [light](const auto& l) { return l.get() == light; });
    if (it != _Lights.end()) _Lights.erase(it);
}

void DayAndNightEffect::ChangeLighting(engine::Color ambient, engine::Color sun,
                                       float sunIntensity) {
    engine::RenderSettings::ambientLight = ambient;
    // Reaches the suns added by other instances and by LightingTod too, so the latest call sets
    // them all.
    for (const auto& l : _Lights)
        if (l) {
            l->intensity = sunIntensity;
            l->color = sun;
        }
}

void DayAndNightEffect::Awake() {
    if (!Sun) Sun = engine::RenderSettings::sun;
    // Must run before SetDefault, or this sun would miss the default colour and intensity.
    if (Sun) Add(Sun.get());
    SetDefault();
}

void DayAndNightEffect::Update() {
    // With the default setting, red, green and blue each add up to 0.5368 + 0.7137 x 1 x 0.75,
    // about 1.072. Without a sun the last colour is kept and still sent.
    if (Sun) _TodColor = engine::RenderSettings::ambientLight + Sun->color * Sun->intensity * 0.75f;
    engine::ShaderGlobals::SetColor("_TodColor", _TodColor);
    engine::ShaderGlobals::SetColor("_CustomAmbient", engine::RenderSettings::ambientLight);
}

void DayAndNightEffect::OnDestroy() {
    // Only its own sun: another scene's effect and LightingTod may have listed theirs, and a
    // scene change destroys the old effect after the new scene registered.
    if (Sun) Remove(Sun.get());
}

void LightingTod::Start() {
    if (Sun) DayAndNightEffect::Add(Sun.get());
    // The sun is registered even when not playing, but the renderers' shadows are only turned off
    // in play.
    if (!engine::Application::isPlaying) return;
    auto list = Core::ListPool<engine::MeshRenderer*>::Get();
    for (auto* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
        list->push_back(r);
    for (auto* r : *list) r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    // The list goes back to the pool here and must not be used afterwards.
    Core::ListPool<engine::MeshRenderer*>::Release(std::move(list));
}

void LightingTod::OnEnable() {
    // OnDisable tests SwitchSun as well, so it has to keep its value while the component is
    // enabled.
    if (!SwitchSun) return;
    OldSun = engine::RenderSettings::sun;
    engine::RenderSettings::sun = Sun;
    JoinStack(_stack, this);
}

void LightingTod::OnDisable() {
    if (!SwitchSun) return;
    if (LeaveStack(_stack, this, [this](LightingTod& next) { next.OldSun = OldSun; }))
        engine::RenderSettings::sun = OldSun;
}

void LightingTod::OnDestroy() {
    if (Sun) DayAndNightEffect::Remove(Sun.get());
}

}  // namespace corva
