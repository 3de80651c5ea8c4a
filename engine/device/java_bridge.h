#pragma once
// The phone's Java side as the client calls it: classes opened by name, static methods
// and fields, methods on objects (the current activity, Java singletons), typed answers and
// Java failures as exceptions. Every handle the bridge gives out is a reference that the
// caller releases (JavaRef does it). Main thread only.
//
// On this desktop there is no Java: the desktop bridge logs what it is asked, has no
// current activity and answers every call with the default of its kind.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/device/service.h"

namespace engine::device {

// The kind of answer a call asks for (the Java method's return type).
enum class JType { Void, Bool, Int, Long, Float, String, Object };
std::string_view JTypeName(JType type);

struct JObject {
    int64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(JObject, JObject) = default;
};

// A Java value: null (for strings and objects alike), bool, int, long, float, a string or
// an object. Null and "" are different values.
using JValue = std::variant<std::monostate, bool, int32_t, int64_t, float, std::string, JObject>;
using JString = std::optional<std::string>;

// A value for a string argument that may be null.
inline JValue JStr(const JString& s) {
    return s ? JValue(*s) : JValue();
}
// "null", "\"text\"", "true", "7", "7L", "1.5f", "obj#3".
std::string DescribeJValue(const JValue& v);

// A failure on the Java side (missing class or method, a Java exception).
class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JavaBridge : public Service<JavaBridge> {
  public:
    virtual ~JavaBridge() = default;
    virtual JObject FindClass(std::string_view className) = 0;
    virtual void DeleteRef(JObject ref) = 0;
    virtual JValue CallStatic(JObject cls, std::string_view method, JType answer,
                              std::span<const JValue> args) = 0;
    virtual JValue GetStatic(JObject cls, std::string_view field, JType answer) = 0;
    virtual JValue Call(JObject object, std::string_view method, JType answer,
                        std::span<const JValue> args) = 0;

    static std::shared_ptr<JavaBridge> MakeDesktop();
};

// The engine's player class and its static field holding the current activity.
inline constexpr std::string_view kPlayerClass = "com.corva.engine.PlayerActivity";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";

// A reference released when the handle goes, also when a call through it failed.
class JavaRef {
  public:
    JavaRef() = default;
    explicit JavaRef(JObject ref) : ref_(ref) {}
    ~JavaRef() { Reset(); }
    JavaRef(JavaRef&& o) noexcept : ref_(std::exchange(o.ref_, {})) {}
    JavaRef& operator=(JavaRef&& o) noexcept {
        if (this != &o) {
            Reset();
            ref_ = std::exchange(o.ref_, {});
        }
        return *this;
    }
    JavaRef(const JavaRef&) = delete;
    JavaRef& operator=(const JavaRef&) = delete;

    static JavaRef Class(std::string_view name) {
        return JavaRef(JavaBridge::Get().FindClass(name));
    }
    JObject get() const { return ref_; }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    // Keeps the reference for good (cached handles).
    JObject Detach() { return std::exchange(ref_, {}); }
    void Reset() {
        if (ref_) JavaBridge::Get().DeleteRef(std::exchange(ref_, {}));
    }

  private:
    JObject ref_;
};

// The answer as T: bool, int32_t, int64_t, float, JString or JObject. A null answer is
// the null string or object; any other mismatch is a JavaException.
template <class T>
T JavaAnswer(const JValue& v);
template <>
bool JavaAnswer<bool>(const JValue& v);
template <>
int32_t JavaAnswer<int32_t>(const JValue& v);
template <>
int64_t JavaAnswer<int64_t>(const JValue& v);
template <>
float JavaAnswer<float>(const JValue& v);
template <>
JString JavaAnswer<JString>(const JValue& v);
template <>
JObject JavaAnswer<JObject>(const JValue& v);

template <class T>
constexpr JType JTypeOf() {
    if constexpr (std::is_same_v<T, void>)
        return JType::Void;
    else if constexpr (std::is_same_v<T, bool>)
        return JType::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return JType::Int;
    else if constexpr (std::is_same_v<T, int64_t>)
        return JType::Long;
    else if constexpr (std::is_same_v<T, float>)
        return JType::Float;
    else if constexpr (std::is_same_v<T, JString>)
        return JType::String;
    else
        return JType::Object;
}

// Static call on an open class with a typed answer.
template <class T>
T CallStatic(JObject cls, std::string_view method, std::vector<JValue> args = {}) {
    JValue v = JavaBridge::Get().CallStatic(cls, method, JTypeOf<T>(), args);
    if constexpr (!std::is_void_v<T>) return JavaAnswer<T>(v);
}
template <class T>
T CallObject(JObject object, std::string_view method, std::vector<JValue> args = {}) {
    JValue v = JavaBridge::Get().Call(object, method, JTypeOf<T>(), args);
    if constexpr (!std::is_void_v<T>) return JavaAnswer<T>(v);
}

// The current activity read afresh from the player class (the class handle is released
// here, also on failure); empty when there is none.
JavaRef CurrentActivity();

}  // namespace engine::device
