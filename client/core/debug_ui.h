#pragma once
// The on-screen console on "_Debug". So far only its presence and its switch: the
// diagnostics component adds it and enables it while debugging is on, and disables it
// when debugging goes off.

#include "engine/scene/component.h"

namespace corva::Core::Corva {

class DebugUI : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DebugUI";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
};

}  // namespace corva::Core::Corva
