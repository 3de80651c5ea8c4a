#pragma once
// Troop groups, march lines and the pool for the mini-game tests: a manual clock, the
// mini-game types registered, and the pool's workers stopped at the end of each test.

#include <initializer_list>
#include <string>
#include <vector>

#include "client/minigames/minigames_types.h"
#include "client/minigames/vorn_war_thread_pool.h"
#include "client/minigames/vorn_war_troop_group.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {

// A line through `points`, every point carrying the same member offsets.
inline VornWarBuildMarchLine Line(std::initializer_list<engine::Vector3> points,
                                  std::vector<engine::Vector3> offsets, std::string key = "1_2") {
    VornWarBuildMarchLine l;
    l.key = std::move(key);
    for (engine::Vector3 p : points) l.ctrlPoints.push_back({p, offsets});
    return l;
}

class MinigamesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::MainThread::Set();
        RegisterMinigamesTypes();
    }
    void TearDown() override {
        if (VornWarThreadPool::IsCreated()) VornWarThreadPool::GetInstance()->StopAllThread();
        EngineTest::TearDown();
    }
    VornWarTroopGroup* Group(const std::string& name, const VornWarBuildMarchLine& line,
                             bool useThread = true, float speed = 1) {
        engine::GameObject* go = engine::GameObject::Create(name);
        auto* g = go->AddComponent<VornWarTroopGroup>();
        g->useThread = useThread;
        g->SetMoveSpeed(speed);
        g->SetMarchLine(line);
        return g;
    }
    VornWarThreadPool* Pool() { return VornWarThreadPool::GetInstance(); }
};

}  // namespace corva::testing
