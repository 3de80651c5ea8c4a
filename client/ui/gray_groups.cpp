/*
 * Applies gray or brightness to a group of graphics. Depending on findType, ForEach walks either
 * the list set in the template or one gathered from the children at first use, and hands the live
 * entries to CorvaExtends.
 */
#include "client/ui/gray_groups.h"

#include "client/core/corva_extends.h"

namespace corva::ui {

namespace {
template <class T>
void Search(const engine::Component& owner, std::vector<engine::Ref<T>>& out, bool& searched) {
    // The children are gathered once, even if none were found, so those added later are not
    // affected.
    if (searched) return;
    searched = true;
    for (T* t : owner.gameObject()->GetComponentsInChildren<T>(true)) out.emplace_back(t);
}
}  // namespace

template <class F>
void UIGraphicGroup::ForEach(F f) {
    if (findType == FindType::FromChildren) Search(*this, _graphics, searched_);
    // Entries can be unset or their objects gone, hence the test on each Ref.
    for (auto& g : findType == FindType::FromChildren ? _graphics : graphics)
        if (g) f(g.get());
}

void UIGraphicGroup::SetGray(bool gray) {
    ForEach([gray](engine::Graphic* g) { CorvaExtends::SetGray(g, gray); });
}

void UIGraphicGroup::SetBrightness(float brightness) {
    ForEach([brightness](engine::Graphic* g) { CorvaExtends::SetBrightness(g, brightness); });
}

template <class F>
void UIGrayGroup::ForEach(F f) {
    // One choice covers both lists: images and texts are either both searched or both taken from
    // the template.
    const bool search = findType == FindType::FromChildren;
    if (search) {
        Search(*this, _images, imagesSearched_);
        Search(*this, _texts, textsSearched_);
    }
    for (auto& i : search ? _images : images)
        if (i) f(i.get());
    for (auto& t : search ? _texts : texts)
        if (t) f(t.get());
}

void UIGrayGroup::SetGray(bool gray) {
    ForEach([gray](engine::Graphic* g) { CorvaExtends::SetGray(g, gray); });
}

void UIGrayGroup::SetBrightness(float brightness) {
    ForEach([brightness](engine::Graphic* g) { CorvaExtends::SetBrightness(g, brightness); });
}

}  // namespace corva::ui
