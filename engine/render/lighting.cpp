/*
 * Puts the process-wide lightmap and render settings back to their starting values. The literals
 * repeat the header's initialisers, so the two must change together; each Reset leaves the other
 * group alone.
 */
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
    ambientMode = 0;
    ambientSkyColor = {0.212f, 0.227f, 0.259f, 1.0f};
    ambientEquatorColor = {0.114f, 0.125f, 0.133f, 1.0f};
    ambientGroundColor = {0.047f, 0.043f, 0.035f, 1.0f};
    sun.Reset();
}

}  // namespace engine
