#include "engine/render/lighting.h"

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
    sun.Reset();
}

}  // namespace engine
