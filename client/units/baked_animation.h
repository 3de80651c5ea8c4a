/*
 * Holds the state of one texture-animated model and of several small per-frame components, and
 * registers by name, through the Describe templates, the part of it open to outside use. For the
 * model, a list of TextureAnimInfo is searched by name and Refresh turns the match into shader
 * values. AnimationTrigger joins two sources, the frame update and the contact messages, through
 * one flag. Working fields such as the _old copies are not registered.
 */
#pragma once
// Models animated on the graphics card from clips baked into a texture: the controller
// writes the shader's per-renderer properties. Beside it the small animation components the
// art places on templates. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/math/color.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"

namespace corva {

// One clip's place in the baked texture, which Refresh passes on unchanged. Lookup goes by
// animName, and with duplicate names the first entry wins. animIndex is what tells Refresh that
// the clip has changed, so it has to differ between clips for a switch to restart playback.
struct TextureAnimInfo {
    std::string animName;
    int animIndex = 0;
    int startFrameIndex = 0;
    int animFrameLength = 0;
    float animTimeLength = 0;

    template <class D>
    static void Describe(D& d) {
        // The strings are the outward names and do not depend on the members, so renaming a member
        // must leave its string alone for existing users to keep working.
        d.ScriptName("TextureAnimInfo");
        d.template Ctor<>();
        d.Field("animName", &TextureAnimInfo::animName);
        d.Field("animIndex", &TextureAnimInfo::animIndex);
        d.Field("startFrameIndex", &TextureAnimInfo::startFrameIndex);
        d.Field("animFrameLength", &TextureAnimInfo::animFrameLength);
        d.Field("animTimeLength", &TextureAnimInfo::animTimeLength);
    }
};

// Plays a clip by giving the shader a start time rather than by advancing frames, so between
// changes Update only compares fields. It needs a MeshRenderer on the same object and an AnimInfos
// entry named AnimName; without either, Refresh writes no properties. Direct writes to AnimName,
// ModelColor or AnimIndex are picked up by Update, while a direct write to TimeScale or ColorIndex
// waits for the next Refresh.
class BoneAnimController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BoneAnimController";
    std::string_view TypeName() const override { return kTypeName; }

    std::string AnimName;
    float TimeScale = 1;
    engine::Color ModelColor = engine::Color::white();
    int AnimColOffset = 1;
    std::vector<TextureAnimInfo> AnimInfos;
    // Refresh forces the alpha to 1, so only the red, green and blue parts can be chosen.
    engine::Color outlineColor = engine::Color::red();
    float outlineColorTime = 1;
    float curOutlineColorTime = 0;
    std::string _oldAnimName;
    engine::Color _oldModelColor = engine::Color::white();
    // -1 matches no clip numbered from 0, so the first refresh counts as a clip change.
    int _oldAnimIndex = -1;
    int ColorIndex = 0;
    bool IsRandomOffset = false;
    // Clearing this makes the next refresh in random mode draw a new offset.
    bool isInitRandomOffset = false;
    // Fraction of the clip's frames, used only with IsRandomOffset.
    float offsetTime = 0;
    // Both input and output. Update ignores a value outside AnimInfos, which then stays until a
    // refresh overwrites it.
    int AnimIndex = 0;
    // Each is minus the time of an event, the last clip change and the last outline request, and 0
    // before the first.
    float lastIndexTime = 0, lastOutlineTime = 0;

    void Start() override { Refresh(); }
    void Update() override;

    // Does not refresh: the renderer keeps the values of the old list until the next Refresh.
    void SetAnimInfos(std::vector<TextureAnimInfo> arr) { AnimInfos = std::move(arr); }
    void SetModelColor(engine::Color c);
    void SetTimeScale(float t);
    void SetColorIndex(int i);
    void SetOutlineColorTime(float t);
    // Records name as the last applied clip and refreshes from AnimName.
    void SetAnimName(const std::string& name);
    std::vector<std::string> GetAllAnimNames() const;
    // Null when no clip has that name.
    const TextureAnimInfo* GetAnimInfoByName(const std::string& name) const;
    // Rebuilds all the properties at once, so several fields can be changed first and applied with
    // one call.
    void Refresh();

