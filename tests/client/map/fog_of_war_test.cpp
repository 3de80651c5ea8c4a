// The texture fog of war: texel maths against a plain reference, the explored state, the
// worker's cycle and the scripts' manager.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "client/core/core_fixture.h"
#include "client/map/fow_buffers.h"
#include "client/map/fow_logic_mgr.h"
#include "client/map/fow_system.h"
#include "engine/render/material.h"
#include "engine/render/picture.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {
namespace {

using engine::Vector3;

// ---- texel maths ----

FogMapping Texels(int size = 100) {
    FogMapping m;
    // With the default origin and no radius offset, coordinates in the texel tests can be read
    // directly as columns and rows.
    m.worldToTex = 1;  // world units are texels
    (void)size;
    return m;
}

std::vector<std::pair<int, int>> Revealed(const FogBuffers& b) {
    std::vector<std::pair<int, int>> out;
    // Rows are the outer loop, so expected lists must be ordered by y and then x to compare equal.
    for (int y = 0; y < b.size; ++y)
        for (int x = 0; x < b.size; ++x)
            if (b.now[static_cast<size_t>(y) * b.size + x].r) out.emplace_back(x, y);
    return out;
}

TEST(FogTexels, CirclesRectanglesAndTheBlurOnWorkedCases) {
    FogBuffers b;
    b.Allocate(20);
    // r = 1.5 at (10, 10): bounds round(8.5) = 8 .. round(11.5) = 12 (halves to even), rr = 2.
    RevealCircle(b.now, b.size, Texels(), {10, 0, 10}, 1.5f);
    // The squared distance must be below 2: the centre and its four side neighbours pass with 0
    // and 1, while the diagonals at exactly 2 do not.
    EXPECT_EQ(Revealed(b),
              (std::vector<std::pair<int, int>>{{10, 9}, {9, 10}, {10, 10}, {11, 10}, {10, 11}}));
    // Allocate also clears, so the circle above leaves nothing in the rectangle's result.
    b.Allocate(20);
    // Rectangle corners are cut to whole texels, not rounded, and the far edge is exclusive: 2.9
    // to 5.1 covers columns 2 to 4, and 3.9 to 6.1 covers rows 3 to 5.
    RevealRect(b.now, b.size, Texels(), {2.9f, 0, 3.9f}, {5.1f, 0, 6.1f});
    std::vector<std::pair<int, int>> rect;
    for (int y = 3; y <= 5; ++y)
        for (int x = 2; x <= 4; ++x) rect.emplace_back(x, y);
    EXPECT_EQ(Revealed(b), rect);

    b.Allocate(20);
    // One full texel spread over nine gives 255 / 9 = 28 after the fraction is dropped.
    b.now[10 * 20 + 10].r = 255;
    BlurVisibility(b);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(b.now[static_cast<size_t>(y) * 20 + x].r,
                      std::abs(x - 10) <= 1 && std::abs(y - 10) <= 1 ? 28 : 0);
    // The default fog: 100 texels over 100 grid units of 0.08 world units.
    EXPECT_FLOAT_EQ(100 / (0.08f * 100), 12.5f);
}

// A disc measured from its true centre, for centres anywhere.
std::vector<std::pair<int, int>> TrueDisc(int size, float px, float pz, float r) {
    std::vector<std::pair<int, int>> out;
    // The centre stays where it is even when it lies off the texture; only the loops below are
    // clamped. Moving the centre to the edge would draw a different disc.
    const double cx = std::nearbyint(px), cy = std::nearbyint(pz), rr = std::nearbyint(r * r);
    const int x0 = static_cast<int>(std::nearbyint(px - r)),
              x1 = static_cast<int>(std::nearbyint(px + r));
    const int y0 = static_cast<int>(std::nearbyint(pz - r)),
              y1 = static_cast<int>(std::nearbyint(pz + r));
    for (int y = std::max(y0, 0); y < std::min(y1, size); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, size); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < rr) out.emplace_back(x, y);
    return out;
}

