#pragma once
// Animator fixtures for the unit tests: a small controller built in code, with the states,
// tags, parameters and clips each test names.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva::testing {

class AnimTest : public EngineTest {
  protected:
    engine::AnimationClip* Clip(std::string name, float length, bool loop = false) {
        auto* c = engine::NewAsset<engine::AnimationClip>(std::move(name));
        c->length = length;
        c->loop = loop;
        return c;
    }
    // States (name, clip length, tag) and parameters (name, type).
    engine::AnimatorController* Controller(
        std::vector<std::tuple<std::string, float, std::string>> states,
        std::vector<std::pair<std::string, engine::AnimatorControllerParameterType>> params = {}) {
        auto* ctl = engine::NewAsset<engine::AnimatorController>("ctl");
        for (auto& [name, len, tag] : states) ctl->AddState(name, Clip(name, len), tag);
        for (auto& [name, type] : params) ctl->AddParameter(name, type);
        return ctl;
    }
    engine::Animator* AnimatorOn(engine::GameObject* go, engine::RuntimeAnimatorController* ctl) {
        auto* a = go->AddComponent<engine::Animator>();
        a->SetRuntimeAnimatorController(ctl);
        return a;
    }
    using P = engine::AnimatorControllerParameterType;
};

}  // namespace corva::testing
