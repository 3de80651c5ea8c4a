#pragma once
// The on-screen console on "_Debug". So far only its presence and its switch: the
// diagnostics component adds it and enables it while debugging is on, and disables it
// when debugging goes off.

#include "engine/scene/component.h"

namespace corva::Core::Corva {

class DebugUI : public engine::Component {};

}  // namespace corva::Core::Corva
