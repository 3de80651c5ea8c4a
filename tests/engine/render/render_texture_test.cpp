// Render targets and the call log: temporaries come back by description, camera renders log
// the culling mask in force, blits move the active target, and line strips bake to meshes.
#include <gtest/gtest.h>

#include <limits>

#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::RenderCall;
using engine::RenderLog;
using engine::RenderTexture;
using engine::Vector3;

using RenderTextureTest = EngineTest;

// GetTemporary hands back a released texture when width, height and depth all match, and makes
// another one otherwise. A texture still in use is not handed out twice.
TEST_F(RenderTextureTest, TemporariesAreReusedByDescriptionAndOnlyWhenReleased) {
    RenderTexture* a = RenderTexture::GetTemporary(417, 188);
    RenderTexture* b = RenderTexture::GetTemporary(417, 188);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isTemporary());
    EXPECT_EQ(RenderTexture::temporariesInUse(), 2);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(417, 188), a);
    // Another size, depth or format is another texture.
    RenderTexture::ReleaseTemporary(a);
    EXPECT_NE(RenderTexture::GetTemporary(417, 189), a);
    EXPECT_NE(RenderTexture::GetTemporary(417, 188, 24), a);
    // Four are now in use: a, b, the one of height 189 and the one of depth 24. Releasing b once
    // leaves the 3 checked below.
    EXPECT_EQ(RenderTexture::GetTemporary(417, 188), a);
    // Twice, or a texture that is no temporary: refused, nothing changes.
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(b);
    auto* own = engine::NewAsset<RenderTexture>(8, 8, 0);
    RenderTexture::ReleaseTemporary(own);
    // One error for the second release of b, one for the texture that did not come from
    // GetTemporary.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 3);
    // Sizes below one pixel are one pixel.
    auto* tiny = engine::NewAsset<RenderTexture>(0, -4, -1);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
    EXPECT_EQ(tiny->depth(), 0);
}

// The log must record the state at the moment of each call. The test therefore changes the mask
// and the active target between calls and reads the log only at the end.
TEST_F(RenderTextureTest, RendersBlitsAndClearsAreLoggedWithWhatWasInForce) {
    auto* go = engine::GameObject::Create("World");
    auto* cam = go->AddComponent<engine::Camera>();
    auto* target = engine::NewAsset<RenderTexture>(200, 100, 0);
    auto* blur = engine::NewAsset<engine::Material>("Blur");
    cam->cullingMask = 0x37;
    cam->targetTexture = target;
    // The camera's pixel rectangle is its target's.
    EXPECT_EQ(cam->pixelWidth(), 200);
    EXPECT_EQ(cam->pixelHeight(), 100);
    cam->Render();
    // Changed after the render, so an entry that looked the mask up later would show 0 instead of
    // 0x37.
    cam->cullingMask = 0;
    RenderTexture* tmp = RenderTexture::GetTemporary(200, 100);
    // A blit leaves its destination active. SetActive then points the clear back at target, and
    // adds no entry of its own to the log.
    engine::Graphics::Blit(target, tmp, blur, 0);
    EXPECT_EQ(RenderTexture::active(), tmp);
    RenderTexture::SetActive(target);
    engine::GL::Clear(true, true, engine::Color::black());
    // A null destination is the screen. No material or pass is given, so the entry carries pass
    // -1, and the active target ends as null.
    engine::Graphics::Blit(tmp, nullptr);

    const auto& calls = RenderLog::calls();
    // Stops the test before the indexing below if an entry is missing.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, RenderCall::Kind::CameraRender);
    EXPECT_EQ(calls[0].camera, "World");
    EXPECT_EQ(calls[0].cullingMask, 0x37);
    EXPECT_EQ(calls[0].destination.get(), target);
    EXPECT_EQ(calls[1].kind, RenderCall::Kind::Blit);
    EXPECT_EQ(calls[1].source.get(), target);
    EXPECT_EQ(calls[1].destination.get(), tmp);
    EXPECT_EQ(calls[1].material.get(), blur);
    EXPECT_EQ(calls[1].pass, 0);
    EXPECT_EQ(calls[2].kind, RenderCall::Kind::Clear);
    EXPECT_EQ(calls[2].destination.get(), target);
    EXPECT_TRUE(calls[2].clearDepth && calls[2].clearColor);
    EXPECT_EQ(calls[3].destination.get(), nullptr);
    EXPECT_EQ(calls[3].pass, -1);
    EXPECT_EQ(RenderTexture::active(), nullptr);
}

