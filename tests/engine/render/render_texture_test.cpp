// Render targets and the call log: temporaries come back by description, camera renders log
// the culling mask in force, blits move the active target, and line strips bake to meshes.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/render_texture.h"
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
    EXPECT_EQ(RenderTexture::GetTemporary(417, 188), a);
    // Twice, or a texture that is no temporary: refused, nothing changes.
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(b);
    auto* own = engine::NewAsset<RenderTexture>(8, 8, 0);
    RenderTexture::ReleaseTemporary(own);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 3);
    // Sizes below one pixel are one pixel.
    auto* tiny = engine::NewAsset<RenderTexture>(0, -4, -1);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
    EXPECT_EQ(tiny->depth(), 0);
}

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
    cam->cullingMask = 0;
    RenderTexture* tmp = RenderTexture::GetTemporary(200, 100);
    engine::Graphics::Blit(target, tmp, blur, 0);
    EXPECT_EQ(RenderTexture::active(), tmp);
    RenderTexture::SetActive(target);
    engine::GL::Clear(true, true, engine::Color::black());
    engine::Graphics::Blit(tmp, nullptr);

    const auto& calls = RenderLog::calls();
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

TEST_F(RenderTextureTest, ALongRunKeepsTheLatestCallsOnly) {
    const size_t n = engine::RenderLog::kMaxCalls + 10;
    for (size_t i = 0; i < n; ++i) engine::GL::Clear(false, true, {static_cast<float>(i), 0, 0, 1});
    const auto& calls = engine::RenderLog::calls();
    ASSERT_LE(calls.size(), engine::RenderLog::kMaxCalls);
    ASSERT_GE(calls.size(), engine::RenderLog::kMaxCalls / 2);
    EXPECT_FLOAT_EQ(calls.back().backgroundColor.r, static_cast<float>(n - 1)) << "the newest";
    for (size_t i = 1; i < calls.size(); ++i)
        ASSERT_EQ(calls[i].backgroundColor.r, calls[i - 1].backgroundColor.r + 1) << "in order";
}

TEST_F(RenderTextureTest, ALineBakesToAStripAcrossItsDirectionWithBlendedWidthAndColour) {
    auto* go = engine::GameObject::Create("Line");
    auto* line = go->AddComponent<engine::LineRenderer>();
    line->startWidth = 2;
    line->endWidth = 4;
    line->startColor = engine::Color::red();
    line->endColor = engine::Color::blue();
    engine::Mesh mesh;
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
        EXPECT_NEAR(std::fabs(mesh.vertices()[i].y), std::fabs(expect[i].y), 1e-5f) << i;
    }
    EXPECT_EQ(mesh.vertices()[0].y, -mesh.vertices()[1].y);
    EXPECT_EQ(mesh.colors()[0], engine::Color::red());
    EXPECT_NEAR(mesh.colors()[2].r, 0.5f, 1e-6f);
    EXPECT_EQ(mesh.colors()[5], engine::Color::blue());
    EXPECT_EQ(mesh.triangles().size(), 12u);
}

}  // namespace
}  // namespace corva::testing
