#pragma once
// Process-wide services. Plain singletons are created on first access and disposed at
// quit in creation order; component singletons live on the persistent object "Singleton".
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"

namespace corva {

class AllSingleton {
  public:
    using DisposeFn = void (*)();
    struct Entry {
        DisposeFn dispose;
        std::string_view name;
    };

    static void Add(DisposeFn dispose, std::string_view name);
    // Disposes every registered singleton in creation order. A failing dispose is logged
    // and the rest still run; singletons created meanwhile are disposed before it ends;
    // the host object is always destroyed at the end.
    static void DisposeAll();
    static bool disposing() { return sDisposing; }
    static size_t count() { return sAll.size(); }
    // The host object "Singleton", created (and kept across scene loads) when missing.
    static engine::GameObject* Singleton();

  private:
    static inline std::vector<Entry> sAll;
    static inline engine::Ref<engine::GameObject> sSingleton;
    static inline bool sDisposing = false;
};

template <class T>
class Singleton {
  public:
    virtual ~Singleton() = default;

    static T* Instance() {
        engine::MainThread::Assert();
        if (!sInstance) Create();
        return sInstance.get();
    }
    static bool IsCreated() { return sInstance != nullptr; }
    void MakeSureCreated() {}

    // Acts on the class's current instance, not on the object it is called through.
    static void DisposeCurrent() {
        if (!sInstance) return;
        // Still the instance while it cleans up; dropped afterwards even if that fails.
        struct Drop {
            ~Drop() { sInstance.reset(); }
        } drop;
        static_cast<Singleton*>(sInstance.get())->OnDispose();
    }
    void Dispose() { DisposeCurrent(); }

  protected:
    Singleton() = default;
    virtual void OnCreate() {}
    virtual void OnDispose() {}

  private:
    static void Create() {
        // Stored before OnCreate, so an access from inside OnCreate gets this object.
        sInstance.reset(new T());
        try {
            static_cast<Singleton*>(sInstance.get())->OnCreate();
        } catch (...) {
            // Not kept half-made: the next access tries again.
            sInstance.reset();
            throw;
        }
        AllSingleton::Add(&DisposeCurrent, engine::ShortTypeName(typeid(T)));
    }
    static inline std::unique_ptr<T> sInstance;
};

template <class T>
class MonoSingleton : public engine::Component {
  public:
    static T* Instance() {
        engine::MainThread::Assert();
        if (!sInstance) AllSingleton::Singleton()->template AddComponent<T>();
        return sInstance.get();
    }
    static bool IsCreated() { return static_cast<bool>(sInstance); }
    void MakeSureCreated() {}

    void Awake() override {
        if (sInstance) return;  // a stray duplicate stays inert
        sInstance = static_cast<T*>(this);
        OnCreate();
    }
    void OnDestroy() override {
        // Only the live instance tears down shared state; a duplicate must not.
        if (sInstance.get() != static_cast<T*>(this)) return;
        OnDispose();
        sInstance.Reset();
    }

  protected:
    virtual void OnCreate() {}
    virtual void OnDispose() {}

  private:
    static inline engine::Ref<T> sInstance;
};

}  // namespace corva
