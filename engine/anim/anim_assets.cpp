/*
 * Builds animator controllers and override controllers from bundle JSON and keeps the registry of
 * state behaviour factories. MakeController reads the states before the transitions and the
 * default state, because those two refer to states by name and are stored as indexes. The small
 * readers treat a missing or null field as its default and throw on a wrong type, so a malformed
 * controller fails to load as a whole, while a state's clip that cannot be found only logs a
 * warning. Behaviour types have to be registered before a controller that uses them is built.
 */
#include "engine/anim/anim_assets.h"

#include <map>
#include <stdexcept>

#include "engine/assets/asset_kind_registry.h"
#include "engine/assets/template_fields.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

using json = nlohmann::json;

// A function-local static, so the map exists by the first Register call whatever the order of
// static initialisation. The transparent std::less<> lets Has and Create look up a string_view
// without building a string.
std::map<std::string, StateMachineBehaviourTypes::Factory, std::less<>>& Behaviours() {
    static std::map<std::string, StateMachineBehaviourTypes::Factory, std::less<>> types;
    return types;
}

// Missing and null both give the default, and a value of another type throws with the key in the
// message. Num and Array follow the same rule.
std::string Str(const json& j, const char* key, std::string def = {}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return it->get<std::string>();
}

float Num(const json& j, const char* key, float def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    return it->get<float>();
}

const json& Array(const json& j, const char* key) {
    // Static because the function returns a reference: a local empty array would be gone before
    // the caller's loop reads it.
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return empty;
    if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not an array");
    return *it;
}

// Case counts: "float" throws just as an unknown word does.
AnimatorControllerParameterType ParamType(const std::string& t) {
    if (t == "Float") return AnimatorControllerParameterType::Float;
    if (t == "Int") return AnimatorControllerParameterType::Int;
    if (t == "Bool") return AnimatorControllerParameterType::Bool;
    if (t == "Trigger") return AnimatorControllerParameterType::Trigger;
    throw std::runtime_error("unknown parameter type \"" + t + "\"");
}

AnimatorConditionMode Mode(const std::string& m) {
    static const std::map<std::string, AnimatorConditionMode> modes = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
    auto it = modes.find(m);
    if (it == modes.end()) throw std::runtime_error("unknown condition mode \"" + m + "\"");
    return it->second;
}

