#pragma once
// A script function as a delegate, for the callback members the scripts set.

#include "client/core/delegate.h"
#include "lua/value.h"

namespace corva {

// nil clears; two delegates made from one function compare equal.
template <class... A>
Delegate<void(A...)> FromLua(const lua::Function<void(A...)>& f) {
    if (!f) return nullptr;
    return Delegate<void(A...)>(f);
}

}  // namespace corva
