#pragma once
// The base of drawn UI elements: a tint colour and the raycast switch. Nothing is drawn;
// the colour is the state that game code sets and reads.

#include <string_view>

#include "engine/math/color.h"
#include "engine/scene/component.h"

namespace engine {

class Graphic : public Component {
  public:
    Graphic() = default;
    Graphic(const Graphic& other)
        : Component(), color_(other.color_), raycastTarget_(other.raycastTarget_) {}
    static constexpr std::string_view kTypeName = "Graphic";
    std::string_view TypeName() const override { return kTypeName; }

    Color color() const { return color_; }
    virtual void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Property("color", &Graphic::color, &Graphic::SetColor);
        d.Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);
    }

  private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace engine
