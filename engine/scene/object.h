#pragma once
// Base of every engine object and the weak handle that reads as null once the
// object is destroyed.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class Object;

namespace detail {
// Shared between an object and its handles; outlives the object.
struct Life {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
  public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return instanceId_; }
    // False once destroyed (immediately or at the end of the frame).
    bool alive() const { return life_->object != nullptr; }

    // Short run-time type name ("GameObject", "Transform", a component's class name).
    // Demangled class name without namespaces; classes may override it.
    virtual std::string_view TypeName() const;

    const std::shared_ptr<detail::Life>& life() const { return life_; }

    // Destroy and DestroyImmediate hand over objects that are neither scene objects nor
    // components (assets, which live in their own store); the rest are left alone.
    virtual void DestroyOutsideScene() {}

  protected:
    // Marks the object dead for every handle; the memory may live on a little longer.
    void MarkDestroyed() { life_->object = nullptr; }

  private:
    std::string name_;
    int instanceId_;
    std::shared_ptr<detail::Life> life_;
};

// A weak handle: tests false and yields null once the object is destroyed.
// "Foo" for ns::Foo<int>; stable storage.
std::string_view ShortTypeName(const std::type_info& type);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : life_(obj ? obj->life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : life_(other.life_) {}

    T* get() const { return life_ ? static_cast<T*>(life_->object) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // True when the handle once pointed at an object that has since been destroyed.
    bool WasDestroyed() const { return life_ && !life_->object; }
    void Reset() { life_.reset(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.life_ == b.life_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    template <class U>
    friend class Ref;
    std::shared_ptr<detail::Life> life_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace engine
