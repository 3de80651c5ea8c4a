#pragma once
// The tower battle's native pieces: a health bar with shield and trailing damage fills, a
// world-space progress bar facing the camera, a walker stepping its animation as it goes, an
// object shown once a step-driven effect has run long enough, and the hider of the world
// scene while the battle is shown. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/units/step_driven.h"
#include "engine/math/color.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace corva {

// The shortest text that reads back as the same float, in fixed notation and without
// locale ("800", "0.1", "0.0000001").
std::string FormatShortest(float v);

class TDHPBar : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TDHPBar";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::RectTransform> fill1, fill2, fill3;
    engine::Ref<engine::Image> fille1Img, fille2Img, fille3Img;
    engine::Ref<engine::Text> valueText;
    engine::Ref<engine::Transform> followTarget;
    engine::Ref<engine::Sprite> whiteSprite, greenSprite, redSprite, blueSprite;
    engine::Color fill1Color = engine::Color::white();
    engine::Color fill2Color = engine::Color::blue();
    engine::Color fill3Color = engine::Color::red();
    float animSpeed = 0.5f;
    float p1 = 1, p2 = 0, p3 = 1, p1End = 1;  // p1End is p2 + p3
    engine::Vector2 fill1AnchorMax, fill2AnchorMax, fill3AnchorMax;

    void SetFillColors(engine::Color r1, engine::Color r2, engine::Color r3);
    // A total of 0 (or one that makes the fractions not finite) empties the bar rather than
    // writing NaN anchors.
    void SetValue(float hp, float shield, float total);
    engine::Sprite* SpriteOf(engine::Color c) const;

    template <class D>
    static void Describe(D& d) {
        using C = TDHPBar;
        d.template Base<engine::Component>();
        d.Field("fill1", &C::fill1);
        d.Field("fill2", &C::fill2);
        d.Field("fill3", &C::fill3);
        d.Field("fille1Img", &C::fille1Img);
        d.Field("fille2Img", &C::fille2Img);
        d.Field("fille3Img", &C::fille3Img);
        d.Field("valueText", &C::valueText);
        d.Field("followTarget", &C::followTarget);
        d.Field("whiteSprite", &C::whiteSprite);
        d.Field("greenSprite", &C::greenSprite);
        d.Field("redSprite", &C::redSprite);
        d.Field("blueSprite", &C::blueSprite);
        d.Field("fill1Color", &C::fill1Color);
        d.Field("fill2Color", &C::fill2Color);
        d.Field("fill3Color", &C::fill3Color);
        d.Field("animSpeed", &C::animSpeed);
        d.Field("p1", &C::p1);
        d.Field("p2", &C::p2);
        d.Field("p3", &C::p3);
        d.Field("p1End", &C::p1End);
        d.Method("SetFillColors", &C::SetFillColors);
        d.Method("SetValue", &C::SetValue);
    }

  protected:
    void Start() override;
    void Update() override;

  private:
    void ApplySprites();
};

class TDProgressBar : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TDProgressBar";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> lookTarget;
    engine::Ref<engine::GameObject> progressGo;
    float Percent = 0, Percent2 = 0;
    float speed = 1;
    engine::Ref<engine::Material> progressMat;
    engine::Ref<engine::Camera> lookCamera;

    void SetPercent(float p);

    template <class D>
    static void Describe(D& d) {
        using C = TDProgressBar;
        d.template Base<engine::Component>();
        d.Field("lookTarget", &C::lookTarget);
        d.Field("progressGo", &C::progressGo);
        d.Field("Percent", &C::Percent);
        d.Field("Percent2", &C::Percent2);
        d.Field("speed", &C::speed);
        d.Method("SetPercent", &C::SetPercent);
    }

  protected:
    void Start() override;
    void Update() override;
};

class TDMoveToEndPoint : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TDMoveToEndPoint";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Vector3 endPointPos;
    float speed = 1;
    float startDelay = 0;
    float curTime = 0;
    engine::Ref<StepDrivenAnimatorController> stepAnimatorCtrl;
    bool isPlaying = false;

    template <class D>
    static void Describe(D& d) {
        using C = TDMoveToEndPoint;
        d.template Base<engine::Component>();
        d.Field("endPointPos", &C::endPointPos);
        d.Field("speed", &C::speed);
        d.Field("startDelay", &C::startDelay);
        d.Field("curTime", &C::curTime);
        d.ScriptField("isPlaying", &C::isPlaying);
    }

  protected:
    void Start() override;
    void Update() override;
};

class TowerDelay : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TowerDelay";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<StepDrivenParticleSystemController> stepCom;
    float delay = 0;
    float curTime = 0;

    // One step of the effect: shown exactly when it has run `delay` seconds.
    void OnStep(float dt);

    template <class D>
    static void Describe(D& d) {
        using C = TowerDelay;
        d.template Base<engine::Component>();
        d.Field("delay", &C::delay);
        d.ScriptField("curTime", &C::curTime);
    }

  protected:
    void Start() override;
    void OnDisable() override { curTime = 0; }
};

namespace Modules::GamePlay::TowerBattle {

// Hides the world scene while the battle shows and gives every object back its own active
// flag afterwards. The input and UI roots and its own root stay shown.
class HideSceneAllGameobject : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HideSceneAllGameobject";
    std::string_view TypeName() const override { return kTypeName; }

    // Each hidden object with its own active flag before hiding, in the order hidden.
    std::vector<std::pair<engine::Ref<engine::GameObject>, bool>> activeDict;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

  protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace Modules::GamePlay::TowerBattle

}  // namespace corva