// A render fills the camera's part of the target with its background colour, unless the clear
// flags say depth only. ReadPixels then copies from whichever target is active.
TEST_F(RenderTextureTest, ACameraLeavesItsClearInItsViewportAndReadPixelsCopiesIt) {
    auto* target = engine::NewAsset<RenderTexture>(8, 4, 0);
    auto* back = engine::GameObject::Create("Back")->AddComponent<engine::Camera>();
    back->clearFlags = engine::CameraClearFlags::SolidColor;
    back->backgroundColor = engine::Color::red();
    back->targetTexture = target;
    back->Render();
    // Left half only; a depth-only camera keeps what is there, and so does one to the screen.
    auto* front = engine::GameObject::Create("Front")->AddComponent<engine::Camera>();
    front->clearFlags = engine::CameraClearFlags::Skybox;
    front->backgroundColor = engine::Color::blue();
    // Half of 8 columns is 0 to 3, so below (3, 3) is the last blue column and (4, 0) the first
    // red one.
    front->rect = {0, 0, 0.5f, 1};
    front->targetTexture = target;
    front->Render();
    back->clearFlags = engine::CameraClearFlags::Depth;
    back->backgroundColor = engine::Color::green();
    back->Render();
    // Without a target the camera renders to the screen, so this clear is logged but leaves the
    // texture alone.
    back->targetTexture = nullptr;
    back->clearFlags = engine::CameraClearFlags::SolidColor;
    back->Render();
    EXPECT_EQ(target->GetPixel(3, 3), (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(target->GetPixel(4, 0), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(RenderLog::calls().size(), 4u);

    struct Case {
        const char* what;
        RenderTexture* from;
        engine::Rect area;
        int destX, destY;
        int x, y;                // a pixel of the result
        engine::Color32 expect;  // its colour
    };
    const engine::Color32 none{0, 0, 0, 0};
    // The result pixel maps back to area origin plus offset from the destination. For "inside",
    // (3, 0) reads source (5, 1), in the red half. For "outside the source", (2, 0) would read
    // column 8 of a target whose last column is 7, so it stays empty. For "the screen", (1, 1)
    // reads (301, 42).
    const Case cases[] = {
        {"inside", target, {2, 1, 4, 2}, 0, 0, 3, 0, {255, 0, 0, 255}},
        {"fractions cut", target, {1.9f, 0.7f, 4.9f, 2.9f}, 0, 0, 0, 0, {0, 0, 255, 255}},
        {"outside the source", target, {6, 2, 4, 2}, 0, 0, 2, 0, none},
        {"offset into the texture", target, {4, 0, 2, 2}, 1, 1, 1, 1, {255, 0, 0, 255}},
        {"the screen", nullptr, {300, 41, 2, 2}, 0, 0, 1, 1, engine::ScreenPixels::At(301, 42)},
    };
    for (const Case& c : cases) {
        engine::Texture2D into(4, 2);
        // A marker that the copy overwrites when it starts at (0, 0). With an offset destination
        // it must survive, which is why only that case checks it.
        into.SetPixel(0, 0, {9, 9, 9, 9});
        RenderTexture::SetActive(c.from);
        into.ReadPixels(c.area, c.destX, c.destY);
        EXPECT_EQ(into.GetPixel(c.x, c.y), c.expect) << c.what;
        if (c.destX > 0) {
            EXPECT_EQ(into.GetPixel(0, 0), (engine::Color32{9, 9, 9, 9})) << c.what;
        }
    }
    RenderTexture::SetActive(nullptr);
    // A huge or broken area reads only what fits.
    engine::Texture2D into(2, 2);
    // Converting a NaN or a float far beyond the int range to int is undefined in C++, so such
    // areas need bounding before any cast. Pixel (1, 1) must still be empty after both calls.
    into.ReadPixels({0, 0, 1e30f, std::numeric_limits<float>::quiet_NaN()}, 0, 0);
    into.ReadPixels({-1e30f, 0, 1e30f, 1e30f}, -5, 0);
    EXPECT_EQ(into.GetPixel(1, 1), none);
}

// Each clear carries its own number in the red channel, so the entries that remain show which
// calls were kept. The size may lie anywhere from half the limit to the limit, which leaves room
// for dropping old entries in batches.
TEST_F(RenderTextureTest, ALongRunKeepsTheLatestCallsOnly) {
    const size_t n = engine::RenderLog::kMaxCalls + 10;
    for (size_t i = 0; i < n; ++i) engine::GL::Clear(false, true, {static_cast<float>(i), 0, 0, 1});
    const auto& calls = engine::RenderLog::calls();
    ASSERT_LE(calls.size(), engine::RenderLog::kMaxCalls);
    ASSERT_GE(calls.size(), engine::RenderLog::kMaxCalls / 2);
    EXPECT_FLOAT_EQ(calls.back().backgroundColor.r, static_cast<float>(n - 1)) << "the newest";
    // A step of exactly one between neighbours proves that nothing is missing or swapped. Floats
    // hold whole numbers exactly up to 16777216, so the comparison needs no tolerance below that.
    for (size_t i = 1; i < calls.size(); ++i)
        ASSERT_EQ(calls[i].backgroundColor.r, calls[i - 1].backgroundColor.r + 1) << "in order";
}

// Every point of the line gives two vertices, one on each side, so point i owns vertices 2i and 2i
// + 1. Width and colour are blended from start to end along the line.
TEST_F(RenderTextureTest, ALineBakesToAStripAcrossItsDirectionWithBlendedWidthAndColour) {
    auto* go = engine::GameObject::Create("Line");
    auto* line = go->AddComponent<engine::LineRenderer>();
    line->startWidth = 2;
    line->endWidth = 4;
    line->startColor = engine::Color::red();
    line->endColor = engine::Color::blue();
    engine::Mesh mesh;
    // One point has no direction to widen across, so the bake gives an empty mesh.
    line->SetPositions(std::vector<Vector3>{{0, 0, 0}});
    line->BakeMesh(mesh, nullptr, false);
    EXPECT_EQ(mesh.vertexCount(), 0);

    const std::vector<Vector3> points{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    line->SetPositions(points);
    line->BakeMesh(mesh, nullptr, false);
    ASSERT_EQ(mesh.vertexCount(), 6);
    // Seen along +Z, a line along +X is widened along Y: half the width each side.
    const Vector3 expect[6] = {{0, 1, 0},      {0, -1, 0}, {10, 1.5f, 0},
                               {10, -1.5f, 0}, {20, 2, 0}, {20, -2, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(mesh.vertices()[i].x, expect[i].x, 1e-5f) << i;
        // Magnitudes only, since which side comes first is left open; the check after the loop
        // makes sure the first pair lies on opposite sides.
        EXPECT_NEAR(std::fabs(mesh.vertices()[i].y), std::fabs(expect[i].y), 1e-5f) << i;
    }
    EXPECT_EQ(mesh.vertices()[0].y, -mesh.vertices()[1].y);
    EXPECT_EQ(mesh.colors()[0], engine::Color::red());
    // Vertex 2 belongs to the middle point, halfway from red to blue.
    EXPECT_NEAR(mesh.colors()[2].r, 0.5f, 1e-6f);
    EXPECT_EQ(mesh.colors()[5], engine::Color::blue());
    // Two segments of two triangles each, three indices per triangle.
    EXPECT_EQ(mesh.triangles().size(), 12u);
}

}  // namespace
}  // namespace corva::testing