TEST(FogTexels, ACircleCentredOutsideTheTextureRevealsOnlyItsDisc) {
    FogBuffers b;
    b.Allocate(40);
    // Bounds reach from -45 to 5, so columns 0 to 4 are touched. At column 4 the distance is 24,
    // which leaves dy * dy < 625 - 576 = 49, or |dy| < 7.
    RevealCircle(b.now, b.size, Texels(), {-20, 0, 20}, 25);
    EXPECT_EQ(Revealed(b), TrueDisc(40, -20, 20, 25));
    // Column 0 lies 20 from the centre: |dy| < 15 there, not the whole radius.
    for (auto [x, y] : Revealed(b)) {
        if (x == 0) {
            EXPECT_LT(std::abs(y - 20), 15);
        }
    }
}

TEST(FogTexels, ExtremeShapesCostOnlyTheTexture) {
    FogBuffers b;
    b.Allocate(64);
    const auto start = std::chrono::steady_clock::now();
    // Unclamped, this circle would span 2e7 x 2e7 texels, and its squared radius of 1e14 does not
    // fit 32 bits. The bounds have to be limited to the texture before the loops, and the
    // comparison needs a wider type.
    RevealCircle(b.now, b.size, Texels(), {32, 0, 32}, 1e7f);
    RevealRect(b.now, b.size, Texels(), {-1e30f, 0, -1e30f}, {1e30f, 0, 1e30f});
    RevealCircle(b.now, b.size, Texels(), {1e30f, 0, -1e30f}, 1e30f);
    // NaN fails ordinary comparisons and has no integer value, so it must be handled before it
    // turns into loop bounds.
    RevealCircle(b.now, b.size, Texels(), {NAN, 0, 0}, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The first circle alone covers the texture, whose farthest corner is about 45 from its
    // centre; the shapes after it can only add.
    EXPECT_EQ(Revealed(b).size(), 64u * 64);
}

// The pass written plainly, for comparison.
void ReferencePass(FogBuffers& b, const FogMapping& m, const std::vector<RevealShape>& shapes,
                   const std::vector<RevealShape>& sel, float f, int blur) {
    const int n = b.size;
    for (size_t i = 0; i < b.last.size(); ++i) {
        // The fraction is cut off, not rounded: from 0 to 28 at 0.35 is 9.8 and stores 9, while
        // from 28 to 0 is 18.2 and stores 18. An implementation that rounds would differ by one.
        auto lerp = [f](int a, int c) { return static_cast<uint8_t>(a + (c - a) * f); };
        b.last[i] = {lerp(b.last[i].r, b.now[i].r), lerp(b.last[i].g, b.now[i].g),
                     lerp(b.last[i].b, b.now[i].b), lerp(b.last[i].a, b.now[i].a)};
        // Only r is cleared. The g channel carries what has been explored from pass to pass, and
        // clearing it would make the map forget. The blend above has to read the old r first.
        b.now[i].r = 0;
        b.select[i].r = 0;
    }
    auto inCircle = [&](const RevealShape& s, int x, int y) {
        const float px = (s.position.x - m.origin.x) * m.worldToTex;
        const float pz = (s.position.z - m.origin.z) * m.worldToTex;
        // The offset is taken off in texels, after scaling. A radius of 0 with an offset of 0.5
        // becomes -0.5, whose lower bound is not below its upper bound, so nothing is revealed.
        const float r = s.radius * m.worldToTex - m.radiusOffset;
        const double cx = std::nearbyint(px), cy = std::nearbyint(pz);
        return x >= std::nearbyint(px - r) && x < std::nearbyint(px + r) &&
               y >= std::nearbyint(pz - r) && y < std::nearbyint(pz + r) &&
               (x - cx) * (x - cx) + (y - cy) * (y - cy) < std::nearbyint(r * r);
    };
    for (const auto& s : shapes) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                bool in;
                if (s.rectangle) {
                    // Truncation goes towards zero, so a corner slightly below the origin lands on
                    // texel 0, not on -1.
                    const float x0 = std::trunc((s.leftBottom.x - m.origin.x) * m.worldToTex);
                    const float y0 = std::trunc((s.leftBottom.z - m.origin.z) * m.worldToTex);
                    const float x1 = std::trunc((s.rightTop.x - m.origin.x) * m.worldToTex);
                    const float y1 = std::trunc((s.rightTop.z - m.origin.z) * m.worldToTex);
                    in = x >= x0 && x < x1 && y >= y0 && y < y1;
                } else {
                    in = inCircle(s, x, y);
                }
                if (in) b.now[static_cast<size_t>(y) * n + x].r = 255;
            }
        }
    }
    for (int k = 0; k < blur; ++k) {
        // Sums read the values from before this round while results go to a copy; writing in place
        // would feed blurred texels into their neighbours.
        std::vector<engine::Color32> out = b.now;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += b.now[static_cast<size_t>(std::clamp(y + dy, 0, n - 1)) * n +
                                     std::clamp(x + dx, 0, n - 1)]
                                   .r;
                out[static_cast<size_t>(y) * n + x].r = static_cast<uint8_t>(sum / 9);
            }
        }
        b.now = out;
    }
    // Explored takes the maximum after the blur, so it remembers the softened edge and never
    // falls.
    for (auto& t : b.now) t.g = std::max(t.g, t.r);
    // This overwrites the b and a that the blend just wrote: r and g of last keep the blended
    // older state, b and a hold the new visible and explored values.
    for (size_t i = 0; i < b.last.size(); ++i) b.last[i].b = b.now[i].r, b.last[i].a = b.now[i].g;
    // Selection circles are drawn after the blur into their own buffer, so they stay sharp and do
    // not count as explored.
    for (const auto& c : sel)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (inCircle(c, x, y)) b.select[static_cast<size_t>(y) * n + x].r = 255;
}

