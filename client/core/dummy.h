#pragma once
// An empty component: something to put on an object where one is needed and nothing done.

#include "engine/scene/component.h"

namespace corva {

class Dummy : public engine::Component {
public:
    void Start() override {}
    void Update() override {}
};

}  // namespace corva
