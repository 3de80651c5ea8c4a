/*
 * Runs the fog as a cycle between the main thread and one worker. Update posts a request at
 * intervals (NeedUpdate), the worker drains the revealer queues and runs the buffer pass
 * (UpdateTexture), and a later Update uploads the result and returns to Blending. mBufferLock
 * guards the buffers and active lists, mWakeLock the worker's wait condition, and the queues have
 * their own locks so that adding a revealer does not wait for a pass. RenderImmediately does the
 * whole cycle on the calling thread. Init must succeed before there is anything to draw.
 */
#include "client/map/fow_system.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/picture.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

namespace {

// The pending and active revealer lists, shared by every instance; each pending list has
// its own lock, the active ones are guarded by the buffer lock of the pass.
struct Lists {
    std::vector<FOWSystem::RevealerPtr> mRevealer, mSelectRevealer;
    std::vector<FOWSystem::RevealerPtr> mAdded, mRemoved, mSelectAdded, mSelectRemoved;
    std::mutex addedLock, removedLock, selectAddedLock, selectRemovedLock;
};

Lists& L() {
    static Lists l;
    return l;
}

void Push(std::mutex& m, std::vector<FOWSystem::RevealerPtr>& list, FOWSystem::RevealerPtr r) {
    // Null is dropped here, so the lists hold real revealers and a pass can use them unchecked.
    if (!r) return;
    std::lock_guard lock(m);
    list.push_back(std::move(r));
}

// Moves the pending entries, last to first, into (or out of) the active list.
void Drain(std::mutex& m, std::vector<FOWSystem::RevealerPtr>& pending,
           std::vector<FOWSystem::RevealerPtr>& active, bool add) {
    // Covers just the pending list; the caller must hold the buffer lock for the active one.
    std::lock_guard lock(m);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (add) {
            active.push_back(*it);
        } else if (auto found = std::find(active.begin(), active.end(), *it);
                   found != active.end()) {
            // Erases one entry per request. A revealer that is not in the list is ignored.
            active.erase(found);
        }
    }
    pending.clear();
}

void Shapes(const std::vector<FOWSystem::RevealerPtr>& list, std::vector<RevealShape>& out,
            bool circlesOnly) {
    out.clear();
    // Held for the copying alone, so the main thread can move revealers again while the pass draws
    // from the copies.
    std::lock_guard lock(FOWRevealer::DataLock());
    for (const auto& r : list) {
        RevealShape s;
        // Unlocked reads below: the data lock is held.
        if (auto* rect = dynamic_cast<FOWRectRevealer*>(r.get()); rect && !circlesOnly) {
            // An inactive revealer is left out of this pass but stays in the active list, so
            // switching it on again needs no new add.
            if (!rect->IsActivateUnlocked()) continue;
            s.rectangle = true;
            s.leftBottom = rect->leftBottom();
            s.rightTop = rect->rightTop();
        } else if (auto* c = dynamic_cast<FOWCircleRevealer*>(r.get())) {
            if (!c->IsActivateUnlocked()) continue;
            s.position = c->position();
            s.radius = c->radius();
        } else {
            // Rectangles also end up here when circlesOnly is set, because the circle cast fails
            // for them.
            continue;
        }
        out.push_back(s);
    }
}

}  // namespace

void FOWSystem::AddRevealer(RevealerPtr r) {
    Push(L().addedLock, L().mAdded, std::move(r));
}
void FOWSystem::RemoveRevealer(RevealerPtr r) {
    Push(L().removedLock, L().mRemoved, std::move(r));
}
void FOWSystem::AddSelectRevealer(RevealerPtr r) {
    Push(L().selectAddedLock, L().mSelectAdded, std::move(r));
}
void FOWSystem::RemoveSelectRevealer(RevealerPtr r) {
    Push(L().selectRemovedLock, L().mSelectRemoved, std::move(r));
}

void FOWSystem::ResetStatics() {
    auto& l = L();
    // Takes the four locks together without risk of deadlock. The active lists are not covered by
    // them, so no pass may be running; Clear joins the worker first.
    std::scoped_lock lock(l.addedLock, l.removedLock, l.selectAddedLock, l.selectRemovedLock);
    l.mRevealer.clear();
    l.mSelectRevealer.clear();
    l.mAdded.clear();
    l.mRemoved.clear();
    l.mSelectAdded.clear();
    l.mSelectRemoved.clear();
}

FOWSystem::~FOWSystem() {
    // The thread uses this object, and destroying a std::thread that is still joinable ends the
    // process.
    StopWorker();
}

void FOWSystem::OnCreate() {
    if (auto* t = transform()) t->SetLocalPosition({0, 0, 0});
}

void FOWSystem::OnDispose() {
    StopWorker();
    DropDisplay();
}