    template <class D>
    static void Describe(D& d) {
        using C = BoneAnimController;
        d.template Base<engine::Component>();
        d.Field("AnimName", &C::AnimName);
        d.Field("TimeScale", &C::TimeScale);
        d.Field("ModelColor", &C::ModelColor);
        d.Field("AnimColOffset", &C::AnimColOffset);
        d.Field("AnimInfos", &C::AnimInfos);
        d.Field("outlineColor", &C::outlineColor);
        d.Field("ColorIndex", &C::ColorIndex);
        d.Field("IsRandomOffset", &C::IsRandomOffset);
        d.Field("AnimIndex", &C::AnimIndex);
        d.Method("SetAnimInfos", &C::SetAnimInfos);
        d.Method("SetModelColor", &C::SetModelColor);
        d.Method("SetTimeScale", &C::SetTimeScale);
        d.Method("SetColorIndex", &C::SetColorIndex);
        d.Method("SetOutlineColorTime", &C::SetOutlineColorTime);
        d.Method("SetAnimName", &C::SetAnimName);
        d.Method("GetAllAnimNames", &C::GetAllAnimNames);
        // Hands out a copy instead of the pointer, which points into AnimInfos and would dangle
        // once SetAnimInfos replaces the list.
        d.Method("GetAnimInfoByName", [](const C& c, const std::string& n) {
            const TextureAnimInfo* i = c.GetAnimInfoByName(n);
            return i ? std::optional<TextureAnimInfo>(*i) : std::nullopt;
        });
    }

  private:
    engine::MaterialPropertyBlock block_;  // reused for every refresh
};

// Plays the object's legacy clip animation in unscaled time.
class AnimationEx : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AnimationEx";
    std::string_view TypeName() const override { return kTypeName; }

    // A reference set beforehand is kept; Awake searches the object only when this is empty.
    engine::Ref<engine::Animation> mAnim;
    // Seconds gathered while isUnscaledSample is on. The component never sets it back, so playback
    // is restarted by writing 0.
    float time = 0;
    bool isUnscaledSample = false;

    void Awake() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("time", &AnimationEx::time);
        d.Field("isUnscaledSample", &AnimationEx::isUnscaledSample);
    }
};

// Random idle states on every active animator under it, and an entry reaction while a
// "MainRole" collider is inside its trigger.
// Plays its enter animation while the main role stands in its trigger.
class AnimationTrigger : public engine::Component, public engine::ContactReceiver {
  public:
    static constexpr std::string_view kTypeName = "AnimationTrigger";
    std::string_view TypeName() const override { return kTypeName; }

    // The wait belongs to the animator, so animators under one object drift apart as each draws
    // its own.
    struct AnimationObject {
        float nextAnimTime = 0;
        engine::Ref<engine::Animator> _animation;
    };
    // stateName is looked up in layer 0. The wait drawn between minTime and maxTime starts when
    // the state does, so it includes the playing time.
    struct AnimInfo {
        std::string stateName;
        float minTime = 0;
        float maxTime = 0;
    };

    // While true, the idle countdowns stand still and a further call of active does nothing.
    bool enterTrggier = false;
    std::vector<AnimationObject> animObjects;
    std::vector<AnimInfo> idleAnimations;
    AnimInfo enterTriggerAnimation;

    // Animators added under the object later are unknown until Refresh is called again, which also
    // sets every wait to 0.
    void Awake() override { Refresh(); }
    void Update() override;
    void OnTriggerEnter(engine::Collider* other);
    void OnTriggerExit(engine::Collider* other);
    // The contact step's messages.
    void OnTriggerEnter(engine::Collider& other) override { OnTriggerEnter(&other); }
    void OnTriggerExit(engine::Collider& other) override { OnTriggerExit(&other); }
    void Refresh();
    void active();
    // Leaves the entry animation running and the waits untouched; Update resumes counting from
    // them.
    void deactive() { enterTrggier = false; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("enterTrggier", &AnimationTrigger::enterTrggier);
        d.Method("Refresh", &AnimationTrigger::Refresh);
        d.Method("active", &AnimationTrigger::active);
        d.Method("deactive", &AnimationTrigger::deactive);
    }
};

class AutoDestroyer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AutoDestroyer";
    std::string_view TypeName() const override { return kTypeName; }

    // Seconds left. The default 0 destroys the object on the first Update.
    float lifeTime = 0;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("lifeTime", &AutoDestroyer::lifeTime);
    }
};

// Turns about its own forward axis by speed degrees every frame, whatever the frame time.
class AutoRotate : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AutoRotate";
    std::string_view TypeName() const override { return kTypeName; }

    // At 10 the object turns 600 degrees a second at 60 frames per second, and 300 at 30.
    float speed = 10;
    engine::Ref<engine::Transform> trans;
    void Awake() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("speed", &AutoRotate::speed);
    }
};

}  // namespace corva
