// The renderer members of GameHelper: what "every renderer under an object" means for all of
// them (the object's own and those of its active descendants), and the sorting order.

#include <stdexcept>

#include "client/core/collection_pool.h"
#include "client/scripting/game_helper.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "lua/binder.h"

namespace corva {

void GameHelper::CollectRenderers(engine::GameObject* obj, std::vector<engine::Renderer*>& out) {
    if (!obj) throw std::invalid_argument("the object is null");
    out.clear();
    for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>(false))
        out.push_back(r);
}

void GameHelper::SetRenderSortingOrder(engine::GameObject* obj, int sortingOrder) {
    auto list = Core::ListPool<engine::Renderer*>::Get();
    CollectRenderers(obj, *list);
    for (engine::Renderer* r : *list) r->SetSortingOrder(sortingOrder);
    Core::ListPool<engine::Renderer*>::Release(std::move(list));
}

void GameHelper::BindRenderers(lua::Module& m) {
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("SetRenderSortingOrder", &GameHelper::SetRenderSortingOrder);
}

}  // namespace corva
