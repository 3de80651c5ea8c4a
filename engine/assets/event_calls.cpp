/*
 * Keeps a table of argument-free component methods and uses it to turn stored event calls into
 * callable ones. Reading resolves target and component through the template context, looks up the
 * method and binds both; after a template is copied, remapping binds the same method to the copy's
 * component.
 */
#include "engine/assets/event_calls.h"

#include <map>
#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

// A local static is built on first use, so Add works whichever caller comes first. std::less<>
// lets Find search with a string_view without making a string.
std::map<std::string, std::map<std::string, ComponentMethods::Run, std::less<>>, std::less<>>&
Methods() {
    static std::map<std::string, std::map<std::string, ComponentMethods::Run, std::less<>>,
                    std::less<>>
        m;
    return m;
}

std::string Str(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps `run` beside the finished call so that RemapPersistentCalls can bind it to another object.
// The call holds a Ref and does nothing once the target is gone.
void Bind(PersistentCall& p, Object& target, const ComponentMethods::Run& run) {
    p.boundTo = target.life();
    p.run = run;
    p.call = [ref = Ref<Object>(&target), run] {
        if (Object* o = ref.get()) run(*o);
    };
}

}  // namespace

// Adding the same type and method again replaces the earlier function.
void ComponentMethods::Add(std::string_view type, std::string_view method, Run run) {
    auto& byType = Methods()[std::string(type)];
    byType[std::string(method)] = std::move(run);
}

const ComponentMethods::Run* ComponentMethods::Find(std::string_view type,
                                                    std::string_view method) {
    auto& m = Methods();
    auto t = m.find(type);
    if (t == m.end()) return nullptr;
    auto f = t->second.find(method);
    return f == t->second.end() ? nullptr : &f->second;
}

namespace detail {

std::vector<PersistentCall> ReadPersistentCalls(const nlohmann::json& j, TemplateContext& ctx) {
    if (!j.is_array()) throw TemplateValueError("a list of calls expected");
    const std::string where =
        "Template '" + (ctx.root() ? ctx.root()->name() : std::string()) + "': event call ";
    std::vector<PersistentCall> out;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        const std::string at = where + std::to_string(i);
        if (!e.is_object() || !e.contains("target") || !e["target"].is_string()) {
            Log::Error(at + " skipped: no \"target\" path");
            continue;
        }
        PersistentCall p{Str(e, "target"), Str(e, "type"), Str(e, "method"), {}, {}, {}};
        // The node is resolved first without a type, so that the log can tell a wrong path from a
        // missing component.
        Object* node = ctx.Resolve(nlohmann::json{{"$node", p.target}});
        if (!node) {
            Log::Error(at + " skipped: no object '" + p.target + "' in the template");
            continue;
        }
        // An entry without a type is never looked up and is skipped as having no component.
        Object* comp = p.type.empty()
                           ? nullptr
                           : ctx.Resolve(nlohmann::json{{"$node", p.target}, {"type", p.type}});
        if (!comp) {
            Log::Error(at + " skipped: no component '" + p.type + "' on '" + node->name() + "'");
            continue;
        }
        const ComponentMethods::Run* run = ComponentMethods::Find(p.type, p.method);
        if (!run) {
            Log::Error(at + " skipped: '" + p.type + "' has no method '" + p.method +
                       "' without arguments");
            continue;
        }
        Bind(p, *comp, *run);
        out.push_back(std::move(p));
    }
    return out;
}

bool RemapPersistentCalls(std::vector<PersistentCall>& calls,
                          const ComponentRegistry::ObjectMap& map) {
    bool changed = false;
    for (auto& p : calls) {
        // Calls that were never bound, or whose target no longer exists, stay as they are.
        if (!p.boundTo || !p.boundTo->object || !p.run) continue;
        Object* to = map(p.boundTo->object);
        // No counterpart, or the same object, means there is nothing to move, and the call keeps
        // its present target.
        if (!to || to == p.boundTo->object) continue;
        Bind(p, *to, p.run);
        changed = true;
    }
    return changed;
}

}  // namespace detail

}  // namespace engine