TEST(FogTexels, PassesMatchAPlainReferenceAndKeepTheExploredState) {
    std::mt19937 rng(11);
    FogMapping m;
    m.origin = {-4, 0, -4};
    m.worldToTex = 12.5f;
    m.radiusOffset = 0.5f;
    FogBuffers ours, ref;
    ours.Allocate(48);
    ref.Allocate(48);
    // World -4..-0.16 is the texture; a little beyond it as well.
    auto coord = [&] { return static_cast<float>(rng() % 450) / 100.0f - 4.2f; };
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<RevealShape> shapes, sel;
        // Only pass 1 reveals anything. Pass 0 checks the empty start, and the later passes check
        // how the visible part fades while the explored part stays.
        for (int i = 0; i < (pass == 1 ? 4 : 0); ++i) {
            RevealShape s;
            s.rectangle = rng() % 3 == 0;
            s.position = {coord(), 0, coord()};
            s.radius = static_cast<float>(rng() % 300) / 100.0f;
            s.leftBottom = {coord(), 0, coord()};
            s.rightTop = s.leftBottom + Vector3{2, 0, 1.5f};
            shapes.push_back(s);
        }
        sel.push_back({false, {coord(), 0, coord()}, 1.0f, {}, {}});
        // Odd passes blend by 0.35 and blur twice, even passes blend fully and blur once, so
        // partial blends and repeated blurs are compared as well.
        const float f = pass % 2 ? 0.35f : 1.0f;
        RunBufferPass(ours, m, shapes, sel, f, 1 + pass % 2);
        ReferencePass(ref, m, shapes, sel, f, 1 + pass % 2);
        // Both buffer sets live through all six passes, so a difference in one pass would also
        // carry into the next.
        ASSERT_EQ(ours.last, ref.last) << "pass " << pass;
        ASSERT_EQ(ours.select, ref.select) << "pass " << pass;
    }
    // Seen in pass 1 only, still explored in every later pass.
    bool explored = false;
    // Agreement with the reference would also hold if both stayed black, so this confirms that
    // something was revealed.
    for (const auto& t : ours.last) explored |= t.a > 0;
    EXPECT_TRUE(explored);
}

