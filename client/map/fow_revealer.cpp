/*
 * Locked access to the data of circle and rectangle revealers. The setters and getters here take
 * one mutex shared by the whole class family, so a reader can hold it once and copy many revealers
 * in a consistent state.
 */
#include "client/map/fow_revealer.h"

namespace corva {

// Not recursive: code that holds it must use the unlocked accessors, since a getter such as
// GetRadius() would lock it a second time.
std::mutex& FOWRevealer::DataLock() {
    static std::mutex m;
    return m;
}

bool FOWRevealer::IsActivate() const {
    std::lock_guard lock(DataLock());
    return mIsActivate;
}

void FOWRevealer::SetActivate(bool active) {
    std::lock_guard lock(DataLock());
    mIsActivate = active;
}

int FOWRevealer::GetAreaId() const {
    std::lock_guard lock(DataLock());
    return mAreaId;
}

void FOWRevealer::SetAreaId(int id) {
    std::lock_guard lock(DataLock());
    mAreaId = id;
}

engine::Vector3 FOWCircleRevealer::GetPosition() const {
    std::lock_guard lock(DataLock());
    return mPosition;
}

float FOWCircleRevealer::GetRadius() const {
    std::lock_guard lock(DataLock());
    return mRadius;
}

void FOWCircleRevealer::UpdateData(engine::Vector3 position) {
    std::lock_guard lock(DataLock());
    mPosition = position;
}

// One lock spans the four writes, so a pass cannot pair a new centre with an old radius.
void FOWCircleRevealer::InitInfo(engine::Vector3 position, float radius, int areaId) {
    std::lock_guard lock(DataLock());
    mPosition = position;
    mRadius = radius;
    mAreaId = areaId;
    mIsActivate = true;
}

engine::Vector3 FOWRectRevealer::GetLeftBottom() const {
    std::lock_guard lock(DataLock());
    return mLeftBottom;
}

engine::Vector3 FOWRectRevealer::GetRightTop() const {
    std::lock_guard lock(DataLock());
    return mRightTop;
}

void FOWRectRevealer::InitInfo(engine::Vector3 lb, engine::Vector3 rt, int areaId) {
    std::lock_guard lock(DataLock());
    mLeftBottom = lb;
    mRightTop = rt;
    mAreaId = areaId;
    mIsActivate = true;
}

}  // namespace corva
