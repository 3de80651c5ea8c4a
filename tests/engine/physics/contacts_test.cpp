// Contact bookkeeping per fixed step: Enter once, Stay each step, Exit once; triggers versus
// collisions; the rigidbody rule; disabled colliders and inactive objects; delivery to every
// receiving component; direct dispatch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/contacts.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

// Writes "Enter:Other" and the like, with the other side's object name.
class Recorder : public engine::Component, public engine::ContactReceiver {
  public:
    std::string_view TypeName() const override { return "Recorder"; }
    // Kept in order of arrival, so tests compare whole lists and notice extra, missing or swapped
    // events.
    std::vector<std::string> events;
    void OnTriggerEnter(engine::Collider& o) override { Add("TriggerEnter", o.gameObject()); }
    void OnTriggerStay(engine::Collider& o) override { Add("TriggerStay", o.gameObject()); }
    void OnTriggerExit(engine::Collider& o) override { Add("TriggerExit", o.gameObject()); }
    void OnCollisionEnter(const engine::Collision& c) override { AddCollision("Enter", c); }
    void OnCollisionStay(const engine::Collision& c) override { AddCollision("Stay", c); }
    void OnCollisionExit(const engine::Collision& c) override { AddCollision("Exit", c); }

  private:
    void Add(const char* what, engine::GameObject* other) {
        events.push_back(std::string(what) + ":" + other->name());
    }
    // Holds for Exit as well as Enter and Stay: the collision names the other side consistently
    // and carries exactly one contact. The checks do not abort, so the event is still recorded
    // when one fails.
    void AddCollision(const char* what, const engine::Collision& c) {
        EXPECT_EQ(c.collider->gameObject(), c.gameObject);
        EXPECT_EQ(c.contacts.size(), 1u);
        // The temporary string lives until the end of this statement, long enough for Add to copy
        // it.
        Add((std::string("Collision") + what).c_str(), c.gameObject);
    }
};

// Two objects stand 10 units apart, each with a collider and a recorder, and only the mover has a
// body. Tests move the mover by hand between steps, so each step sees a settled position, and a
// pair is reported from both sides through moverLog and zoneLog.
class ContactsTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
        mover = engine::GameObject::Create("Mover");
        moverBox = mover->AddComponent<engine::BoxCollider>();
        body = mover->AddComponent<engine::Rigidbody>();
        // Without this the body could fall between steps and leave the zone on its own.
        body->useGravity = false;
        moverLog = mover->AddComponent<Recorder>();
        zone = engine::GameObject::Create("Zone");
        zone->transform()->SetPosition({10, 0, 0});
        zoneBall = zone->AddComponent<engine::SphereCollider>();
        zoneBall->radius = 1;
        zoneLog = zone->AddComponent<Recorder>();
    }
    // One fixed step per frame.
    void Steps(int n) { Frames(n, engine::Time::fixedDeltaTime); }
    // Puts both centres on the same point, so the overlap does not depend on the exact collider
    // sizes.
    void Inside() { mover->transform()->SetPosition({10, 0, 0}); }
    void Outside() { mover->transform()->SetPosition({0, 0, 0}); }

    engine::GameObject *mover, *zone;
    engine::BoxCollider* moverBox;
    engine::SphereCollider* zoneBall;
    // Null for part of ThePairNeedsABody, which destroys the body and adds a new one.
    engine::Rigidbody* body;
    Recorder *moverLog, *zoneLog;
};

using Events = std::vector<std::string>;

// The first step, while apart, records nothing. Three steps inside give Enter, Stay, Stay; of the
// two outside, the first gives Exit and the second nothing, which shows that Exit comes once.
TEST_F(ContactsTest, TriggerEnterStayExit) {
    zoneBall->isTrigger = true;
    Steps(1);
    Inside();
    Steps(3);
    Outside();
    Steps(2);
    EXPECT_EQ(moverLog->events, (Events{"TriggerEnter:Zone", "TriggerStay:Zone", "TriggerStay:Zone",
                                        "TriggerExit:Zone"}));
    EXPECT_EQ(zoneLog->events, (Events{"TriggerEnter:Mover", "TriggerStay:Mover",
                                       "TriggerStay:Mover", "TriggerExit:Mover"}));
}

// The zone hears the collision although it has no body: one on either side serves the pair. Two
// steps inside and one outside give Enter, Stay and Exit.
TEST_F(ContactsTest, CollisionsCarryTheOtherSide) {
    Inside();
    Steps(2);
    Outside();
    Steps(1);
    EXPECT_EQ(zoneLog->events,
              (Events{"CollisionEnter:Mover", "CollisionStay:Mover", "CollisionExit:Mover"}));
    EXPECT_EQ(moverLog->events.size(), 3u);
}