TEST(FogTexels, ExploredStaysAfterItsRevealerGoes) {
    FogBuffers b;
    b.Allocate(16);
    std::vector<RevealShape> one = {{false, {8, 0, 8}, 1.2f, {}, {}}};
    RunBufferPass(b, Texels(), one, {}, 1, 1);
    const size_t at = 8 * 16 + 8;
    const uint8_t seen = b.last[at].a;
    EXPECT_EQ(seen, 28);  // rr = round(1.44) = 1: the centre alone, blurred
    for (int pass = 2; pass <= 5; ++pass) {
        // No shapes are passed, so b drops to 0 at once, while a is taken from the g channel,
        // which survives the clearing.
        RunBufferPass(b, Texels(), {}, {}, 1, 1);
        EXPECT_EQ(b.last[at].a, seen) << "pass " << pass;
        EXPECT_EQ(b.last[at].b, 0) << "pass " << pass;
    }
}

// ---- the worker's cycle ----

class FogOfWarTest : public testing::CoreTest {
  protected:
    template <class F>
    bool WaitFor(F done) {
        // Waits up to about 4 seconds in steps of 2 ms. No frames run meanwhile, so only the
        // worker can change the state, and a finished pass stays in UpdateTexture until the test
        // advances a frame.
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }
    FOWSystem* fog() { return FOWSystem::Instance(); }
};

// One full cycle: a frame moves Blending to NeedUpdate, the worker fills the buffers and sets
// UpdateTexture, and the next frame uploads them and returns to Blending. Textures are therefore
// touched by the frame, not by the worker.
TEST_F(FogOfWarTest, CycleFromRequestThroughWorkerToUpload) {
    // 100 cells of 0.08 make 8 world units over 100 texels, centred on the world origin, so
    // position 0 falls on texel 50.
    fog()->Init(100, 0.08f, 100);
    EXPECT_TRUE(fog()->workerRunning());
    FOWLogicMgr::GetInstance()->AddCircleRevealer({0, 0, 0}, 2, 7);
    EXPECT_EQ(fog()->state(), FOWSystem::State::Blending);
    Frames(1, 0.02f);  // the first request is due at once
    ASSERT_TRUE(WaitFor([&] { return fog()->state() == FOWSystem::State::UpdateTexture; }));
    Frames(1, 0.02f);
    ASSERT_NE(fog()->texture(), nullptr);
    EXPECT_EQ(fog()->state(), FOWSystem::State::Blending);
    EXPECT_EQ(fog()->texture()->format(), engine::TextureFormat::ARGB32);
    EXPECT_EQ(fog()->selectTexture()->format(), engine::TextureFormat::RGBA32);
    // The texels are masks, not colours, so they must reach the shader without an sRGB conversion.
    EXPECT_TRUE(fog()->texture()->linear());
    EXPECT_FALSE(fog()->texture()->mipChain());
    // The centre texel: revealed (b) and explored (a) after the blur.
    const auto centre = fog()->texture()->GetPixel(50, 50);
    // A radius of 2 is about 25 texels, so the blur finds only revealed neighbours around the
    // centre and leaves it bright.
    EXPECT_GT(centre.b, 200);
    EXPECT_EQ(centre.a, centre.b);
    const int applied = fog()->texture()->applyCount();

    // No new request before updateFrequency has passed.
    Frames(5, 0.02f);
    // 0.1 s after the upload the next request is not yet due; the ten frames below bring it to 0.3
    // s, which is enough.
    EXPECT_EQ(fog()->state(), FOWSystem::State::Blending);
    Frames(10, 0.02f);
    // Waiting for anything but NeedUpdate also accepts a pass that a frame has already uploaded,
    // since the exact frame depends on the worker's timing.
    ASSERT_TRUE(WaitFor([&] { return fog()->state() != FOWSystem::State::NeedUpdate; }));
    Frames(1, 0.02f);
    EXPECT_EQ(fog()->texture()->applyCount(), applied + 1);
    // The blend restarts at 0 with the upload, and 0.2 s later it is halfway, so it advances
    // linearly with frame time.
    EXPECT_EQ(fog()->blendFactor(), 0.0f);
    Frames(10, 0.02f);
    EXPECT_NEAR(fog()->blendFactor(), 0.5f, 1e-4f);
}

