/*
 * Switches objects between numbered looks. A UIChangerGroup passes one index on to its changers,
 * and the SetIndexValue overrides write the value for that index, current(), to their targets,
 * skipping null ones. ButtonExChanger differs: it takes its looks from the shared presets in
 * ButtonExConfigManager and handles ChangeToIndex itself. SpriteChanger can also have its values
 * replaced or exchanged while in use.
 */
#include "client/ui/ui_changers.h"

#include <string>

#include "client/content/resource_node.h"
#include "client/content/sprite_cache.h"
#include "client/core/corva_extends.h"
#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "engine/render/shader.h"
#include "engine/scene/transform.h"

namespace corva::ui {

void UIChangerBase::MissComponent(std::string_view wanted) const {
    engine::Log::Warning(gameObject()->name() + " (" + std::string(TypeName()) +
                         ") miss component " + std::string(wanted));
}

// Stores the index and forwards it even when it has not changed; whether a repeat does anything is
// left to the changers.
void UIChangerGroup::ChangeToIndex(int idx) {
    index = idx;
    if (findType == FindType::FromChildren) {
        if (!searched_) {
            // A flag and not a test for an empty list, so a group without changers searches once
            // too. Changers added below the object later are not picked up.
            searched_ = true;
            for (auto* c : gameObject()->GetComponentsInChildren<UIChangerBase>(true))
                _changers.emplace_back(c);
        }
        for (auto& c : _changers)
            if (c) c->ChangeToIndex(index);
        return;
    }
    for (auto& c : changers)
        if (c) c->ChangeToIndex(index);
}

void AnchoredPosChanger::SetIndexValue() {
    for (auto& t : targets.Get(*this))
        if (t) t->SetAnchoredPosition(current());
}

void AnimatorChanger::SetIndexValue() {
    for (auto& a : targets.Get(*this))
        if (a) a->SetRuntimeAnimatorController(current().get());
}

void ButtonExChanger::ChangeToIndex(int idx, ResourceNode* node) {
    // Stored before the switch so that the sprite is loaded through this node. It is kept even if
    // idx is then rejected.
    resNode = engine::Ref<ResourceNode>(node);
    ChangeToIndex(idx);
}

void ButtonExChanger::ChangeToIndex(int idx) {
    // With three presets, 0 to 2 are accepted. Asking for the index already shown does nothing, so
    // an edited preset is not applied again this way.
    if (idx < 0 || idx >= ButtonExConfigManager::Count() || idx == index) return;
    index = idx;
    if (!resNode)
        resNode =
            engine::Ref<ResourceNode>(CorvaExtends::RequireComponent<ResourceNode>(gameObject()));
    const ButtonExProperty& preset = ButtonExConfigManager::GetButtonExProperty(index);
    const auto& imgs = images.Get(*this);
    const auto& buttons = btns.Get(*this);
    if (!imgs.empty()) {
        // A reference into loaded_, so a sprite loaded below is kept for the next switch to this
        // index. A failed load stays null and is tried again then.
        auto& sprite = loaded_[index];
        if (!sprite && !preset.spritePath.empty())
            sprite = engine::Ref<engine::Sprite>(
                SpriteCache::Instance()->LoadSprite(preset.spritePath, resNode.get()));
        for (auto& img : imgs)
            if (img) img->SetSprite(sprite.get());
    }
    for (auto& b : buttons) {
        if (!b) continue;
        // The preset goes into the button before SetButtonExProperty is called on it.
        preset.ChangeToButtonEx(b.get());
        b->SetButtonExProperty();
    }
}

void ColorChanger::SetIndexValue() {
    if (graphicType == GraphicType::SpriteRender) {
        for (auto& r : spriteRenderers.Get(*this))
            if (r) r->SetColor(current());
        return;
    }
    for (auto& g : graphics.Get(*this))
        if (g) g->SetColor(current());
}

void GameObjectChanger::SetIndexValue() {
    // With three values and index 1 the objects become off, on, off. An index outside the list
    // switches them all off.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) values[i]->SetActive(static_cast<int>(i) == index);
}

void MaterialChanger::SetIndexValue() {
    engine::Material* m = current().get();
    if (graphicType == GraphicType::Image) {
        for (auto& img : images.Get(*this))
            if (img) img->SetMaterial(m);
        return;
    }
    for (auto& r : renderers.Get(*this))
        if (r) r->SetSharedMaterial(m);
}

void MaterialColorChanger::SetIndexValue() {
    // 0 stands for not resolved yet. Once resolved the id is kept, so changing propertyName later
    // has no effect.
    if (_propertyID == 0) _propertyID = engine::Shader::PropertyToID(propertyName);
    const std::string& name = engine::Shader::PropertyName(_propertyID);
    // With shared set, the colour is written into the shared material and shows on whatever else
    // uses it.
    for (auto& r : renderers.Get(*this)) {
        if (!r) continue;
        // The renderer's own copy is destroyed with the renderer.
        engine::Material* m = shared ? r->sharedMaterial() : r->material();
        if (m) m->SetColor(name, current());
    }
}

void MeshChanger::SetIndexValue() {
    for (auto& f : filters.Get(*this))
        if (f) f->SetMesh(current().get());
}

void PosChanger::SetIndexValue() {
    // Acts on its own transform and has no target list; the position is relative to the parent.
    transform()->SetLocalPosition(current());
}

void RectSizeChanger::SetIndexValue() {
    for (auto& t : targets.Get(*this)) {
        if (!t) continue;
        // x is the width and y the height.
        t->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, current().x);
        t->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, current().y);
    }
}

