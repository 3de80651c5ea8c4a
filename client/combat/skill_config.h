#pragma once
// The authored display configurations of skills and standalone effects, read from data
// assets by resource path ("Assets/Art/SkillConfig/{id}.Asset", "Assets/Art/EffectConfig/
// {id}.Asset") and never written by the client. Field names are the stored names.

#include <optional>
#include <string>
#include <vector>

#include "client/audio/audio_manager.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector.h"

namespace engine {
class DataAsset;
}

namespace corva {

struct Effect {
    float delayTime = 0;
    bool isBindPos = true;     // becomes a child of the transform it plays on
    bool isPosTarget = false;  // in a cast entry: plays on the target, not the caster
    bool isLookTarget = false;
    engine::Vector3 position;  // offset in the rotation of the transform it plays on
    std::string effectPath;    // empty: no effect
    float scale = 0;           // uniform local scale when above 0
    float duration = 0;        // seconds; -1 keeps it until its timeline stops
    std::vector<Audio> audios;

    // Schedules the effect's sounds at a world position.
    void PlayAudios(engine::Vector3 pos) const;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("Effect");
        d.Field("delayTime", &Effect::delayTime);
        d.Field("isBindPos", &Effect::isBindPos);
        d.Field("isPosTarget", &Effect::isPosTarget);
        d.Field("isLookTarget", &Effect::isLookTarget);
        d.Field("position", &Effect::position);
        d.Field("effectPath", &Effect::effectPath);
        d.Field("scale", &Effect::scale);
        d.Field("duration", &Effect::duration);
        d.Field("audios", &Effect::audios);
    }
};

struct Bullet {
    float delayTime = 0;
    engine::Vector3 position;      // from the caster, in the caster's rotation
    engine::AnimationCurve curve;  // height over the normalised flight time
    float speed = 0;               // world units per second
    std::string bulletPath;        // empty: no bullet
    Audio audio;                   // played from the caster's position

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("Bullet");
        d.Field("delayTime", &Bullet::delayTime);
        d.Field("position", &Bullet::position);
        d.Stored("curve", &Bullet::curve);
        d.Field("speed", &Bullet::speed);
        d.Field("bulletPath", &Bullet::bulletPath);
        d.Field("audio", &Bullet::audio);
    }
};

struct Cast {
    Effect effect;
    bool hasBullet = false;
    Bullet bullet;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("Cast");
        d.Field("effect", &Cast::effect);
        d.Field("hasBullet", &Cast::hasBullet);
        d.Field("bullet", &Cast::bullet);
    }
};

struct SkillDisplayConfig {
    int id = 0;
    bool isLoop = false;
    float nextTurnTime = 0;  // above 0: the show repeats every so many seconds
    float delayTime = 0;     // before every action of the first run
    std::string commanderAnim;
    std::string castingAnim;
    Effect castingEffect;
    engine::Vector2 castingInterval;  // random stagger between targets, min and max
    std::vector<Cast> castList;
    std::vector<Effect> hitEffect;  // per castList entry; may be shorter
    std::vector<float> hitAnimationTime;

    template <class D>
    static void Describe(D& d) {
        using C = SkillDisplayConfig;
        d.ScriptName("SkillDisplayConfig");
        d.Field("id", &C::id);
        d.Field("isLoop", &C::isLoop);
        d.Field("nextTurnTime", &C::nextTurnTime);
        d.Field("delayTime", &C::delayTime);
        d.Field("commanderAnim", &C::commanderAnim);
        d.Field("castingAnim", &C::castingAnim);
        d.Field("castingEffect", &C::castingEffect);
        d.Field("castingInterval", &C::castingInterval);
        d.Field("castList", &C::castList);
        d.Field("hitEffect", &C::hitEffect);
        d.Field("hitAnimationTime", &C::hitAnimationTime);
    }
};

struct EffectDisplayConfig {
    int id = 0;
    bool isLoop = false;
    float nextTurnTime = 0;
    engine::Vector2 castingInterval;
    int hangingPoint = 0;  // an attachment-point code only the scripts give meaning to
    std::vector<Effect> effectList;

    template <class D>
    static void Describe(D& d) {
        using C = EffectDisplayConfig;
        d.ScriptName("EffectDisplayConfig");
        d.Field("id", &C::id);
        d.Field("isLoop", &C::isLoop);
        d.Field("nextTurnTime", &C::nextTurnTime);
        d.Field("castingInterval", &C::castingInterval);
        d.Field("hangingPoint", &C::hangingPoint);
        d.Field("effectList", &C::effectList);
    }
};

// A configuration from a data asset of that class; nothing (and an error line naming the
// asset) when the asset is of another class or its fields are malformed.
std::optional<SkillDisplayConfig> ReadSkillConfig(const engine::DataAsset& asset);
std::optional<EffectDisplayConfig> ReadEffectConfig(const engine::DataAsset& asset);

}  // namespace corva