TEST_F(FogOfWarTest, AFinishedPassWaitsWhileRenderingIsOff) {
    fog()->Init(100, 0.08f, 64);
    Frames(1);
    ASSERT_TRUE(WaitFor([&] { return fog()->state() == FOWSystem::State::UpdateTexture; }));
    fog()->enableRender = false;
    Frames(3);
    EXPECT_EQ(fog()->state(), FOWSystem::State::UpdateTexture);
    // The texture is created by the first upload, so while that is held back there is none at all.
    EXPECT_EQ(fog()->texture(), nullptr);
    fog()->enableRender = true;
    Frames(1);
    EXPECT_EQ(fog()->state(), FOWSystem::State::Blending);
    EXPECT_NE(fog()->texture(), nullptr);
}

TEST_F(FogOfWarTest, PassesStopAndResumeWithANewWorker) {
    auto* mgr = FOWLogicMgr::GetInstance();
    mgr->Init({}, {}, 100, 0.08f, 32, "Assets/Art/Fog.prefab", nullptr);
    // With no render object passed, the manager runs the buffers alone and has nothing to draw on.
    EXPECT_TRUE(mgr->renders().empty());
    mgr->SetActivate(false);
    EXPECT_FALSE(fog()->workerRunning());
    Frames(2);
    // Frames go on requesting while the worker is stopped, and the request stays pending instead
    // of being lost.
    EXPECT_EQ(fog()->state(), FOWSystem::State::NeedUpdate);  // requested, nobody works
    mgr->SetActivate(true);
    EXPECT_TRUE(fog()->workerRunning());
    // No frame ran since the restart, so the new worker must pick up the request left over from
    // before.
    ASSERT_TRUE(WaitFor([&] { return fog()->state() == FOWSystem::State::UpdateTexture; }));
    mgr->StopUpdateBuffer(false);
    EXPECT_FALSE(fog()->workerRunning());
    mgr->StopUpdateBuffer(true);
    EXPECT_TRUE(fog()->workerRunning());
    // Destroying the component stops and joins its worker.
    engine::DestroyImmediate(fog());
    EXPECT_FALSE(FOWSystem::IsCreated());
}

TEST_F(FogOfWarTest, RefreshesWithoutBuffersDoNothing) {
    auto* mgr = FOWLogicMgr::GetInstance();
    // Removing revealers normally triggers a refresh, which here has to return quietly because no
    // buffers were allocated.
    mgr->RemoveRevealers(3);
    mgr->RenderImmediately();
    EXPECT_EQ(mgr->SaveBufferToPng(), "");
    fog()->RenderImmediately();
    EXPECT_EQ(fog()->texture(), nullptr);
    // A world of size 0 would make texels per world unit a division by zero, so Init logs and
    // leaves the system without buffers.
    fog()->Init(0, 0.08f, 100);
    EXPECT_TRUE(log.Contains("FOWSystem.Init: world size 0"));
    fog()->RenderImmediately();
    EXPECT_EQ(fog()->texture(), nullptr);
}

