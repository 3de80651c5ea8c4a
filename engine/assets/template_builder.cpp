/*
 * Turns the JSON description of a template into a tree of GameObjects in two passes. Build walks
 * the nodes depth first, creating objects, transforms and components, and notes where each
 * component's fields are stored. ReadFields then hands those fields to the reader of each type,
 * once every object exists and can be referred to. Structural errors throw BuildError, and the
 * tree built so far is destroyed on the way out; unknown component types and failing field readers
 * are logged and skipped.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/bundle_data.h"
#include "engine/assets/template_fields.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Counts the whole tree, not one level: node 100001 makes the build fail.
constexpr size_t kMaxNodes = 100000;

// Needs exactly `n` finite numbers. Values are written as they are checked, so `out` may be partly
// filled when this returns false; the callers throw in that case and don't use it.
bool ReadFloats(const nlohmann::json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        double v = j[i].get<double>();
        if (!std::isfinite(v)) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}

// Absent keys leave the object's current values in place. When both "rotation" and "euler" are
// given, "rotation" wins and "euler" isn't even checked.
void ApplyTransform(const nlohmann::json& t, Transform& tr) {
    if (!t.is_object()) throw BuildError("\"transform\" is not an object");
    float v[4];
    if (auto it = t.find("position"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) throw BuildError("bad \"position\"");
        tr.SetLocalPosition({v[0], v[1], v[2]});
    }
    if (auto it = t.find("rotation"); it != t.end()) {
        if (!ReadFloats(*it, v, 4)) throw BuildError("bad \"rotation\"");
        tr.SetLocalRotation(Quaternion{v[0], v[1], v[2], v[3]});
    } else if (auto e = t.find("euler"); e != t.end()) {
        if (!ReadFloats(*e, v, 3)) throw BuildError("bad \"euler\"");
        tr.SetLocalRotation(Quaternion::Euler(v[0], v[1], v[2]));
    }
    if (auto it = t.find("scale"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) throw BuildError("bad \"scale\"");
        tr.SetLocalScale({v[0], v[1], v[2]});
    }
}

// A component's stored fields, read once the whole tree exists.
struct PendingFields {
    // A reference and not a plain pointer, because the component may be destroyed before its
    // fields are read.
    Ref<Component> component;
    // Points into the caller's JSON, which must stay alive and unchanged until ReadFields is done.
    const nlohmann::json* fields;
    std::string typeName;
    std::string objectName;
};

// Malformed entries throw and end the whole build, while a well-formed entry of an unregistered
// type costs just that component.
void AddComponents(const nlohmann::json& list, GameObject& go,
                   std::vector<PendingFields>& pending) {
    if (!list.is_array()) throw BuildError("\"components\" is not an array");
    for (const auto& c : list) {
        if (!c.is_object()) throw BuildError("component is not an object");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) throw BuildError("component without \"type\"");
        const std::string typeName = type->get<std::string>();
        if (!ComponentRegistry::Has(typeName)) {
            Log::Warning("Template '" + go.name() + "': unknown component type '" + typeName +
                         "' left out");
            continue;
        }
        Component* comp = go.Attach(ComponentRegistry::Create(typeName));
        if (!comp) continue;
        if (auto en = c.find("enabled"); en != c.end() && en->is_boolean())
            comp->SetEnabled(en->get<bool>());
        // The whole component entry is kept, so the reader receives "type" and "enabled" along
        // with the fields.
        pending.push_back({Ref<Component>(comp), &c, typeName, go.name()});
    }
}

void ReadFields(const std::vector<PendingFields>& pending, TemplateContext& ctx) {
    for (const auto& p : pending) {
        Component* comp = p.component.get();
        // Gone since it was attached, for instance through the reader of an earlier component.
        if (!comp) continue;
        const auto* reader = TemplateFields::Find(p.typeName);
        if (!reader) continue;
        // Caught for each component separately, so one bad field set doesn't stop the others from
        // being read.
        try {
            (*reader)(*comp, *p.fields, ctx);
        } catch (const std::exception& e) {
            Log::Error("Template '" + p.objectName + "': fields of '" + p.typeName +
                       "' not read: " + e.what());
        }
    }
}

// Creates one node and, by recursion, everything below it. `count` and `pending` are shared by the
// whole walk; `depth` is 0 at the root and grows by one per level.
GameObject* Build(const nlohmann::json& node, Transform* parent,
                  std::vector<PendingFields>& pending, int depth, size_t& count) {
    if (depth > bundle_format::kMaxTemplateDepth) throw BuildError("template nested too deep");
    // Counted before the object is created, so an oversized template stops without making one
    // more.
    if (++count > kMaxNodes) throw BuildError("template has too many objects");
    if (!node.is_object()) throw BuildError("node is not an object");
    std::string name = "GameObject";
    if (auto it = node.find("name"); it != node.end()) {
        if (!it->is_string()) throw BuildError("\"name\" is not a string");
        name = it->get<std::string>();
    }
    bool ui = false;
    // A "ui" value that isn't a bool counts as false, whereas a wrong "active", "layer" or "tag"
    // throws.
    if (auto it = node.find("ui"); it != node.end() && it->is_boolean()) ui = it->get<bool>();
    GameObject* go = ui ? GameObject::CreateUI(name) : GameObject::Create(name);
    // Built inactive so that no component wakes before the whole tree exists.
    go->SetActive(false);
    if (parent) go->transform()->SetParent(parent, false);
    try {
        bool active = true;
        if (auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean()) throw BuildError("\"active\" is not a bool");
            active = it->get<bool>();
        }
        if (auto it = node.find("layer"); it != node.end()) {
            if (!it->is_number_integer()) throw BuildError("\"layer\" is not an integer");
            go->SetLayer(it->get<int>());
        }
        if (auto it = node.find("tag"); it != node.end()) {
            if (!it->is_string()) throw BuildError("\"tag\" is not a string");
            go->SetTag(it->get<std::string>());
        }
        if (auto it = node.find("transform"); it != node.end())
            ApplyTransform(*it, *go->transform());
        if (auto it = node.find("components"); it != node.end()) AddComponents(*it, *go, pending);
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) throw BuildError("\"children\" is not an array");
            for (const auto& child : *it) Build(child, go->transform(), pending, depth + 1, count);
        }
        // Children keep their own flags; the root's flag is set by the caller.
        if (parent) go->SetActive(active);
    } catch (...) {
        // Each level destroys its own object and passes the exception on, so an error deep in the
        // tree removes the ancestors too, up to the root.
        DestroyImmediate(go);
        throw;
    }
    return go;
}

}  // namespace

namespace detail {

// Returns the finished root, or null with the reason in `error` when the structure is bad. `error`
// may be null and is not written on success.
GameObject* BuildTemplateNode(const nlohmann::json& node, Transform* parent, TemplateContext& ctx,
                              std::string* error) {
    size_t count = 0;
    try {
        std::vector<PendingFields> pending;
        GameObject* go = Build(node, parent, pending, 0, count);
        // Node references are looked up from this root, so it must be set before the fields are
        // read. It is cleared afterwards so that the context doesn't keep pointing at this tree.
        ctx.SetRoot(go);
        ReadFields(pending, ctx);
        ctx.SetRoot(nullptr);
        // Set last, so that a root without a parent stays inactive until its components have their
        // fields. A missing "active" means true; Build has already refused one that isn't a bool.
        bool active = true;
        if (auto it = node.find("active"); it != node.end() && it->is_boolean())
            active = it->get<bool>();
        go->SetActive(active);
        return go;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace detail

}  // namespace engine
