#include "engine/render/renderer.h"

#include "engine/scene/game_object.h"

namespace engine {

Renderer::Renderer(const Renderer& other)
    : Component(),
      forceRenderingOff_(other.forceRenderingOff_),
      shared_(other.shared_),
      lightmapIndex_(other.lightmapIndex_),
      lightmapScaleOffset_(other.lightmapScaleOffset_),
      shadowCastingMode_(other.shadowCastingMode_),
      sortingOrder_(other.sortingOrder_) {}

Renderer::~Renderer() {
    DropOwnMaterials();
}

void Renderer::OnDestroy() {
    DropOwnMaterials();
}

void Renderer::DropOwnMaterials() {
    for (auto& m : own_) DestroyAsset(m.get());
    own_.clear();
}

bool Renderer::isVisible() const {
    return enabled() && !forceRenderingOff_ && gameObject() && gameObject()->activeInHierarchy();
}

Material* Renderer::sharedMaterial() const {
    return shared_.empty() ? nullptr : shared_[0].get();
}

void Renderer::SetSharedMaterial(Material* material) {
    DropOwnMaterials();
    if (shared_.empty()) shared_.emplace_back();
    shared_[0] = Ref<Material>(material);
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    out.reserve(shared_.size());
    for (const auto& m : shared_) out.push_back(m.get());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    DropOwnMaterials();
    shared_.clear();
    for (Material* m : materials) shared_.emplace_back(m);
}

std::vector<Material*> Renderer::materials() {
    if (own_.size() != shared_.size()) {
        own_.resize(shared_.size());
    }
    std::vector<Material*> out;
    for (size_t i = 0; i < shared_.size(); ++i) {
        if (!own_[i] && shared_[i]) {
            Material* copy = NewAsset<Material>(*shared_[i]);
            copy->SetName(shared_[i]->name() + " (Instance)");
            own_[i] = Ref<Material>(copy);
            shared_[i] = own_[i];
        }
        out.push_back(shared_[i].get());
    }
    return out;
}

Material* Renderer::material() {
    auto all = materials();
    return all.empty() ? nullptr : all[0];
}

}  // namespace engine
