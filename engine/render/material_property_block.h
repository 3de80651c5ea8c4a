#pragma once
// Values a renderer or a draw lays over its materials without changing them: ints, floats,
// colours, vectors, matrices and compute buffers by property name.

#include <map>
#include <string>
#include <variant>

#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace engine {

class ComputeBuffer;

class MaterialPropertyBlock {
  public:
    using Value = std::variant<int, float, Color, Vector4, Matrix4x4, ComputeBuffer*>;

    void SetInt(const std::string& name, int v) { values_[name] = v; }
    void SetFloat(const std::string& name, float v) { values_[name] = v; }
    void SetColor(const std::string& name, Color v) { values_[name] = v; }
    void SetVector(const std::string& name, Vector4 v) { values_[name] = v; }
    void SetMatrix(const std::string& name, const Matrix4x4& v) { values_[name] = v; }
    // The buffer is not owned: its holder keeps it alive while draws use the block.
    void SetBuffer(const std::string& name, ComputeBuffer* v) { values_[name] = v; }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // 0 / clear when absent or of another kind.
    int GetInt(const std::string& name) const { return Get<int>(name, 0); }
    float GetFloat(const std::string& name) const { return Get<float>(name, 0.0f); }
    Color GetColor(const std::string& name) const { return Get<Color>(name, Color{0, 0, 0, 0}); }
    Vector4 GetVector(const std::string& name) const { return Get<Vector4>(name, Vector4{}); }
    Matrix4x4 GetMatrix(const std::string& name) const {
        return Get<Matrix4x4>(name, Matrix4x4::identity());
    }
    ComputeBuffer* GetBuffer(const std::string& name) const {
        return Get<ComputeBuffer*>(name, nullptr);
    }
    bool isEmpty() const { return values_.empty(); }
    void Clear() { values_.clear(); }
    size_t size() const { return values_.size(); }

  private:
    template <class T>
    T Get(const std::string& name, T def) const {
        auto it = values_.find(name);
        if (it == values_.end()) return def;
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : def;
    }
    std::map<std::string, Value> values_;
};

}  // namespace engine
