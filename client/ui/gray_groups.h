#pragma once
// Greying and dimming a panel with one call. UIGraphicGroup acts on any UI graphics,
// UIGrayGroup only on the images and texts marked for it (GrayImage, GrayText). Gray is
// black, not gray white, and a brightness b is (b, b, b, 1) clamped to 7/255..1; the groups
// remember none of it. Main thread only.

#include <string_view>
#include <vector>

#include "client/ui/ui_changers.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace corva::ui {

// An image the gray groups act on.
class GrayImage : public engine::Image {
  public:
    static constexpr std::string_view kTypeName = "GrayImage";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Image>();
    }
};

// A legacy text the gray groups act on.
class GrayText : public engine::Text {
  public:
    static constexpr std::string_view kTypeName = "GrayText";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Text>();
    }
};

class UIGraphicGroup : public UIGroupBase {
  public:
    static constexpr std::string_view kTypeName = "UIGraphicGroup";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIGroupBase>();
        d.Field("graphics", &UIGraphicGroup::graphics);
        d.Method("SetGray", &UIGraphicGroup::SetGray);
        d.Method("SetBrightness", &UIGraphicGroup::SetBrightness);
    }

    std::vector<engine::Ref<engine::Graphic>> graphics;
    std::vector<engine::Ref<engine::Graphic>> _graphics;

    void SetGray(bool gray);
    void SetBrightness(float brightness);

  private:
    template <class F>
    void ForEach(F f);
    bool searched_ = false;
};

class UIGrayGroup : public UIGroupBase {
  public:
    static constexpr std::string_view kTypeName = "UIGrayGroup";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIGroupBase>();
        d.Field("images", &UIGrayGroup::images);
        d.Field("texts", &UIGrayGroup::texts);
        d.Method("SetGray", &UIGrayGroup::SetGray);
        d.Method("SetBrightness", &UIGrayGroup::SetBrightness);
    }

    std::vector<engine::Ref<GrayImage>> images;
    std::vector<engine::Ref<GrayImage>> _images;
    std::vector<engine::Ref<GrayText>> texts;
    std::vector<engine::Ref<GrayText>> _texts;

    void SetGray(bool gray);
    void SetBrightness(float brightness);

  private:
    template <class F>
    void ForEach(F f);
    bool imagesSearched_ = false;
    bool textsSearched_ = false;
};

}  // namespace corva::ui