// The unique_ptr owns the controller until the return, so a throw half-way frees it and no partly
// filled controller gets out.
std::unique_ptr<Asset> MakeController(const AssetKindInput& in) {
    auto c = std::make_unique<AnimatorController>();
    const json& f = in.fields;
    for (const json& p : Array(f, "parameters")) {
        if (!p.is_object()) throw std::runtime_error("a parameter is not an object");
        AnimatorControllerParameter d;
        d.name = Str(p, "name");
        d.type = ParamType(Str(p, "type", "Float"));
        if (auto it = p.find("default"); it != p.end()) {
            if (it->is_boolean()) {
                d.defaultBool = it->get<bool>();
            } else if (it->is_number()) {
                // A number fills both numeric slots, so the type need not be checked here: 2.7
                // gives a float default of 2.7 and an int default of 2. A Bool parameter needs
                // true or false, since a number leaves defaultBool untouched.
                d.defaultFloat = it->get<float>();
                d.defaultInt = static_cast<int>(it->get<double>());
            } else {
                throw std::runtime_error("parameter \"" + d.name + "\": bad default");
            }
        }
        c->parameters.push_back(std::move(d));
    }
    for (const json& s : Array(f, "states")) {
        if (!s.is_object()) throw std::runtime_error("a state is not an object");
        AnimatorState st;
        st.name = Str(s, "name");
        if (st.name.empty()) throw std::runtime_error("a state without a name");
        st.tag = Str(s, "tag");
        st.speed = Num(s, "speed", 1);
        // A state may have no motion; the Animator then treats it as one second long.
        if (auto it = s.find("motion"); it != s.end() && !it->is_null()) {
            st.motion = in.refs.Resolve<AnimationClip>(*it);
            if (!st.motion)
                Log::Warning("AnimatorController: state \"" + st.name + "\": clip not found");
        }
        for (const json& b : Array(s, "behaviours")) {
            // An entry that is not an object gets an empty type name, so it is reported below as
            // an unknown behaviour.
            const std::string type = b.is_object() ? Str(b, "type") : std::string();
            auto made = StateMachineBehaviourTypes::Create(type, b);
            if (!made)
                throw std::runtime_error("state \"" + st.name + "\": unknown behaviour \"" + type +
                                         "\"");
            st.behaviours.push_back(std::move(made));
        }
        c->states.push_back(std::move(st));
    }
    // Turns a name into an index into c->states, which is complete by now. Since transitions keep
    // the index, the states must not be reordered afterwards.
    auto stateIndex = [&c](const std::string& name) {
        const int i = c->FindState(name);
        if (i < 0) throw std::runtime_error("no state \"" + name + "\"");
        return i;
    };
    for (const json& t : Array(f, "transitions")) {
        if (!t.is_object()) throw std::runtime_error("a transition is not an object");
        AnimatorStateTransition tr;
        const std::string from = Str(t, "from", "Any");
        // A missing "from" also means any state. The word is tested before the lookup, so a state
        // that is itself called Any cannot be named as a source.
        tr.source = from == "Any" ? AnimatorStateTransition::kAnyState : stateIndex(from);
        tr.destination = stateIndex(Str(t, "to"));
        // The presence of the key decides: a null exitTime still sets hasExitTime, with the time
        // 1, which is the end of the first pass through the clip.
        if (t.contains("exitTime")) {
            tr.hasExitTime = true;
            tr.exitTime = Num(t, "exitTime", 1);
        }
        tr.duration = Num(t, "duration", 0);
        for (const json& cond : Array(t, "conditions")) {
            if (!cond.is_object()) throw std::runtime_error("a condition is not an object");
            tr.conditions.push_back(
                {Mode(Str(cond, "mode", "If")), Str(cond, "parameter"), Num(cond, "threshold", 0)});
        }
        c->transitions.push_back(std::move(tr));
    }
    if (f.contains("layers")) {
        // Without the key the controller keeps the names it was built with, while an empty or null
        // list ends up as the single name Base Layer. The first name matters later, because the
        // Animator puts it before state names when it hashes full paths.
        c->layerNames.clear();
        for (const json& l : Array(f, "layers")) {
            if (!l.is_string()) throw std::runtime_error("a layer name is not a string");
            c->layerNames.push_back(l.get<std::string>());
        }
        if (c->layerNames.empty()) c->layerNames.push_back("Base Layer");
    }
    if (f.contains("defaultState")) c->defaultState = stateIndex(Str(f, "defaultState"));
    return c;
}

std::unique_ptr<Asset> MakeOverride(const AssetKindInput& in) {
    auto o = std::make_unique<AnimatorOverrideController>();
    if (auto it = in.fields.find("controller"); it != in.fields.end())
        o->runtimeAnimatorController = in.refs.Resolve<AnimatorController>(*it);
    // Covers both a missing field and a reference that did not resolve; an override has no states
    // of its own to fall back on.
    if (!o->runtimeAnimatorController)
        throw std::runtime_error("override controller without a controller");
    for (const json& pair : Array(in.fields, "overrides")) {
        if (!pair.is_array() || pair.size() != 2)
            throw std::runtime_error("an override is not a pair");
        o->SetOverride(in.refs.Resolve<AnimationClip>(pair[0]),
                       in.refs.Resolve<AnimationClip>(pair[1]));
    }
    return o;
}

}  // namespace

// A second registration under the same name replaces the first.
void StateMachineBehaviourTypes::Register(std::string type, Factory factory) {
    Behaviours()[std::move(type)] = std::move(factory);
}

bool StateMachineBehaviourTypes::Has(std::string_view type) {
    return Behaviours().find(type) != Behaviours().end();
}

// Exceptions from the factory pass through, so a caller can tell bad fields from an unknown type,
// which gives null.
std::shared_ptr<StateMachineBehaviour> StateMachineBehaviourTypes::Create(std::string_view type,
                                                                          const json& fields) {
    auto it = Behaviours().find(type);
    return it == Behaviours().end() ? nullptr : it->second(fields);
}

// The flag lets start-up and tests both call this while the kinds are added once per process. The
// last argument of each registration makes an empty asset of that kind.
void RegisterAnimAssetKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAssetKind("AnimatorController", MakeController,
                      [] { return std::make_unique<AnimatorController>(); });
    RegisterAssetKind("AnimatorOverrideController", MakeOverride,
                      [] { return std::make_unique<AnimatorOverrideController>(); });
}

}  // namespace engine
