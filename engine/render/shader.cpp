#include "engine/render/shader.h"

#include <map>

namespace engine {

Shader* Shader::Find(const std::string& name) {
    static std::map<std::string, Ref<Shader>> shaders;
    auto& ref = shaders[name];
    if (!ref) ref = Ref<Shader>(NewAsset<Shader>(name));
    return ref.get();
}

}  // namespace engine
