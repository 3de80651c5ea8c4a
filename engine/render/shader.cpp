/*
 * Keeps the process-wide tables behind Shader's static calls: shared instances by name, names
 * marked missing, property ids and global floats. Each table is a function-local static, built on
 * first use. A global set by name first goes through PropertyToID, and the id it returns keys the
 * float table.
 */
#include "engine/render/shader.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace engine {

namespace {
std::set<std::string>& Missing() {
    static std::set<std::string> missing;
    return missing;
}
}  // namespace

void Shader::MarkMissing(const std::string& name) {
    Missing().insert(name);
}

Shader* Shader::Find(const std::string& name) {
    // Checked before the cache, so marking a name also hides an instance that was already handed
    // out.
    if (Missing().count(name)) return nullptr;
    static std::map<std::string, Ref<Shader>> shaders;
    auto& ref = shaders[name];
    if (!ref) ref = Ref<Shader>(NewAsset<Shader>(name));
    return ref.get();
}

namespace {
struct PropertyIds {
    std::mutex lock;
    std::map<std::string, int, std::less<>> ids;
    std::deque<std::string> names{""};  // stable addresses for PropertyName
};
PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}
}  // namespace

int Shader::PropertyToID(const std::string& name) {
    auto& t = Ids();
    std::lock_guard g(t.lock);
    // The size is read before the push, so an id is the name's index in the deque: index 0 is
    // already taken, the first name gets 1 and the next 2.
    auto [it, added] = t.ids.try_emplace(name, static_cast<int>(t.names.size()));
    if (added) t.names.push_back(name);
    return it->second;
}

const std::string& Shader::PropertyName(int id) {
    auto& t = Ids();
    std::lock_guard g(t.lock);
    static const std::string none;
    return id > 0 && id < static_cast<int>(t.names.size()) ? t.names[static_cast<size_t>(id)]
                                                           : none;
}

namespace {
std::unordered_map<int, float>& Globals() {
    static std::unordered_map<int, float> globals;
    return globals;
}
}  // namespace

void Shader::SetGlobalFloat(int id, float value) {
    Globals()[id] = value;
}

float Shader::GetGlobalFloat(int id) {
    auto it = Globals().find(id);
    return it == Globals().end() ? 0.0f : it->second;
}

void Shader::ClearGlobals() {
    Globals().clear();
    Missing().clear();
}

}  // namespace engine
