#include "engine/render/lighting.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template_fields.h"
#include "engine/scene/registry.h"

namespace engine {

void LightmapSettings::Reset() {
    lightmaps.clear();
    lightmapsMode = LightmapsMode::NonDirectional;
}

void RenderSettings::Reset() {
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    fogDensity = 0.01f;
    ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
}

void Light::RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<Light>("Light");
    TemplateFields::Register<Light>(
        "Light", [](Light& l, const nlohmann::json& f, TemplateContext&) {
            l.intensity = f.value("intensity", 1.0f);
            l.bakingOutput.lightmapBakeType = f.value("lightmapBakeType", 4);
            l.bakingOutput.mixedLightingMode = f.value("mixedLightingMode", 0);
        });
}

namespace {
const bool kRegistered = (Light::RegisterTypes(), true);
}  // namespace

}  // namespace engine
