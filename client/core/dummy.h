#pragma once
// An empty component: something to put on an object where one is needed and nothing done.

#include "engine/scene/component.h"

namespace corva {

class Dummy : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Dummy";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
    void Start() override {}
    void Update() override {}
};

}  // namespace corva