// Resetting the texture references matters as well: the next upload then creates textures in the
// size of the new buffers.
void FOWSystem::DropDisplay() {
    {
        std::lock_guard lock(mBufferLock);
        mBuffers.Release();
    }
    engine::DestroyAsset(mTexture.get());
    engine::DestroyAsset(mSelectTexture.get());
    mTexture = {};
    mSelectTexture = {};
}

// Copies the public settings into mPass, which is what the worker reads, so a script may change
// them during a pass. Callers hold the buffer lock.
void FOWSystem::TakeSettings() {
    mPass.map.origin = mOrigin;
    // Texels per world unit: a 512 texture over 512 cells of width 2 gives 0.5.
    mPass.map.worldToTex =
        static_cast<float>(textureSize) / (gridWidth * static_cast<float>(worldSize));
    mPass.map.radiusOffset = radiusOffse;
    mPass.blendTime = textureBlendTime;
    mPass.blur = std::clamp(blurIterations, 0, kMaxBlurIterations);
}

void FOWSystem::Init(int worldW, float gridW, int texSize) {
    // Comes before the checks, so a refused call leaves the fog stopped and empty rather than
    // running with the old set-up.
    Clear();
    if (worldW <= 0 || !(gridW > 0) || texSize <= 0 || texSize > kMaxTextureSize) {
        engine::Log::Error("FOWSystem.Init: world size " + std::to_string(worldW) +
                           ", grid width " + std::to_string(gridW) + ", texture size " +
                           std::to_string(texSize) + " refused");
        return;
    }
    worldSize = worldW;
    gridWidth = gridW;
    textureSize = texSize;
    const engine::Vector3 p = transform() ? transform()->position() : engine::Vector3{};
    const float half = static_cast<float>(worldSize) * gridWidth / 2;
    // The object marks the middle of the map, and the origin is its low corner: 100 cells of width
    // 2 around (0, 0, 0) start at (-100, 0, -100).
    mOrigin = {p.x - half, p.y, p.z - half};
    {
        std::lock_guard lock(mBufferLock);
        mBuffers.Allocate(textureSize);
    }
    // In this state Update may post the first request.
    mState = State::Blending;
    enableRender = enableUpdate = true;
    mThreadWork = true;
    StartWorker();
}

void FOWSystem::Clear() {
    StopWorker();
    DropDisplay();
    ResetStatics();
    enableUpdate = enableRender = false;
}

void FOWSystem::SetThreadWork(bool work) {
    if (work) {
        mThreadWork = true;
        StartWorker();
    } else {
        StopWorker();
    }
}

void FOWSystem::StartWorker() {
    if (mThread.joinable()) {
        // A worker told to stop is joined before a new one starts.
        if (mThreadWork.load()) return;
        StopWorker();
    }
    mThreadWork = true;
    mThread = std::thread([this] { _ThreadLoop(); });
}

void FOWSystem::StopWorker() {
    {
        // Changing the flag under the lock keeps the worker from missing it between testing the
        // condition and going to sleep.
        std::lock_guard lock(mWakeLock);
        mThreadWork = false;
    }
    mWake.notify_all();
    // Outside the wake lock, which the worker needs in order to leave its wait. The caller must
    // not hold mBufferLock either, as the worker may be waiting for it.
    if (mThread.joinable()) mThread.join();
}

void FOWSystem::_ThreadLoop() {
    while (true) {
        {
            std::unique_lock lock(mWakeLock);
            mWake.wait(lock, [this] { return !mThreadWork || mState == State::NeedUpdate; });
            if (!mThreadWork) return;
        }
        std::lock_guard buffers(mBufferLock);
        // A synchronous refresh may have run meanwhile.
        if (mState != State::NeedUpdate) continue;
        const auto start = std::chrono::steady_clock::now();
        // An exception leaving the thread function would end the process. After a failure the
        // state still moves on below, so the cycle does not stall.
        try {
            UpdateBuffer();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("FOWSystem: buffer pass failed: ") + e.what());
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        mElapsed = static_cast<float>(ms) * 0.001f;
        // Set while the buffers are still locked, so an Update that sees it waits until the worker
        // lets go.
        mState = State::UpdateTexture;
    }
}

void FOWSystem::UpdateBuffer() {
    if (mBuffers.empty()) return;
    auto& l = L();
    // Adds go in before removals, for both kinds. A revealer added and removed between two passes
    // thus cancels out, and an active one that is removed, reused from the pool and added again is
    // briefly listed twice, loses one entry and stays.
    Drain(l.addedLock, l.mAdded, l.mRevealer, true);
    Drain(l.removedLock, l.mRemoved, l.mRevealer, false);
    Drain(l.selectAddedLock, l.mSelectAdded, l.mSelectRevealer, true);
    Drain(l.selectRemovedLock, l.mSelectRemoved, l.mSelectRevealer, false);
    // How far the fade has come, plus the duration of the last worker pass: a factor of 0.5, 20 ms
    // and a blend time of 0.2 s give 0.6. A blend time of zero jumps to the end.
    const float f =
        mPass.blendTime > 0
            ? std::clamp(mBlendFactor.load() + mElapsed.load() / mPass.blendTime, 0.0f, 1.0f)
            : 1.0f;
    Shapes(l.mRevealer, mShapes, false);
    Shapes(l.mSelectRevealer, mSelectShapes, true);
    RunBufferPass(mBuffers, mPass.map, mShapes, mSelectShapes, f, mPass.blur);
}

