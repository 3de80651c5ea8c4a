#include "engine/render/renderer.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template_fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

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

namespace {

void ReadRenderer(Renderer& r, const nlohmann::json& f, TemplateContext& ctx) {
    if (auto it = f.find("material"); it != f.end())
        r.SetSharedMaterial(ctx.Resolve<Material>(*it));
    if (auto it = f.find("materials"); it != f.end() && it->is_array()) {
        std::vector<Material*> ms;
        for (const auto& m : *it) ms.push_back(ctx.Resolve<Material>(m));
        r.SetSharedMaterials(ms);
    }
    r.SetForceRenderingOff(f.value("forceRenderingOff", false));
    r.SetLightmapIndex(f.value("lightmapIndex", -1));
    if (auto it = f.find("lightmapScaleOffset"); it != f.end()) {
        auto v = it->get<std::vector<float>>();
        if (v.size() == 4) r.SetLightmapScaleOffset({v[0], v[1], v[2], v[3]});
    }
    r.SetShadowCastingMode(static_cast<ShadowCastingMode>(f.value("shadowCastingMode", 1)));
    r.SetSortingOrder(f.value("sortingOrder", 0));
}

}  // namespace

void Renderer::RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<Renderer>("Renderer");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    TemplateFields::Register<Renderer>("Renderer", ReadRenderer);
    TemplateFields::Register<MeshRenderer>("MeshRenderer", ReadRenderer);
    TemplateFields::Register<SpriteRenderer>(
        "SpriteRenderer", [](SpriteRenderer& r, const nlohmann::json& f, TemplateContext& ctx) {
            ReadRenderer(r, f, ctx);
            if (auto it = f.find("sprite"); it != f.end()) r.SetSprite(ctx.Resolve<Sprite>(*it));
            if (auto it = f.find("color"); it != f.end()) {
                auto v = it->get<std::vector<float>>();
                if (v.size() == 4) r.SetColor({v[0], v[1], v[2], v[3]});
            }
        });
}

namespace {
// Templates read from bundles need the types before the first load.
const bool kRegistered = (Renderer::RegisterTypes(), true);
}  // namespace

}  // namespace engine
