#pragma once
// A material is a shader name, a property map (floats, ints, colours, vectors, matrices,
// textures),
// vector arrays and the shader keywords switched on.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/render/texture2d.h"

namespace engine {

class Material : public Asset {
  public:
    using Value = std::variant<float, int, Color, Vector4, Ref<Texture2D>, Matrix4x4>;

    Material() = default;
    explicit Material(std::string shaderName, std::string name = {})
        : Asset(std::move(name)), shaderName_(std::move(shaderName)) {}
    // Copies shader and properties (the engine's new Material(other)).
    Material(const Material& other);
    std::string_view TypeName() const override { return "Material"; }

    const std::string& shaderName() const { return shaderName_; }
    void SetShaderName(std::string name) { shaderName_ = std::move(name); }
    // The order this material draws in; -1 takes the shader's.
    int renderQueue = -1;

    bool HasProperty(const std::string& name) const { return props_.count(name) != 0; }
    void SetFloat(const std::string& name, float v) { props_[name] = v; }
    void SetInt(const std::string& name, int v) { props_[name] = v; }
    void SetColor(const std::string& name, Color v) { props_[name] = v; }
    void SetVector(const std::string& name, Vector4 v) { props_[name] = v; }
    void SetTexture(const std::string& name, Texture2D* t) { props_[name] = Ref<Texture2D>(t); }
    void SetMatrix(const std::string& name, const Matrix4x4& m) { props_[name] = m; }
    // Defaults when absent or of another kind: 0, 0, white, zero, null, identity.
    float GetFloat(const std::string& name) const;
    int GetInt(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    Vector4 GetVector(const std::string& name) const;
    Texture2D* GetTexture(const std::string& name) const;
    Matrix4x4 GetMatrix(const std::string& name) const;
    std::vector<std::string> GetTexturePropertyNames() const;
    // Tiling and offset of a texture property: (1, 1) and (0, 0) until set.
    void SetTextureScale(const std::string& name, Vector2 scale);
    Vector2 GetTextureScale(const std::string& name) const;
    void SetTextureOffset(const std::string& name, Vector2 offset);
    Vector2 GetTextureOffset(const std::string& name) const;
    const std::map<std::string, Value>& properties() const { return props_; }
    // Arrays of 4-vectors (a shader's uniform arrays); empty when absent.
    void SetVectorArray(const std::string& name, std::vector<Vector4> values) {
        arrays_[name] = std::move(values);
    }
    std::vector<Vector4> GetVectorArray(const std::string& name) const;

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const {
        return keywords_.count(keyword) != 0;
    }
    const std::set<std::string>& shaderKeywords() const { return keywords_; }

    // The main colour and texture ("_Color", "_MainTex").
    Color color() const { return GetColor("_Color"); }
    Texture2D* mainTexture() const { return GetTexture("_MainTex"); }

  private:
    std::string shaderName_;
    std::map<std::string, Value> props_;
    std::map<std::string, Vector4> scaleOffset_;  // (scale x, scale y, offset x, offset y)
    std::map<std::string, std::vector<Vector4>> arrays_;
    std::set<std::string> keywords_;
};

}  // namespace engine