void ScaleChanger::SetIndexValue() {
    transform()->SetLocalScale(current());
}

void SpriteChanger::SetIndexValue() {
    Apply(current().get());
}

// Separate from SetIndexValue so that ReplaceSprite can show a sprite directly.
void SpriteChanger::Apply(engine::Sprite* sprite) {
    switch (graphicType) {
        case GraphicType::SpriteRender:
            for (auto& r : spriteRenderers.Get(*this))
                if (r) r->SetSprite(sprite);
            break;
        case GraphicType::NineSliceFill:
            for (auto& img : fillImages.Get(*this)) {
                if (!img) continue;
                img->SetSprite(sprite);
                if (autoNativeSize) img->SetNativeSize();
            }
            break;
        case GraphicType::Image:
        default:
            // The default sprite stands in for a missing one in this branch; the two branches
            // above pass null on.
            if (!sprite && defaultSprite) sprite = defaultSprite.get();
            for (auto& img : images.Get(*this)) {
                if (!img) continue;
                img->SetSprite(sprite);
                if (autoNativeSize) img->SetNativeSize();
            }
            break;
    }
}

void SpriteChanger::ReplaceSprite(int idx, engine::Sprite* sprite) {
    if (idx < 0 || idx >= static_cast<int>(values.size())) return;
    values[static_cast<size_t>(idx)] = engine::Ref<engine::Sprite>(sprite);
    // Redraws only if the replaced entry is the one showing; otherwise the new sprite waits for
    // its index.
    if (idx == index) Apply(sprite);
}

void SpriteChanger::ExchangeSprite(int from, int to) {
    const int n = static_cast<int>(values.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return;
    // No entry counts as showing after this, so a following ReplaceSprite stores without
    // redrawing. The exchange itself does not redraw either.
    index = -1;
    auto& a = values[static_cast<size_t>(from)];
    auto& b = values[static_cast<size_t>(to)];
    // Both entries must hold a sprite; with one of them null the list stays as it was.
    if (a && b) std::swap(a, b);
}

void ORVSpriteAssetChanger::SetIndexValue() {
    for (auto& t : targets.Get(*this))
        if (t) t->spriteAsset = current();
}

void TextureChanger::SetIndexValue() {
    for (auto& r : targets.Get(*this)) {
        if (!r) continue;
        // Writes to the renderer's own material, so other renderers keep their texture.
        if (engine::Material* m = r->material()) m->SetTexture(shaderProperty, current().get());
    }
}

void TimelineChanger::SetIndexValue() {
    for (auto& d : targets.Get(*this))
        if (d) d->SetPlayableAsset(current().get());
}

}  // namespace corva::ui
