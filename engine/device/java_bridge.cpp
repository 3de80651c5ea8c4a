/*
 * Converts loosely typed Java values into checked C++ answers and supplies the bridge used where
 * there is no Java. The typed call helpers ask the bridge for one kind of answer and pass the
 * result to JavaAnswer, which takes only the matching variant alternative or throws JavaException.
 * DefaultOf therefore has to produce the very alternative each kind is read back as.
 * CurrentActivity follows the same path through a static field.
 */
#include "engine/device/java_bridge.h"

#include <unordered_map>

#include "engine/core/log.h"

namespace engine::device {

std::string_view JTypeName(JType type) {
    switch (type) {
        case JType::Void:
            return "void";
        case JType::Bool:
            return "boolean";
        case JType::Int:
            return "int";
        case JType::Long:
            return "long";
        case JType::Float:
            return "float";
        case JType::String:
            return "String";
        case JType::Object:
            return "Object";
    }
    // Reached only for a value outside the enumerators; the switch has no default.
    return "void";
}

std::string DescribeJValue(const JValue& v) {
    struct {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
        std::string operator()(float f) const {
            // to_string gives six decimals, so 1.5 goes from "1.500000" to "1.5f", and 2 goes
            // through "2." to "2f".
            std::string s = std::to_string(f);
            while (s.size() > 1 && s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
            return s + "f";
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(JObject o) const { return "obj#" + std::to_string(o.id); }
    } visit;
    return std::visit(visit, v);
}

namespace {

[[noreturn]] void Mismatch(std::string_view wanted, const JValue& v) {
    throw JavaException("answer of kind " + std::string(wanted) + " expected, got " +
                        DescribeJValue(v));
}

// Converts nothing: an int32_t does not satisfy a request for int64_t, nor an int one for bool.
template <class T>
T Exact(std::string_view wanted, const JValue& v) {
    if (auto* p = std::get_if<T>(&v)) return *p;
    Mismatch(wanted, v);
}

}  // namespace

template <>
bool JavaAnswer<bool>(const JValue& v) {
    return Exact<bool>("boolean", v);
}
template <>
int32_t JavaAnswer<int32_t>(const JValue& v) {
    return Exact<int32_t>("int", v);
}
template <>
int64_t JavaAnswer<int64_t>(const JValue& v) {
    return Exact<int64_t>("long", v);
}
template <>
float JavaAnswer<float>(const JValue& v) {
    return Exact<float>("float", v);
}
template <>
JString JavaAnswer<JString>(const JValue& v) {
    // Null has to be caught before Exact, which would throw on it; an empty string still comes
    // back as a string, not as nullopt.
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return Exact<std::string>("String", v);
}
template <>
JObject JavaAnswer<JObject>(const JValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    return Exact<JObject>("Object", v);
}

// The local player handle releases the class on every way out, including a throw from GetStatic or
// JavaAnswer. The returned reference belongs to the caller.
JavaRef CurrentActivity() {
    JavaRef player = JavaRef::Class(kPlayerClass);
    JValue v = JavaBridge::Get().GetStatic(player.get(), kCurrentActivityField, JType::Object);
    return JavaRef(JavaAnswer<JObject>(v));
}

namespace {

// The integer widths are spelled out because the variant keeps the exact type: an int32_t zero for
// Long would make JavaAnswer<int64_t> throw. Void, String and Object share null.
JValue DefaultOf(JType type) {
    switch (type) {
        case JType::Bool:
            return false;
        case JType::Int:
            return int32_t{0};
        case JType::Long:
            return int64_t{0};
        case JType::Float:
            return 0.0f;
        default:
            return std::monostate{};
    }
}

// No Java here: classes open (so that handles balance), there is no activity, and calls
// answer the default of their kind. Only names are logged; arguments may carry secrets.
class DesktopJavaBridge final : public JavaBridge {
  public:
    JObject FindClass(std::string_view className) override {
        // Incremented before use, so the first id is 1 and 0 stays the null object, which JavaRef
        // never releases. Opening a class twice gives two ids, each released separately.
        JObject ref{++next_};
        names_[ref.id] = std::string(className);
        return ref;
    }
    void DeleteRef(JObject ref) override { names_.erase(ref.id); }
    JValue CallStatic(JObject cls, std::string_view method, JType answer,
                      std::span<const JValue>) override {
        Log::Info("[java] no Java runtime: " + Name(cls) + "." + std::string(method));
        return DefaultOf(answer);
    }
    JValue GetStatic(JObject, std::string_view, JType answer) override { return DefaultOf(answer); }
    JValue Call(JObject object, std::string_view method, JType answer,
                std::span<const JValue>) override {
        Log::Info("[java] no Java runtime: " + Name(object) + "." + std::string(method));
        return DefaultOf(answer);
    }

  private:
    std::string Name(JObject ref) const {
        // Ids that were released or never given out, including 0, are logged as "object".
        auto it = names_.find(ref.id);
        return it == names_.end() ? "object" : it->second;
    }
    int64_t next_ = 0;
    std::unordered_map<int64_t, std::string> names_;
};

}  // namespace

std::shared_ptr<JavaBridge> JavaBridge::MakeDesktop() {
    return std::make_shared<DesktopJavaBridge>();
}

}  // namespace engine::device
