/*
 * Implements copying and typed reads of a material's named values. Numbers, colours, vectors,
 * matrices and textures share one map of variants, while texture tiling and vector arrays live in
 * maps of their own under the same kind of name. Setting a tiling therefore does not make
 * HasProperty true.
 */
#include "engine/render/material.h"

namespace engine {

// Every field is listed by hand, so a new one must be added here or copies lose it. Textures are
// held by Ref, so a copy shares them with its source.
Material::Material(const Material& other)
    : Asset(other.name()),
      renderQueue(other.renderQueue),
      shaderName_(other.shaderName_),
      props_(other.props_),
      scaleOffset_(other.scaleOffset_),
      arrays_(other.arrays_),
      keywords_(other.keywords_) {}

std::vector<Vector4> Material::GetVectorArray(const std::string& name) const {
    auto it = arrays_.find(name);
    return it == arrays_.end() ? std::vector<Vector4>{} : it->second;
}

// The entry packs scale and offset together, and try_emplace leaves an existing one alone. Scale
// (2, 2) on a new name stores (2, 2, 0, 0); offset (0.5, 0) then makes it (2, 2, 0.5, 0).
void Material::SetTextureScale(const std::string& name, Vector2 scale) {
    auto it = scaleOffset_.try_emplace(name, Vector4{1, 1, 0, 0}).first;
    it->second.x = scale.x;
    it->second.y = scale.y;
}

Vector2 Material::GetTextureScale(const std::string& name) const {
    auto it = scaleOffset_.find(name);
    return it == scaleOffset_.end() ? Vector2{1, 1} : Vector2{it->second.x, it->second.y};
}

void Material::SetTextureOffset(const std::string& name, Vector2 offset) {
    auto it = scaleOffset_.try_emplace(name, Vector4{1, 1, 0, 0}).first;
    it->second.z = offset.x;
    it->second.w = offset.y;
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
    auto it = scaleOffset_.find(name);
    return it == scaleOffset_.end() ? Vector2{0, 0} : Vector2{it->second.z, it->second.w};
}

namespace {
// Null means either absent or held as another type. The pointer looks into the map, so it must not
// outlive a change to that property.
template <class T>
const T* Get(const std::map<std::string, Material::Value>& props, const std::string& name) {
    auto it = props.find(name);
    return it == props.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

float Material::GetFloat(const std::string& name) const {
    if (auto* v = Get<float>(props_, name)) return *v;
    // The two number kinds convert into each other: SetInt 3 reads here as 3.0, and GetInt
    // truncates toward zero, so 2.7 gives 2 and -2.7 gives -2.
    if (auto* v = Get<int>(props_, name)) return static_cast<float>(*v);
    return 0;
}

int Material::GetInt(const std::string& name) const {
    if (auto* v = Get<int>(props_, name)) return *v;
    if (auto* v = Get<float>(props_, name)) return static_cast<int>(*v);
    return 0;
}

// No conversion from Vector4: a value stored with SetVector reads here as white.
Color Material::GetColor(const std::string& name) const {
    if (auto* v = Get<Color>(props_, name)) return *v;
    return Color{1, 1, 1, 1};
}

Vector4 Material::GetVector(const std::string& name) const {
    if (auto* v = Get<Vector4>(props_, name)) return *v;
    return {};
}

Matrix4x4 Material::GetMatrix(const std::string& name) const {
    if (auto* v = Get<Matrix4x4>(props_, name)) return *v;
    return Matrix4x4::identity();
}

Texture2D* Material::GetTexture(const std::string& name) const {
    if (auto* v = Get<Ref<Texture2D>>(props_, name)) return v->get();
    return nullptr;
}

// Names come out in map order, sorted. One set to a null texture is still listed, since the
// variant holds a Ref either way.
std::vector<std::string> Material::GetTexturePropertyNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : props_)
        if (std::holds_alternative<Ref<Texture2D>>(v)) out.push_back(k);
    return out;
}

}  // namespace engine