TEST_F(ContactsTest, ThePairNeedsABody) {
    struct Case {
        bool body, kinematic, trigger;
        size_t events;
    } cases[] = {
        {false, false, false, 0},  // no body: nothing
        {false, false, true, 0},
        {true, true, false, 0},  // a kinematic body alone does not collide
        {true, true, true, 2},   // but it does trigger
        {true, false, false, 2},
    };
    // Each case starts apart. The step outside lets an overlap left by the case before deliver its
    // Exit, and the log is cleared only after that; otherwise the Exit would be counted here. Two
    // steps inside then yield either nothing or Enter plus Stay, hence the counts of 0 and 2.
    for (const Case& c : cases) {
        Outside();
        Steps(1);
        moverLog->events.clear();
        if (!c.body) {
            // Destroyed at once so that the steps below already run without a body. Clearing the
            // pointer avoids a dangling one and tells the end of the loop to add a replacement.
            engine::DestroyImmediate(body);
            body = nullptr;
        } else if (body) {
            body->isKinematic = c.kinematic;
        }
        // Changed while the two are apart, so the whole overlap is reported as one kind, trigger
        // or collision.
        zoneBall->isTrigger = c.trigger;
        Inside();
        Steps(2);
        EXPECT_EQ(moverLog->events.size(), c.events)
            << "body " << c.body << " kinematic " << c.kinematic << " trigger " << c.trigger;
        // Restores the body for the next case, which sets isKinematic again before it steps.
        if (!body) body = mover->AddComponent<engine::Rigidbody>();
    }
}

TEST_F(ContactsTest, DisableDuringOverlapEndsWithoutExit) {
    zoneBall->isTrigger = true;
    Inside();
    Steps(2);
    zoneBall->SetEnabled(false);
    Steps(2);
    EXPECT_EQ(moverLog->events, (Events{"TriggerEnter:Zone", "TriggerStay:Zone"}))
        << "a disabled collider reports nothing, not even its Exit";
    // The pair was forgotten while the collider was off, so the overlap begins again with Enter
    // and does not resume with Stay, although nothing has moved.
    zoneBall->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(moverLog->events.back(), "TriggerEnter:Zone") << "a new overlap";

    // The overlap is live when the log is cleared. Comparing the whole list then shows that
    // deactivating the mover gave no Exit and that its return gave a single Enter.
    moverLog->events.clear();
    mover->SetActive(false);
    Steps(2);
    mover->SetActive(true);
    Steps(1);
    EXPECT_EQ(moverLog->events, (Events{"TriggerEnter:Zone"})) << "inactive objects hear nothing";
}

TEST_F(ContactsTest, EveryReceivingComponentHears) {
    zoneBall->isTrigger = true;
    auto* second = mover->AddComponent<Recorder>();
    // Only the receiver is disabled; its object and collider stay active, so contacts are still
    // found. Disabling the collider instead silences the pair, as the test above shows.
    second->SetEnabled(false);
    Inside();
    Steps(1);
    EXPECT_EQ(moverLog->events, (Events{"TriggerEnter:Zone"}));
    EXPECT_EQ(second->events, (Events{"TriggerEnter:Zone"})) << "disabled components hear too";
}

// Dispatch needs neither a step nor an overlap: the two are 10 units apart throughout. The first
// collider is the side that hears and the second is the one it is told about.
TEST_F(ContactsTest, DirectDispatch) {
    engine::Physics::DispatchContact(engine::ContactEvent::TriggerStay, *moverBox, *zoneBall);
    engine::Physics::DispatchContact(engine::ContactEvent::CollisionExit, *moverBox, *zoneBall);
    EXPECT_EQ(moverLog->events, (Events{"TriggerStay:Zone", "CollisionExit:Zone"}));
    EXPECT_TRUE(zoneLog->events.empty()) << "only self's object hears";
    // A disabled first collider delivers nothing, so the count stays at the two events sent
    // before.
    moverBox->SetEnabled(false);
    engine::Physics::DispatchContact(engine::ContactEvent::TriggerEnter, *moverBox, *zoneBall);
    EXPECT_EQ(moverLog->events.size(), 2u);
}

TEST_F(ContactsTest, MeshCollidersUseTheBoxAroundTheirVertices) {
    auto* mesh = engine::NewAsset<engine::Mesh>("Baked");
    // Two opposite corners and no triangles are enough, since only the bounds count: the box spans
    // y from -1 to 2, not centred on the object.
    const Vector3 corners[] = {{-1, -1, -1}, {1, 2, 1}};
    mesh->SetVertices(corners);
    auto* other = engine::GameObject::Create("MeshObject");
    other->transform()->SetPosition({0, 0, 20});
    auto* mc = other->AddComponent<engine::MeshCollider>();
    mc->SetSharedMesh(mesh);
    mc->isTrigger = true;
    // The mesh box ends at y = 2, so the mover at 2.4 touches it only by reaching more than 0.4
    // below its own centre. A box centred on the object with the same height would end at 1.5.
    mover->transform()->SetPosition({0, 2.4f, 20});
    Steps(1);
    EXPECT_EQ(moverLog->events, (Events{"TriggerEnter:MeshObject"}));
    engine::RaycastHit hit;
    ASSERT_TRUE(mc->Raycast(engine::Ray({0, 10, 20}, {0, -1, 0}), 100, hit));
    // From y = 10 down to the top of the box at y = 2.
    EXPECT_FLOAT_EQ(hit.distance, 8);
}

}  // namespace
}  // namespace corva