TEST_F(FogOfWarTest, RemovalsRefreshAtOnceAndPoolsHandOutRevealersAgain) {
    auto* mgr = FOWLogicMgr::GetInstance();
    mgr->Init({}, {}, 100, 0.08f, 100, "p", nullptr);
    mgr->AddCircleRevealer({0, 0, 0}, 1, 1);
    mgr->AddRectRevealer({1, 0, 1}, {2, 0, 2}, 1);
    mgr->AddCircleSelectRevealer({-1, 0, -1}, 1, 2);
    mgr->UpdateTroopRevealer("t1", {-2, 0, 2}, 0.5f, 3);
    // For a known name only the position is taken over; the new radius and area are ignored.
    mgr->UpdateTroopRevealer("t1", {-2.5f, 0, 2}, 9, 9);  // moves only
    mgr->RenderImmediately();
    ASSERT_NE(fog()->texture(), nullptr);
    // Circle, rectangle and troop count as revealers; the selection circle is kept apart.
    EXPECT_EQ(fog()->activeRevealerCount(), 3u);
    // An immediate render skips the transition, so the blend stands at its end.
    EXPECT_EQ(fog()->blendFactor(), 1.0f);
    const int applied = fog()->texture()->applyCount();
    // An area without revealers still refreshes.
    mgr->RemoveRevealers(42);
    EXPECT_EQ(fog()->texture()->applyCount(), applied + 1);
    mgr->RemoveRevealers(1);
    // The manager's count covers the revealers added by area, while the system still holds the
    // troop's.
    EXPECT_EQ(mgr->revealerCount(), 0u);
    EXPECT_EQ(fog()->activeRevealerCount(), 1u);
    EXPECT_EQ(FOWLogicMgr::circleRevealerPool().countInactive(), 1);
    EXPECT_EQ(FOWLogicMgr::rectRevealerPool().countInactive(), 1);
    mgr->RemoveSelectRevealers(2);
    // An unknown name is ignored and adds nothing to the pool.
    mgr->RemoveTroopRevealers("none");
    mgr->RemoveTroopRevealers("t1");
    EXPECT_EQ(fog()->activeRevealerCount(), 0u);
    // The plain circle, the selection circle and the troop share one pool, hence three waiting;
    // the next add takes one out instead of creating a fourth.
    EXPECT_EQ(FOWLogicMgr::circleRevealerPool().countInactive(), 3);
    mgr->AddCircleRevealer({0, 0, 0}, 1, 5);  // from the pool
    EXPECT_EQ(FOWLogicMgr::circleRevealerPool().countInactive(), 2);
}

