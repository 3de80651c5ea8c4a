#pragma once
// Scene-wide baked lighting and fog as data: the lightmap set with its mode, the fog
// settings, the ambient colour, and lights with their baking output. Nothing is lit here;
// game code replaces and reads these values. Main thread only.

#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"

namespace engine {

struct LightmapData {
    Ref<Texture2D> lightmapColor;
    Ref<Texture2D> lightmapDir;
    Ref<Texture2D> shadowMask;
};

enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

struct LightmapSettings {
    static inline std::vector<LightmapData> lightmaps;
    static inline LightmapsMode lightmapsMode = LightmapsMode::NonDirectional;
    static void Reset();
};

// The engine's light kinds and shadow codes.
enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light;

// The engine's fog mode codes.
enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;
    static inline float fogDensity = 0.01f;
    static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    // The engine's ambient mode codes: 0 skybox, 1 trilight, 3 flat, 4 custom.
    static inline int ambientMode = 0;
    static inline Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    static inline Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    static inline Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    // The light that stands for the sun (the procedural sky's and the lighting's).
    static inline Ref<Light> sun;
    static void Reset();
};

// How a light was baked; bake type and mixed mode are the engine's codes, passed through.
struct LightBakingOutput {
    int probeOcclusionLightIndex = -1;
    int occlusionMaskChannel = -1;
    int lightmapBakeType = 4;  // realtime
    int mixedLightingMode = 0;
    bool isBaked = false;
};

class Light : public Component {
  public:
    Light() = default;
    Light(const Light& other)
        : Component(),
          bakingOutput(other.bakingOutput),
          type(other.type),
          color(other.color),
          intensity(other.intensity),
          range(other.range),
          spotAngle(other.spotAngle),
          innerSpotAngle(other.innerSpotAngle),
          shadows(other.shadows) {}
    static constexpr std::string_view kTypeName = "Light";
    std::string_view TypeName() const override { return kTypeName; }

    LightBakingOutput bakingOutput;
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;  // outer, degrees
    float innerSpotAngle = 21.8f;
    LightShadows shadows = LightShadows::None;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("color", &Light::color);
        d.Field("intensity", &Light::intensity);
        // "type" names the component in a template, so the kind is stored apart.
        d.ScriptField("type", &Light::type);
        d.Stored("lightType", &Light::type);
        d.Field("range", &Light::range);
        d.Field("spotAngle", &Light::spotAngle);
        d.Field("innerSpotAngle", &Light::innerSpotAngle);
        d.Field("shadows", &Light::shadows);
        d.Stored(
            "lightmapBakeType", [](const Light& l) { return l.bakingOutput.lightmapBakeType; },
            [](Light& l, int v) { l.bakingOutput.lightmapBakeType = v; });
        d.Stored(
            "mixedLightingMode", [](const Light& l) { return l.bakingOutput.mixedLightingMode; },
            [](Light& l, int v) { l.bakingOutput.mixedLightingMode = v; });
    }
};

}  // namespace engine
