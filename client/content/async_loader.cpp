/*
 * Fills in content that scenes and data assets only describe, in three independent pieces. The
 * loader component starts its load in Awake, and the callback attaches the instance through
 * OnLoad; OnDestroy raises a flag that makes late results be thrown away. The lighting component
 * writes its stored data into the engine's global lightmap and fog settings in Start, so the last
 * one to run wins. The sprite table resolves keys through an index built on the first lookup.
 */
#include "client/content/async_loader.h"

#include "client/content/resource_helper.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"
#include "lua/describe.h"

namespace corva {

using engine::GameObject;
using engine::Ref;

// ---------------------------------------------------------------- AsyncLoader

void AsyncLoader::LoadResAsync() {
    if (path.empty()) return;
    // The old instance goes before the new one arrives, so go is null during the load and stays
    // null if it fails.
    DestroyRes();
    // The component may be destroyed while the load runs. The Ref then tests false in the
    // callback, where a captured this would dangle.
    Ref<AsyncLoader> self(this);
    ResourceHelper::Instance()->LoadGameObjectAsync(path, true, [self](GameObject* instance) {
        if (!instance) return;
        if (!self || self->isDestroy) {
            // Nobody else holds this instance, so it would stay in the scene if it were not
            // destroyed here.
            engine::Destroy(instance);
            return;
        }
        // Two loads can overlap. If A and B are both under way and A finishes first, B's callback
        // removes A's instance here; the last to finish is kept.
        self->DestroyRes();
        self->go = Ref<GameObject>(instance);
        self->OnLoad();
    });
}

void AsyncLoader::LoadResSync() {
    if (path.empty()) return;
    DestroyRes();
    go = Ref<GameObject>(ResourceHelper::Instance()->LoadGameObject(path, nullptr));
    OnLoad();
}

void AsyncLoader::LoadRes() {
    if (engine::Application::isPlaying)
        LoadResAsync();
    else
        LoadResSync();
}

void AsyncLoader::OnLoad() {
    if (!go) return;
    engine::Transform* t = go->transform();
    // Parent first: the values below are local and must be measured against the new parent.
    t->SetParent(transform(), true);
    t->SetLocalPosition(engine::Vector3::zero());
    t->SetLocalScale(engine::Vector3::one());
    t->SetLocalEulerAngles(engine::Vector3::zero());
}

void AsyncLoader::DestroyRes() {
    if (go) {
        if (engine::Application::isPlaying)
            engine::Destroy(go.get());
        else
            engine::DestroyImmediate(go.get());
    }
    // Clearing the reference makes a second call do nothing.
    go.Reset();
}

void AsyncLoader::OnDestroy() {
    // Set before the cleanup so that a load still under way sees it and drops its result.
    isDestroy = true;
    DestroyRes();
}

// ---------------------------------------------------------------- PrefabLightmapData

PrefabLightmapData::PrefabLightmapData(const PrefabLightmapData& o)
    : engine::Component(),
      ShadowCastOff(o.ShadowCastOff),
      m_RendererInfo(o.m_RendererInfo),
      m_Lightmaps(o.m_Lightmaps),
      m_LightmapsDir(o.m_LightmapsDir),
      m_ShadowMasks(o.m_ShadowMasks),
      m_LightInfo(o.m_LightInfo),
      fogOpen(o.fogOpen),
      m_fogInfo(o.m_fogInfo),
      openEnvir(o.openEnvir),
      m_envirInfo(o.m_envirInfo) {}

void PrefabLightmapData::Start() {
    InitLightData();
    InitFogInfo();
}

void PrefabLightmapData::InitLightData() {
    // Without renderer records nothing is applied, not even the lightmaps or the light data.
    if (m_RendererInfo.empty()) return;
    std::vector<engine::LightmapData> set;
    std::vector<int> index;
    // Directional mode needs a direction map for each lightmap: 3 lightmaps with 2 direction maps,
    // or with 3 of which one is null, give NonDirectional.
    bool directional = m_LightmapsDir.size() == m_Lightmaps.size();
    for (size_t i = 0; i < m_Lightmaps.size(); ++i) {
        engine::LightmapData d;
        d.lightmapColor = m_Lightmaps[i];
        if (i < m_LightmapsDir.size()) d.lightmapDir = m_LightmapsDir[i];
        if (!d.lightmapDir) directional = false;
        // Fewer shadow masks than lightmaps: that lightmap simply has none.
        if (i < m_ShadowMasks.size()) d.shadowMask = m_ShadowMasks[i];
        set.push_back(d);
        // The new set replaces the scene's list instead of extending it, so each lightmap keeps
        // its own position and index[i] equals i.
        index.push_back(static_cast<int>(i));
    }
    for (const auto& d : m_LightmapsDir)
        if (!d) directional = false;
    engine::LightmapSettings::lightmapsMode = directional
                                                  ? engine::LightmapsMode::CombinedDirectional
                                                  : engine::LightmapsMode::NonDirectional;
    engine::LightmapSettings::lightmaps = std::move(set);
    ApplyRendererInfo(m_RendererInfo, &index, m_LightInfo);
}

// lightmapOffsetIndex may be null; each renderer then gets lightmap index 0.
void PrefabLightmapData::ApplyRendererInfo(const std::vector<RendererInfo>& infos,
                                           const std::vector<int>* lightmapOffsetIndex,
                                           const std::vector<LightInfo>& lightsInfo) {
    for (size_t i = 0; i < infos.size(); ++i) {
        const RendererInfo& info = infos[i];
        engine::Renderer* r = info.renderer.get();
        if (!r) {
            if (engine::Application::isEditor())
                engine::Log::Info("<color=#ff0000>PrefabLightmapData引用的Renderer为null i=" +
                                  std::to_string(i) + "</color>");
            continue;
        }
        const int li = info.lightmapIndex;
        // With 2 lightmaps, a stored index of 1 maps to 1, while -1 or 2 is out of range and falls
        // back to 0.
        const bool inRange =
            lightmapOffsetIndex && li >= 0 && li < static_cast<int>(lightmapOffsetIndex->size());
        r->SetLightmapIndex(inRange ? (*lightmapOffsetIndex)[static_cast<size_t>(li)] : 0);
        r->SetLightmapScaleOffset(info.lightmapOffsetScale);
        // Shadow casting is only ever switched off here; with the flag unset the renderer keeps
        // its own mode.
        if (engine::Application::isPlaying && ShadowCastOff)
            r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    }
    for (const LightInfo& l : lightsInfo) {
        if (!l.light) continue;  // the data requires a light; a missing one is skipped
        engine::LightBakingOutput out;
        out.probeOcclusionLightIndex = 0;
        out.occlusionMaskChannel = 0;
        out.lightmapBakeType = l.lightmapBaketype;
        out.mixedLightingMode = l.mixedLightingMode;
        out.isBaked = true;
        l.light->bakingOutput = out;
    }
}

void PrefabLightmapData::InitFogInfo() {
    engine::RenderSettings::fog = fogOpen;
    engine::RenderSettings::fogMode = m_fogInfo.fogModel;
    engine::RenderSettings::fogColor = m_fogInfo.fogColor;
    engine::RenderSettings::fogStartDistance = m_fogInfo.start;
    engine::RenderSettings::fogEndDistance = m_fogInfo.end;
}

void PrefabLightmapData::RemoveFog() {
    // Only the switch changes. Colour, mode and distances stay, so setting fog to true again
    // brings back the same fog.
    engine::RenderSettings::fog = false;
}

void PrefabLightmapData::Bind(lua::Module& m) {
    // EnvironmentLight has a Color field, so Color is bound ahead of it.
    lua::Class<engine::Color>(m, "Color").Ctor<float, float, float, float>();
    lua::BindType<EnvironmentLight>(m);
    lua::BindType<PrefabLightmapData>(m);
}

// ---------------------------------------------------------------- sprite configs

int SpritesConfig::KeyToIndex(int key) {
    // Built once: entries added to sprites after the first lookup are not found. emplace does not
    // overwrite, so keys 10001, 10002, 10001 map 10001 to position 0.
    if (!mapKeyToIndex) {
        mapKeyToIndex.emplace();
        for (size_t i = 0; i < sprites.size(); ++i)
            mapKeyToIndex->emplace(sprites[i].key, static_cast<int>(i));
    }
    auto it = mapKeyToIndex->find(key);
    return it == mapKeyToIndex->end() ? -1 : it->second;
}

const SpriteData* SpritesConfig::GetSpriteData(int key) {
    const int i = KeyToIndex(key);
    // The pointer leads into the vector, so it is lost when sprites grows or is replaced.
    return i < 0 ? nullptr : &sprites[static_cast<size_t>(i)];
}

std::string SpritesConfig::GetSpritePath(int key) {
    const SpriteData* d = GetSpriteData(key);
    return d ? d->path : std::string();
}

// Missing members take defaults: key 0, an empty path. A value of the wrong type makes value()
// throw, as does data that is not an object.
SpritesConfig SpritesConfig::FromJson(const nlohmann::json& data) {
    SpritesConfig c;
    c.ratio = data.value("ratio", 10000);
    if (auto it = data.find("sprites"); it != data.end() && it->is_array())
        for (const auto& s : *it)
            c.sprites.push_back({s.value("key", 0), s.value("path", std::string())});
    return c;
}

}  // namespace corva
