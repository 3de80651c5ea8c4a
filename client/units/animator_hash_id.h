#pragma once
// Hashes of the animator parameter names the unit controllers and city walkers write; a
// contract with the animator assets. Hashed once, at first use.

#include "engine/anim/animator_controller.h"

namespace lua {
class Module;
}

namespace corva {

struct AnimatorHashID {
    static inline const int move = engine::StringToHash("move");
    static inline const int stand = engine::StringToHash("stand");
    static inline const int orientation = engine::StringToHash("orientation");
    static inline const int moveType = engine::StringToHash("moveType");
    static inline const int moveBlendParam = engine::StringToHash("moveBlendParam");
    static inline const int moveBlend = engine::StringToHash("moveBlend");

    static void Bind(lua::Module& m);
};

}  // namespace corva
