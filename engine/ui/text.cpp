#include "engine/ui/text.h"

namespace engine {

void Text::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
    SetLayoutDirty();
}

MeshText::MeshText(const MeshText& o)
    : Graphic(o),
      fontSize(o.fontSize),
      fontStyle(o.fontStyle),
      outlineColor(o.outlineColor),
      outlineWidth(o.outlineWidth),
      spriteAsset(o.spriteAsset),
      text_(o.text_) {
    if (o.fontMaterial_) fontMaterial_ = std::make_unique<Material>(*o.fontMaterial_);
}

void MeshText::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
    SetLayoutDirty();
}

Material* MeshText::fontMaterial() {
    if (!fontMaterial_) {
        fontMaterial_ = std::make_unique<Material>(*material());
        fontMaterial_->SetColor("_UnderlayColor", Color{0, 0, 0, 0.5f});
    }
    return fontMaterial_.get();
}

Color MeshText::underlayColor() {
    return fontMaterial()->GetColor("_UnderlayColor");
}

void MeshText::SetUnderlayColor(Color c) {
    fontMaterial()->SetColor("_UnderlayColor", c);
    SetMaterialDirty();
}

}  // namespace engine