void FOWSystem::UpdateTextureLocked() {
    // While rendering is off the state stays at UpdateTexture, so the finished pass is uploaded
    // once rendering is back on.
    if (!enableRender || mBuffers.empty()) return;
    const int n = mBuffers.size;
    // Textures are created at the first upload. If either is missing, both are replaced, so their
    // sizes match.
    if (!mTexture || !mSelectTexture) {
        auto make = [&](engine::TextureFormat format) {
            auto* t = engine::NewAsset<engine::Texture2D>(n, n, format, false, true);
            t->SetWrapMode(engine::TextureWrapMode::Clamp);
            return engine::Ref<engine::Texture2D>(t);
        };
        engine::DestroyAsset(mTexture.get());
        engine::DestroyAsset(mSelectTexture.get());
        mTexture = make(engine::TextureFormat::ARGB32);
        mSelectTexture = make(engine::TextureFormat::RGBA32);
        mTexture->SetPixels32(mBuffers.last);
        mSelectTexture->SetPixels32(mBuffers.select);
        mTexture->Apply();
        mSelectTexture->Apply();
        mState = State::Blending;
        return;
    }
    if (mState != State::UpdateTexture) return;
    mTexture->SetPixels32(mBuffers.last);
    // The display texture now holds the state reached so far in r and g and the new target in b
    // and a, so the fade starts over.
    mBlendFactor = 0;
    mSelectTexture->SetPixels32(mBuffers.select);
    mTexture->Apply();
    mSelectTexture->Apply();
    mState = State::Blending;
}

void FOWSystem::Update() {
    if (!enableUpdate) return;
    const float dt = engine::Time::deltaTime;
    mBlendFactor = textureBlendTime > 0
                       ? std::clamp(mBlendFactor.load() + dt / textureBlendTime, 0.0f, 1.0f)
                       : 1.0f;
    switch (mState.load()) {
        case State::NeedUpdate:
            // The worker has the buffers; there is nothing to do until it reports back.
            break;
        case State::Blending:
            if (mNextUpdate < engine::Time::time) {
                {
                    // The worker is idle here, so this lock is free.
                    std::lock_guard buffers(mBufferLock);
                    TakeSettings();
                }
                {
                    // The state changes under the wake lock for the same reason as the flag in
                    // StopWorker: otherwise the wake-up could be lost.
                    std::lock_guard lock(mWakeLock);
                    mState = State::NeedUpdate;
                }
                mWake.notify_one();
                mNextUpdate = engine::Time::time + updateFrequency;
            }
            break;
        case State::UpdateTexture: {
            std::lock_guard lock(mBufferLock);
            UpdateTextureLocked();
            break;
        }
    }
}

// Waits for a running pass, then does its own. Moving the state away from NeedUpdate also cancels
// a request the worker has not begun, as it checks the state again once it has the buffers.
void FOWSystem::RenderImmediately() {
    std::lock_guard lock(mBufferLock);
    if (mBuffers.empty()) return;
    TakeSettings();
    UpdateBuffer();
    mState = State::UpdateTexture;
    UpdateTextureLocked();
    // Shows the new state at once instead of fading to it.
    mBlendFactor = 1;
}

FogBuffers FOWSystem::SnapshotBuffers() {
    std::lock_guard lock(mBufferLock);
    return mBuffers;
}

// Counts what passes have drained so far; revealers still queued are not included.
size_t FOWSystem::activeRevealerCount() {
    std::lock_guard lock(mBufferLock);
    return L().mRevealer.size();
}

std::string FOWSystem::SaveBufferToPng(const std::string& folder) {
    auto* dump =
        engine::NewAsset<engine::Texture2D>(0, 0, engine::TextureFormat::ARGB32, false, true);
    {
        std::lock_guard lock(mBufferLock);
        if (mBuffers.empty()) {
            engine::DestroyAsset(dump);
            return {};
        }
        // Sized here because the buffer size may be read only under the lock. Encoding and writing
        // the file happen after it is released, so the disk does not hold up a pass.
        dump->Resize(mBuffers.size, mBuffers.size);
        dump->SetPixels32(mBuffers.last);
    }
    const std::string path = folder + "/CityFogMask.png";
    const bool ok = engine::Picture::FromTexture(*dump, 1).WritePNG(path);
    engine::DestroyAsset(dump);
    return ok ? path : std::string();
}

}  // namespace corva
