#include "client/core/singleton.h"

#include "engine/core/guard.h"
#include "engine/scene/scene.h"

namespace corva {

void AllSingleton::Add(DisposeFn dispose, std::string_view name) {
    sAll.push_back({dispose, name});
}

void AllSingleton::DisposeAll() {
    sDisposing = true;
    // Index walk: a singleton created by another's dispose is appended and disposed too.
    // The cap stops two services that keep re-creating each other.
    constexpr size_t kMaxDisposals = 4096;
    for (size_t i = 0; i < sAll.size() && i < kMaxDisposals; ++i) {
        Entry e = sAll[i];
        engine::Guarded(engine::LogType::Exception,
                        "Dispose of " + std::string(e.name) + " failed: ", e.dispose);
    }
    if (sAll.size() > kMaxDisposals)
        engine::Log::Error("DisposeAll: singletons kept re-creating each other; stopped");
    sAll.clear();
    sDisposing = false;
    if (auto* host = sSingleton.get()) engine::DestroyImmediate(host);
    sSingleton.Reset();
}

engine::GameObject* AllSingleton::Singleton() {
    if (!sSingleton) {
        auto* go = engine::GameObject::Create("Singleton");
        engine::DontDestroyOnLoad(go);
        sSingleton = go;
    }
    return sSingleton.get();
}

}  // namespace corva
