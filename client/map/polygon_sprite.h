#pragma once
// A gray-able UI image drawn with its sprite's own polygon instead of the full rectangle (map
// markers with irregular outlines).

#include <string_view>

#include "client/ui/gray_groups.h"
#include "engine/ui/image.h"

namespace corva {

class PolygonSprite : public ui::GrayImage {
  public:
    static constexpr std::string_view kTypeName = "PolygonSprite";
    std::string_view TypeName() const override { return kTypeName; }

    void Awake() override {
        GrayImage::Awake();
        SetType(engine::ImageType::Simple);
        useSpriteMesh = true;
    }

    template <class D>
    static void Describe(D& d) {
        d.template Base<ui::GrayImage>();
    }
};

}  // namespace corva
