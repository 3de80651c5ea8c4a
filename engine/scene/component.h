#pragma once
// Base of everything attached to a GameObject. The frame loop (engine::Player) calls the
// life-cycle steps; their order lives in one place, player.cpp and game_object.cpp.

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
  public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Behaviour switch; a disabled component gets no per-frame steps.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Life-cycle steps, called by the engine only.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Frame-stepped routines hosted by this component; they stop when it is destroyed
    // or its object is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    RoutineHandle StartRoutine(std::string_view method, std::any arg = {});
    void StopRoutine(RoutineHandle handle);
    void StopRoutine(std::string_view method);
    void StopRoutine(const Routine& routine);  // the one started from that routine object
    void StopAllRoutines();

    // Routines reachable by method name (there is no reflection in C++).
    using RoutineFactory = std::function<Routine(const std::any&)>;
    void RegisterRoutine(std::string name, RoutineFactory factory);

    // Message handlers reachable through GameObject::SendMessage.
    using MessageHandler = std::function<void(const std::string&)>;
    void RegisterMessage(std::string name, MessageHandler handler);
    bool HandleMessage(const std::string& name, const std::string& arg);

  private:
    friend class GameObject;
    friend class Player;
    friend struct detail::World;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;
    bool started_ = false;
    bool destroying_ = false;
    size_t worldIndex_ = 0;
    std::unordered_map<std::string, RoutineFactory> routines_;
    std::unordered_map<std::string, MessageHandler> messages_;
};

}  // namespace engine
