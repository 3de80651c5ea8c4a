#pragma once
// An image drawn nine-sliced and then cut off at a fill amount along one of four directions,
// so a framed bar keeps its borders at any value. A graphic of its own (not an Image): an
// object may carry both.

#include <string_view>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

class NineSliceFillImage : public Graphic {
  public:
    static constexpr std::string_view kTypeName = "NineSliceFillImage";
    std::string_view TypeName() const override { return kTypeName; }
    // The side the fill grows towards.
    enum class FillDirection { Right = 0, Left = 1, Up = 2, Down = 3 };

    template <class D>
    static void Describe(D& d) {
        d.template Base<Graphic>();
        d.Enum("FillDirection", {{"Right", FillDirection::Right},
                                 {"Left", FillDirection::Left},
                                 {"Up", FillDirection::Up},
                                 {"Down", FillDirection::Down}});
        d.Property("sprite", &NineSliceFillImage::sprite, &NineSliceFillImage::SetSprite);
        d.Property("fillDirection", &NineSliceFillImage::fillDirection,
                   &NineSliceFillImage::SetFillDirection);
        d.Property("fillAmount", &NineSliceFillImage::fillAmount,
                   &NineSliceFillImage::SetFillAmount);
        d.Method("SetNativeSize", &NineSliceFillImage::SetNativeSize);
    }

    Sprite* sprite() const { return sprite_.get(); }
    void SetSprite(Sprite* s);
    FillDirection fillDirection() const { return direction_; }
    void SetFillDirection(FillDirection d);
    // Clamped to 0..1; NaN is 0.
    float fillAmount() const { return amount_; }
    void SetFillAmount(float a);
    // The rectangle sized to the sprite's pixels (100 per unit).
    void SetNativeSize();
    Texture2D* mainTexture() const override;

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    Ref<Sprite> sprite_;
    FillDirection direction_ = FillDirection::Right;
    float amount_ = 1;
};

}  // namespace engine
