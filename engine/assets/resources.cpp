/*
 * Keeps a process-wide table from names to builder functions and the object each one produced.
 * Registering stores the function alone; the first Load runs it and caches the result, and later
 * Loads return the same object. Templates are built as GameObjects under a hidden inactive holder,
 * while other assets come from a factory and are handed to the asset store. Replacing,
 * unregistering or unloading a name destroys its cached object first, so a stale result is not
 * served.
 */
#include "engine/assets/resources.h"

#include <map>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

// Registration sets one of `build` and `make` and clears the other. An empty `built` means not
// built yet, dropped, or destroyed elsewhere, and makes the next Load build again.
struct Entry {
    Resources::TemplateBuilder build;
    Resources::AssetFactory make;
    Ref<Object> built;
};

std::map<std::string, Entry, std::less<>>& Registry() {
    static std::map<std::string, Entry, std::less<>> r;
    return r;
}

// GameObjects are judged by the flag alone and never reach the `accepts` function. For other
// objects a query without that function takes any kind.
bool Accepts(Object* o, const AssetTypeQuery& q) {
    if (dynamic_cast<GameObject*>(o)) return q.acceptsGameObject;
    return !q.accepts || q.accepts(o);
}

void DropBuilt(Entry& e) {
    if (Object* o = e.built.get()) DestroyAsset(o);
    e.built.Reset();
}

}  // namespace

namespace detail {

GameObject* TemplateHolder() {
    static Ref<GameObject> holder;
    // The holder is looked at on each call, so one that was destroyed is replaced. It is inactive
    // and kept across scene loads, which keeps the templates below it asleep and alive.
    if (!holder) {
        GameObject* go = GameObject::Create("__templates");
        go->SetActive(false);
        DontDestroyOnLoad(go);
        holder = Ref<GameObject>(go);
    }
    return holder.get();
}

}  // namespace detail

void Resources::RegisterTemplate(std::string name, TemplateBuilder build) {
    auto& e = Registry()[std::move(name)];
    DropBuilt(e);
    e.build = std::move(build);
    e.make = nullptr;
}

void Resources::RegisterAsset(std::string name, AssetFactory make) {
    auto& e = Registry()[std::move(name)];
    DropBuilt(e);
    e.make = std::move(make);
    e.build = nullptr;
}

bool Resources::Unregister(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    if (it == r.end()) return false;
    DropBuilt(it->second);
    r.erase(it);
    return true;
}

bool Resources::Has(std::string_view name) {
    return Registry().find(name) != Registry().end();
}

Object* Resources::Load(std::string_view name, AssetTypeQuery type) {
    auto& r = Registry();
    auto it = r.find(name);
    if (it == r.end()) return nullptr;
    Entry& e = it->second;
    if (!e.built) {
        try {
            if (e.build) {
                // "Update/SplashUI" gives "SplashUI". Without a slash, rfind returns npos, and
                // npos + 1 wraps to 0, so the whole name is used.
                std::string_view leaf = name.substr(name.rfind('/') + 1);
                GameObject* root = GameObject::Create(std::string(leaf));
                // Under the inactive holder before anything is added, so nothing wakes.
                root->transform()->SetParent(detail::TemplateHolder()->transform(), false);
                Ref<GameObject> guard(root);
                try {
                    e.build(*root);
                } catch (...) {
                    // The builder may have destroyed the root before it threw; the guard tells
                    // whether `root` still points to an object.
                    if (guard) DestroyImmediate(root);
                    throw;
                }
                e.built = Ref<Object>(root);
            } else if (e.make) {
                std::unique_ptr<Asset> made = e.make();
                // A factory that returns null leaves `built` empty, so the next Load calls it
                // again.
                if (made) {
                    if (made->name().empty()) made->SetName(std::string(name));
                    e.built = Ref<Object>(detail::AdoptAsset(std::move(made)));
                }
            }
        } catch (const std::exception& ex) {
            Log::Error("Resources.Load: built-in '" + std::string(name) + "' failed: " + ex.what());
            return nullptr;
        }
    }
    Object* o = e.built.get();
    // A kind mismatch returns null but keeps the built object cached for a later Load of the right
    // kind.
    return o && Accepts(o, type) ? o : nullptr;
}

void Resources::UnloadAll() {
    for (auto& [name, e] : Registry()) DropBuilt(e);
}

void Resources::Clear() {
    UnloadAll();
    Registry().clear();
}

}  // namespace engine
