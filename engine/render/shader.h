#pragma once
// Shaders are names here; nothing is compiled.

#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class Shader : public Asset {
  public:
    Shader() = default;
    explicit Shader(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "Shader"; }
    // The shader of that name: one shared instance per name, made on first use; null for a
    // name marked missing.
    static Shader* Find(const std::string& name);
    // A shader the build does not carry (a stripped build, a device without it): Find answers
    // null for it until ClearGlobals.
    static void MarkMissing(const std::string& name);
    // A property name's id: the same name gives the same non-zero id for the whole process
    // (ids are never reused, so nothing needs resetting).
    static int PropertyToID(const std::string& name);
    // The name of an id; "" for an unknown one.
    static const std::string& PropertyName(int id);
    // Values every material sees unless it sets its own; 0 when never set.
    static void SetGlobalFloat(int id, float value);
    static void SetGlobalFloat(const std::string& name, float value) {
        SetGlobalFloat(PropertyToID(name), value);
    }
    static float GetGlobalFloat(int id);
    // The global values and the missing marks.
    static void ClearGlobals();
};

class ShaderVariantCollection : public Asset {
  public:
    ShaderVariantCollection() = default;
    explicit ShaderVariantCollection(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "ShaderVariantCollection"; }

    std::vector<std::string> shaderNames;
    bool isWarmedUp() const { return warmedUp_; }
    void WarmUp() { warmedUp_ = true; }

  private:
    bool warmedUp_ = false;
};

}  // namespace engine
