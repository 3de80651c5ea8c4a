/*
 * Holds the desktop session, the scene components and the scripted test session. The components
 * keep no session of their own: they ask ArSession::Get() on each call, so the same code runs over
 * either one. The plane manager compares the session's ids with its own list, while the test
 * session moves only when a test calls Finish or ChangeState.
 */
#include "engine/device/ar_session.h"

#include <algorithm>
#include <string>

#include "engine/device/ar_fake.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine::device {

namespace {

// No camera on a desktop: the check answers "unsupported" at once.
class DesktopArSession final : public ArSession {
  public:
    ArSessionState state() const override { return state_; }
    ArNotTrackingReason notTrackingReason() const override {
        return ArNotTrackingReason::Unsupported;
    }
    void CheckAvailability(std::function<void()> done) override {
        state_ = ArSessionState::Unsupported;
        // Runs before this call returns, so the caller must be ready for it; the state is set
        // first so `done` can read it.
        if (done) done();
    }
    void Install(std::function<void()> done) override {
        if (done) done();
    }
    // Nothing is stored, as no change is ever raised; 0 is an id the test session does not hand
    // out, since its ids start at 1.
    int AddStateChanged(std::function<void()>) override { return 0; }
    void RemoveStateChanged(int) override {}
    std::vector<Pose> Raycast(Vector2) const override { return {}; }
    std::vector<int> Planes() const override { return {}; }

  private:
    ArSessionState state_ = ArSessionState::None;
};

}  // namespace

std::shared_ptr<ArSession> ArSession::MakeDesktop() {
    return std::make_shared<DesktopArSession>();
}

bool ArRaycastManager::Raycast(Vector2 screenPoint, std::vector<Pose>& hits) const {
    hits = ArSession::Get().Raycast(screenPoint);
    return !hits.empty();
}

std::vector<GameObject*> ArPlaneManager::trackables() const {
    std::vector<GameObject*> out;
    // Objects destroyed elsewhere are left out; their entries stay until the next Refresh.
    for (const Plane& p : planes_)
        if (GameObject* go = p.object.get()) out.push_back(go);
    return out;
}

// With planes 1 and 2 known and the session reporting 2 and 3, the object of 1 is destroyed, 2 is
// kept and 3 gets a new object.
void ArPlaneManager::Refresh() {
    const std::vector<int> now = ArSession::Get().Planes();
    // Planes the session lost go with their objects.
    std::erase_if(planes_, [&now](const Plane& p) {
        // A tracked plane whose object is gone is dropped too, so the loop below makes it a new
        // one.
        if (std::find(now.begin(), now.end(), p.id) != now.end() && p.object) return false;
        if (GameObject* go = p.object.get()) DestroyImmediate(go);
        return true;
    });
    // Placed after the removal, so a disabled manager still lets go of lost planes.
    if (!enabled()) return;
    for (int id : now) {
        const bool known = std::any_of(planes_.begin(), planes_.end(),
                                       [id](const Plane& p) { return p.id == id; });
        if (known) continue;
        GameObject* go = GameObject::Create("ARPlane " + std::to_string(id));
        go->transform()->SetParent(transform(), false);
        planes_.push_back({id, Ref<GameObject>(go)});
    }
}

void FakeArSession::CheckAvailability(std::function<void()> done) {
    ++checks;
    sessionState = ArSessionState::CheckingAvailability;
    pending_.push_back(std::move(done));
}

void FakeArSession::Install(std::function<void()> done) {
    ++installs;
    sessionState = ArSessionState::Installing;
    pending_.push_back(std::move(done));
}

void FakeArSession::Finish(ArSessionState state) {
    sessionState = state;
    // Taken out before the calls, so a callback that starts an install queues it for the next
    // Finish.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& f : pending)
        if (f) f();
}

int FakeArSession::AddStateChanged(std::function<void()> listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void FakeArSession::RemoveStateChanged(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void FakeArSession::ChangeState(ArSessionState state, ArNotTrackingReason why) {
    sessionState = state;
    reason = why;
    // A copy, so listeners may add or remove listeners while being told.
    auto listeners = listeners_;
    for (auto& [id, f] : listeners)
        if (f) f();
}

std::vector<Pose> FakeArSession::Raycast(Vector2 screenPoint) const {
    ++raycasts;
    std::vector<Pose> hits;
    // Hits follow the order of `planes`; a test lists the nearest first to get that order.
    for (const Plane& p : planes)
        if (p.screenArea.Contains(screenPoint)) hits.push_back(p.pose);
    return hits;
}

std::vector<int> FakeArSession::Planes() const {
    std::vector<int> ids;
    for (const Plane& p : planes) ids.push_back(p.id);
    return ids;
}

}  // namespace engine::device
