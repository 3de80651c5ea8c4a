#pragma once
// Small pieces that live on templates and in data assets rather than in the loader:
// - AsyncLoader: loads the template named by its path when its object is created and keeps
//   the instance under itself; AsyncLoaderGroup is a marker with no members.
// - PrefabLightmapData: the baked lighting and fog of a template, applied to the scene in its
//   first frame.
// - SpriteData, SpritesConfig, SpritesManager: sprite paths listed under integer keys of the
//   scheme group * 10000 + index.
// Scenes, templates and data assets carry them; nothing creates them in code. Main thread.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace lua {
class Module;
}

namespace corva {

class AsyncLoader : public engine::Component {
  public:
    AsyncLoader() = default;
    AsyncLoader(const AsyncLoader& other) : engine::Component(), path(other.path) {}
    static constexpr std::string_view kTypeName = "AsyncLoader";
    std::string_view TypeName() const override { return kTypeName; }

    std::string path;
    engine::Ref<engine::GameObject> go;
    bool isDestroy = false;

    void LoadResAsync();
    void LoadResSync();
    void LoadRes();
    void DestroyRes();
    void OnLoad();

    void Awake() override { LoadResAsync(); }
    void OnDestroy() override;

    // Not visible to the scripts: only its stored path.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("path", &AsyncLoader::path);
    }
};

class AsyncLoaderGroup : public engine::Component {
  public:
    AsyncLoaderGroup() = default;
    AsyncLoaderGroup(const AsyncLoaderGroup&) : engine::Component() {}
    static constexpr std::string_view kTypeName = "AsyncLoaderGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
};

// Stored records; a template names its own renderers and lights as {"$node": path}.
struct RendererInfo {
    engine::Ref<engine::Renderer> renderer;
    int lightmapIndex = 0;
    engine::Vector4 lightmapOffsetScale;

    template <class D>
    static void Describe(D& d) {
        d.Field("renderer", &RendererInfo::renderer);
        d.Field("lightmapIndex", &RendererInfo::lightmapIndex);
        d.Field("lightmapOffsetScale", &RendererInfo::lightmapOffsetScale);
    }
};

struct LightInfo {
    engine::Ref<engine::Light> light;
    int lightmapBaketype = 0;
    int mixedLightingMode = 0;

    template <class D>
    static void Describe(D& d) {
        d.Field("light", &LightInfo::light);
        d.Field("lightmapBaketype", &LightInfo::lightmapBaketype);
        d.Field("mixedLightingMode", &LightInfo::mixedLightingMode);
    }
};

struct FogInfo {
    engine::Color fogColor;
    engine::FogMode fogModel = engine::FogMode::Linear;
    float start = 0.0f;
    float end = 0.0f;

    template <class D>
    static void Describe(D& d) {
        d.Field("fogColor", &FogInfo::fogColor);
        d.Field("fogModel", &FogInfo::fogModel);
        d.Field("start", &FogInfo::start);
        d.Field("end", &FogInfo::end);
    }
};

struct EnvironmentLight {
    engine::Color ambientColor;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("EnvironmentLight");
        d.template Ctor<>();
        d.Field("ambientColor", &EnvironmentLight::ambientColor);
    }
};

class PrefabLightmapData : public engine::Component {
  public:
    PrefabLightmapData() = default;
    PrefabLightmapData(const PrefabLightmapData& other);
    static constexpr std::string_view kTypeName = "PrefabLightmapData";
    std::string_view TypeName() const override { return kTypeName; }

    bool ShadowCastOff = false;
    std::vector<RendererInfo> m_RendererInfo;
    std::vector<engine::Ref<engine::Texture2D>> m_Lightmaps;
    std::vector<engine::Ref<engine::Texture2D>> m_LightmapsDir;
    std::vector<engine::Ref<engine::Texture2D>> m_ShadowMasks;
    std::vector<LightInfo> m_LightInfo;
    bool fogOpen = false;
    FogInfo m_fogInfo;
    bool openEnvir = false;
    EnvironmentLight m_envirInfo;

    void InitLightData();
    void InitFogInfo();
    void ApplyRendererInfo(const std::vector<RendererInfo>& infos,
                           const std::vector<int>* lightmapOffsetIndex,
                           const std::vector<LightInfo>& lightsInfo);
    void RemoveFog();

    void Start() override;

    // The scripts see the switches and the environment light; the rest is stored only.
    template <class D>
    static void Describe(D& d) {
        using P = PrefabLightmapData;
        d.template Base<engine::Component>();
        d.Field("ShadowCastOff", &P::ShadowCastOff);
        d.Stored("m_RendererInfo", &P::m_RendererInfo);
        d.Stored("m_Lightmaps", &P::m_Lightmaps);
        d.Stored("m_LightmapsDir", &P::m_LightmapsDir);
        d.Stored("m_ShadowMasks", &P::m_ShadowMasks);
        d.Stored("m_LightInfo", &P::m_LightInfo);
        d.Field("fogOpen", &P::fogOpen);
        d.Stored("m_fogInfo", &P::m_fogInfo);
        d.Field("openEnvir", &P::openEnvir);
        d.Field("m_envirInfo", &P::m_envirInfo);
        d.Method("InitLightData", &P::InitLightData);
        d.Method("InitFogInfo", &P::InitFogInfo);
    }
    static void Bind(lua::Module& m);
};

struct SpriteData {
    int key = 0;
    std::string path;
};

class SpritesConfig {
  public:
    int ratio = 10000;  // stored only
    std::vector<SpriteData> sprites;

    // Null (or "") for a key that is not listed; of a repeated key the first entry counts.
    const SpriteData* GetSpriteData(int key);
    std::string GetSpritePath(int key);
    int KeyToIndex(int key);
    // From a data asset's JSON: {"ratio": n, "sprites": [{"key": k, "path": p}]}.
    static SpritesConfig FromJson(const nlohmann::json& data);

  private:
    std::optional<std::unordered_map<int, int>> mapKeyToIndex;
};

struct SpritesManager {
    static constexpr int ratio = 10000;
    static int GetKeyValue(int group, int index) { return group * ratio + index; }
    static void GetGroupAndIndex(int key, int& group, int& index) {
        group = key / ratio;
        index = key % ratio;
    }
};

}  // namespace corva