TEST_F(FogOfWarTest, RendersFeedTheSharedMaterialAndClearKeepsTheScriptsObject) {
    auto* quad = engine::GameObject::Create("fog render");
    auto* r = quad->AddComponent<engine::MeshRenderer>();
    auto* mat = engine::NewAsset<engine::Material>("Map/FogOfWar");
    r->SetSharedMaterial(mat);
    auto* mgr = FOWLogicMgr::GetInstance();
    mgr->Init({1, 2, 3}, {90, 0, 0}, 100, 0.08f, 64, "p", quad);
    ASSERT_EQ(mgr->renders().size(), 1u);
    // The quad is scaled to the fog's world size, 100 * 0.08 = 8, with its height left at 1.
    EXPECT_EQ(quad->transform()->localScale(), (Vector3{8, 1, 8}));
    EXPECT_EQ(quad->transform()->localPosition(), (Vector3{1, 2, 3}));
    mgr->RenderImmediately();
    // The textures exist after the immediate render, but they reach the material only when the
    // render component gets its frame.
    Frames(1);
    // Here the shared material itself is written, unlike in the coarse fog, so other renderers
    // using it show the same fog.
    EXPECT_EQ(mat->GetTexture("_MaskTex"), fog()->texture());
    EXPECT_EQ(mat->GetTexture("_SelectTex"), fog()->selectTexture());
    EXPECT_FLOAT_EQ(mat->GetFloat("_BlendFactor"), fog()->blendFactor());
    mgr->UpdateRenderAlpha(0.25f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_AlphaRange"), 0.25f);
    mgr->SetActivate(false);
    EXPECT_FALSE(quad->activeSelf());
    mgr->SetActivate(true);
    // Set up again on the same object: the render survives the frame.
    mgr->Init({1, 2, 3}, {90, 0, 0}, 100, 0.08f, 64, "p", quad);
    // The frames let any removal that was put off to the end of a frame take effect; it may take
    // the old component, but not the object the script handed in.
    Frames(2);
    ASSERT_TRUE(engine::Ref<engine::GameObject>(quad));
    EXPECT_EQ(quad->GetComponents<FOWRender>().size(), 1u);

    // A render object without any renderer draws nothing.
    auto* bare = engine::GameObject::Create("bare");
    mgr->Init({}, {}, 100, 0.08f, 64, "p", bare);
    Frames(1);
    // The component is still attached but switches itself off, since it has no material to feed.
    EXPECT_FALSE(bare->GetComponent<FOWRender>()->enabled());
}

TEST_F(FogOfWarTest, RevealersMovedWhilePassesRun) {
    auto* mgr = FOWLogicMgr::GetInstance();
    // With no waiting time between requests, passes follow each other as closely as the frames
    // allow.
    fog()->updateFrequency = 0;
    mgr->Init({}, {}, 100, 0.08f, 128, "p", nullptr);
    for (int i = 0; i < 20; ++i) mgr->UpdateTroopRevealer("t" + std::to_string(i), {}, 1, 0);
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1, 0.01f);
        // Moved while the pass this frame requested runs.
        for (int i = 0; i < 20; ++i)
            mgr->UpdateTroopRevealer(
                "t" + std::to_string(i),
                {std::sin(frame * 0.1f + i) * 3, 0, std::cos(frame * 0.1f) * 3}, 1, 0);
        // Holding the loop until the pass is done lets the next frame upload it, which keeps
        // uploads coming at a steady rate.
        WaitFor([&] { return fog()->state() != FOWSystem::State::NeedUpdate; });
    }
    mgr->Clear();
    EXPECT_GT(fog()->texture() ? fog()->texture()->applyCount() : 0, 2);
}

TEST_F(FogOfWarTest, DumpAndPictureOfAScriptedSequence) {
    auto* mgr = FOWLogicMgr::GetInstance();
    mgr->Init({}, {}, 100, 0.08f, 100, "p", nullptr);
    mgr->AddCircleRevealer({-2, 0, -2}, 1.2f, 1);
    mgr->AddRectRevealer({0.5f, 0, -3}, {3, 0, -1}, 1);
    // This render has to come before the removal: areas enter the explored state only when a pass
    // draws them.
    mgr->RenderImmediately();
    mgr->AddCircleSelectRevealer({2, 0, 2}, 1, 2);
    mgr->UpdateTroopRevealer("march", {-1, 0, 2.5f}, 0.8f, 3);
    // The removal renders at once, so the selection circle and the troop added just above appear
    // without another call.
    mgr->RemoveRevealers(1);  // explored stays where they were
    const auto folder = std::filesystem::path(CORVA_BINARY_DIR) / "artifacts" / "map";
    fog()->SaveBufferToPng(folder.string());
    EXPECT_TRUE(std::filesystem::exists(folder / "CityFogMask.png"));
    ASSERT_NE(fog()->texture(), nullptr);
    // World -2 lies 2 units from the fog's edge at -4, and 2 * 12.5 = 25 on both axes.
    const auto t = fog()->texture()->GetPixel(25, 25);  // the first circle's centre
    EXPECT_EQ(t.b, 0);                                  // not visible now
    EXPECT_GT(t.a, 0);                                  // explored
    EXPECT_TRUE(engine::Picture::FromTexture(*fog()->texture(), 4, true)
                    .WritePNG((folder / "fog-of-war.png").string()));
}

}  // namespace
}  // namespace corva
