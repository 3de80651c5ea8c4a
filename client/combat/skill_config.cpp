/*
 * Turns data assets into typed display configurations and schedules the sounds of an effect. Both
 * readers share one template, which checks the class name before parsing and reports a failure
 * with an error line and an empty optional.
 */
#include "client/combat/skill_config.h"

#include "client/scripting/game_helper.h"
#include "engine/assets/component_types.h"
#include "engine/assets/data_asset.h"
#include "engine/core/log.h"

namespace corva {

namespace {
template <class C>
std::optional<C> Read(const engine::DataAsset& asset, std::string_view className) {
    if (asset.className() != className) {
        engine::Log::Error("SkillManager: " + asset.name() + " is a " + asset.className() +
                           ", not a " + std::string(className));
        return std::nullopt;
    }
    // Filled locally, so when a field throws halfway the partly read record is dropped with it.
    C c;
    engine::TemplateContext ctx(nullptr);
    try {
        engine::ReadTemplateRecord(asset.data(), ctx, c);
    } catch (const std::exception& e) {
        engine::Log::Error("SkillManager: " + asset.name() + ": " + e.what());
        return std::nullopt;
    }
    return c;
}
}  // namespace

std::optional<SkillDisplayConfig> ReadSkillConfig(const engine::DataAsset& asset) {
    return Read<SkillDisplayConfig>(asset, "SkillDisplayConfig");
}

std::optional<EffectDisplayConfig> ReadEffectConfig(const engine::DataAsset& asset) {
    return Read<EffectDisplayConfig>(asset, "EffectDisplayConfig");
}

void Effect::PlayAudios(engine::Vector3 pos) const {
    for (const Audio& a : audios) {
        if (a.audioPath.empty()) continue;
        // The closure takes its own copy of the path, because the effect may be gone before
        // delayTime has passed.
        std::string path = a.audioPath;
        GameHelper::DelayedCall(
            a.delayTime, [path, pos] { AudioManager::GetInstance()->PlayAudio3D(path, pos); });
    }
}

}  // namespace corva
