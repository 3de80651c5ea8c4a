#include "engine/render/sprite.h"

namespace engine {

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::string name) {
    auto* s = NewAsset<Sprite>();
    s->SetName(std::move(name));
    s->Set(Ref<Texture2D>(texture), rect, pivot, pixelsPerUnit);
    return s;
}

}  // namespace engine
