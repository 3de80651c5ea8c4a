#pragma once
// One pack-battle troop group marching along a march line, its members heading for their
// places in the formation at the next control point. The per-frame step runs on a worker of
// the pool by default; the state it reads and writes lives in a block shared with the queued
// steps, so a destroyed group or a replaced line is never touched by a step still queued.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "client/minigames/vorn_war_records.h"
#include "engine/scene/component.h"

namespace corva {

class VornWarThreadBody;

// Everything a step touches; one lock guards all of it.
struct VornWarGroupState {
    std::mutex lock;
    VornWarBuildMarchLine marchLine;
    int memberCount = 0;  // offsets of the first control point
    int curIndex = -1;
    engine::Vector3 curDir;
    float moveSpeed = 1;
    bool IsArrived = false;
    std::vector<engine::Vector3> curSubPosList;
    std::vector<VornWarTrfInfo> curSubTrfList;
    engine::Quaternion curRotation = engine::Quaternion::identity();
    engine::Vector3 curLocalPosition;
    uint64_t generation = 0;
    bool destroyed = false;
    // Steps queued and not yet run or discarded; a worker is swapped only when none is.
    std::atomic<int> pending{0};
};

namespace vorn_war {

// The group step over dt from position g (caller holds the lock). Returns the facing when
// the group moved.
std::optional<engine::Quaternion> GroupStep(VornWarGroupState& s, engine::Vector3& g, float dt);
// The member step of member i from (p, r) over dt; withZeroTest false is the position-only
// form, which turns the formation by the identity when the member stands on the last point.
void MemberStep(const VornWarGroupState& s, int i, engine::Vector3& p, engine::Quaternion* r,
                float dt, bool withZeroTest);
// One worker step: the group step from curLocalPosition, then every member in order.
void WorkerStep(VornWarGroupState& s, float dt);

}  // namespace vorn_war

class VornWarTroopGroup : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarTroopGroup";
    std::string_view TypeName() const override { return kTypeName; }
    VornWarTroopGroup();
    VornWarTroopGroup(const VornWarTroopGroup& other);
    ~VornWarTroopGroup() override;

    bool useThread = true;
    std::shared_ptr<VornWarThreadBody> curTaskThread;

    // Fails (to the calling script) for a line whose later points carry fewer member
    // offsets than its first, or with a coordinate that is not finite; nothing changes then.
    void SetMarchLine(const VornWarBuildMarchLine& line);
    VornWarTrfInfo GetMemberPosAndRot(int index);
    engine::Vector3 GetMemberVector(int index);
    engine::Vector3 GetDir();
    void ExecSubPosAndRot(int index, float dt);
    void AddThreadTask();

    // The shared fields, each read and written under the group lock.
    VornWarBuildMarchLine marchLine() const;
    int curIndex() const;
    void SetCurIndex(int v);
    engine::Vector3 curDir() const;
    void SetCurDir(engine::Vector3 v);
    float moveSpeed() const;
    void SetMoveSpeed(float v);
    bool IsArrived() const;
    void SetIsArrived(bool v);
    std::vector<engine::Vector3> curSubPosList() const;
    std::vector<VornWarTrfInfo> curSubTrfList() const;
    engine::Quaternion curRotation() const;
    engine::Vector3 curLocalPosition() const;

    const std::shared_ptr<VornWarGroupState>& state() const { return state_; }

    template <class D>
    static void Describe(D& d) {
        using C = VornWarTroopGroup;
        d.template Base<engine::Component>();
        d.Field("useThread", &C::useThread);
        d.Stored("moveSpeed", &C::moveSpeed, &C::SetMoveSpeed);
        d.ScriptProperty("marchLine", &C::marchLine, &C::SetMarchLine);
        d.ScriptProperty("curIndex", &C::curIndex, &C::SetCurIndex);
        d.ScriptProperty("curDir", &C::curDir, &C::SetCurDir);
        d.ScriptProperty("moveSpeed", &C::moveSpeed, &C::SetMoveSpeed);
        d.ScriptProperty("IsArrived", &C::IsArrived, &C::SetIsArrived);
        d.Method("SetMarchLine", &C::SetMarchLine);
        d.Method("GetMemberPosAndRot", &C::GetMemberPosAndRot);
        d.Method("GetMemberVector", &C::GetMemberVector);
        d.Method("GetDir", &C::GetDir);
        d.Method("ExecSubPosAndRot", &C::ExecSubPosAndRot);
        d.Method("AddThreadTask", &C::AddThreadTask);
    }

    // The frame steps (public so the benchmarks can time the main thread's share alone).
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void ReleaseWorker();
    int CheckedIndex(int index, size_t size) const;

    std::shared_ptr<VornWarGroupState> state_;
    // A disable asked for a new worker while steps were still queued on the old one.
    bool releaseWhenIdle_ = false;
};

}  // namespace corva
