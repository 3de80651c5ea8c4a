#pragma once
// Callbacks with identity: two delegates are equal when they call the same function on
// the same target, so a delegate made afresh from a bound method equals the earlier one
// (unsubscribe and remove rely on that). Bound methods and free functions allocate
// nothing; other callables are stored once, shared by copies, and compare with their own
// operator== when they have one (Lua functions do), else by storage identity.

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace corva {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
  public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A method bound to an object: Delegate<void(int)>::Bind<&Foo::OnValue>(foo).
    template <auto Method, class C>
    static Delegate Bind(C* target) {
        Delegate d;
        d.thunk_ = &MethodThunk<C, Method>;
        d.target_ = const_cast<void*>(static_cast<const void*>(target));
        return d;
    }

    template <auto Function>
    static Delegate From() {
        Delegate d;
        d.thunk_ = &FunctionThunk<Function>;
        return d;
    }

    // Any other callable (lambdas, script functions).
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                                std::is_invocable_r_v<R, std::decay_t<F>&, A...>>>
    Delegate(F&& f) {
        auto holder = std::make_shared<Holder<std::decay_t<F>>>(std::forward<F>(f));
        target_ = holder.get();
        thunk_ = &Holder<std::decay_t<F>>::Call;
        callable_ = std::move(holder);
    }

    R operator()(A... args) const { return thunk_(target_, std::forward<A>(args)...); }
    explicit operator bool() const { return thunk_ != nullptr; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.thunk_ != b.thunk_) return false;
        if (a.callable_ && b.callable_) return a.callable_->Equals(*b.callable_);
        return a.target_ == b.target_;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a.thunk_; }

    const void* target() const { return target_; }

  private:
    using Thunk = R (*)(void*, A...);

    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual bool Equals(const HolderBase& other) const = 0;
    };
    template <class F>
    struct Holder final : HolderBase {
        template <class G>
        explicit Holder(G&& g) : f(std::forward<G>(g)) {}
        F f;
        static R Call(void* self, A... args) {
            return static_cast<Holder*>(self)->f(std::forward<A>(args)...);
        }
        bool Equals(const HolderBase& other) const override {
            if (this == &other) return true;
            if constexpr (requires(const F& x, const F& y) {
                              { x == y } -> std::convertible_to<bool>;
                          }) {
                auto* o = dynamic_cast<const Holder*>(&other);
                return o && f == o->f;
            } else {
                return false;
            }
        }
    };

    template <class C, auto Method>
    static R MethodThunk(void* target, A... args) {
        return (static_cast<C*>(target)->*Method)(std::forward<A>(args)...);
    }
    template <auto Function>
    static R FunctionThunk(void*, A... args) {
        return Function(std::forward<A>(args)...);
    }

    Thunk thunk_ = nullptr;
    void* target_ = nullptr;
    std::shared_ptr<HolderBase> callable_;
};

using Action = Delegate<void()>;

}  // namespace corva
