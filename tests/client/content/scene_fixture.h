#pragma once
// A bundle root packed for each test by the content packer from tests/fixtures/scene/content,
// a client with release resources on, and fresh loader, sprite cache and scene state. One
// Frame() is the whole frame loop, so asynchronous loads, routines and the update list run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/content/content_types.h"
#include "client/content/object_pool_manager.h"
#include "client/content/path_utils.h"
#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/content/scene_loader.h"
#include "client/content/sprite_cache.h"
#include "client/content/text_maps.h"
#include "client/core/corva_main.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scheduler_service.h"
#include "engine//assets/asset_bundle.h"
#include "engine/assets/content_packer.h"
#include "engine/assets/file_io.h"
#include "engine/assets/resources.h"
#include "engine/assets/scene_loading.h"
#include "engine/core/main_thread.h"
#include "engine/render/lighting.h"
#include "engine/render/render_types.h"
#include "loader_fixture.h"

namespace corva::testing {

class SceneContentTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::MainThread::Set();
        engine::RegisterRenderTypes();
        RegisterContentTypes();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        engine::AssetBundleTesting::Reset();
        engine::SceneLoadingTesting::Reset();
        engine::FileFaults::Clear();
        GameClient::Set(&client);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir = std::string(CORVA_BINARY_DIR) + "/test-data/scene/" + info->test_suite_name() +
                  "." + info->name();
        std::filesystem::remove_all(dataDir);
        PathUtils::SetVersoinRoot(dataDir + "/Android/");
        engine::PackResult packed = engine::PackContent(
            std::string(CORVA_FIXTURES) + "/scene/content", PathUtils::assetBundleRoot());
        ASSERT_TRUE(packed.ok) << packed.error;
        ResourceHelper::IsDebug = false;
        helper = ResourceHelper::Instance();
        ASSERT_TRUE(helper->Setup());
        sprites = SpriteCache::Instance();
        log.Clear();
    }
    void TearDown() override {
        SceneLoader::Reset();
        ObjectPoolManager::ResetInstance();
        TextMaps::DisposeCurrent();
        SpriteCache::DisposeCurrent();
        ResourceHelper::DisposeCurrent();
        engine::ResetWorld();
        ResourceCache::Clear();
        engine::AssetBundleTesting::Reset();
        engine::SceneLoadingTesting::Reset();
        engine::FileFaults::Clear();
        engine::Resources::Clear();
        engine::LightmapSettings::Reset();
        engine::RenderSettings::Reset();
        MainThreadActionQueue::Clear();
        SchedulerService::Clear();
        GameClient::Set(nullptr);
        PathUtils::Reset();
        EngineTest::TearDown();
    }

    // One frame of the loop plus what the hub would run: the update list, the late list
    // and the main-thread queue.
    void Frame() {
        player->StepFrame(0.02f);
        // Once the hub component exists it runs the lists itself.
        if (CorvaMain::IsCreated()) return;
        SchedulerService::OnUpdate();
        SchedulerService::OnLateUpdate();
        MainThreadActionQueue::Process();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static int Count(const std::string& bundle) {
        BundleCache* r = ResourceCache::GetRecord(bundle);
        return r ? r->refCount : 0;
    }
    static bool Loaded(const std::string& bundle) {
        return engine::AssetBundle::FindLoaded(bundle) != nullptr;
    }

    FakeClient client;
    ResourceHelper* helper = nullptr;
    SpriteCache* sprites = nullptr;
    std::string dataDir;
};

}  // namespace corva::testing
