#pragma once
// Animator controllers and override controllers stored in bundles, and the state behaviour
// types their states may carry.
//
// "AnimatorController" fields:
//   "parameters": [{"name", "type": "Float"|"Int"|"Bool"|"Trigger", "default": number|bool}]
//   "states": [{"name", "tag", "speed", "motion": {"$ref": clip},
//               "behaviours": [{"type": registered name, …its fields}]}]
//   "transitions": [{"from": state name or "Any", "to": state name, "exitTime"?, "duration"?,
//                    "conditions": [{"mode": "If"|"IfNot"|"Greater"|"Less"|"Equals"|"NotEqual",
//                                    "parameter", "threshold"?}]}]
//   "defaultState": state name (the first state when absent), "layers": [names]
// "AnimatorOverrideController" fields:
//   "controller": {"$ref": controller}, "overrides": [[{"$ref": original}, {"$ref": clip}]]

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/anim/animator_controller.h"

namespace engine {

class StateMachineBehaviourTypes {
  public:
    // Builds a behaviour from its stored fields; throws std::exception for bad ones.
    using Factory = std::function<std::shared_ptr<StateMachineBehaviour>(const nlohmann::json&)>;
    static void Register(std::string type, Factory factory);
    static bool Has(std::string_view type);
    // Null for an unknown type.
    static std::shared_ptr<StateMachineBehaviour> Create(std::string_view type,
                                                         const nlohmann::json& fields);
};

// Adds the two controller kinds to the bundle loader; once.
void RegisterAnimAssetKinds();

}  // namespace engine
