#pragma once
// Type tests for loads by type without building the asset first: a query says whether an
// object of a stored kind would be a T.

#include <type_traits>

#include "engine/scene/object.h"

namespace engine {

class GameObject;

struct AssetTypeQuery {
    // Null accepts every kind.
    bool (*accepts)(const Object* prototype) = nullptr;
    bool acceptsGameObject = true;

    template <class T>
    static AssetTypeQuery Of() {
        if constexpr (std::is_same_v<T, Object>) {
            return {};
        } else {
            return {[](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; },
                    std::is_base_of_v<T, GameObject>};
        }
    }
};

}  // namespace engine
