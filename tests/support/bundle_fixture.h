#pragma once
// A bundle root built for each test from a content description in tests/fixtures, a client
// with release resources on, a fresh loader, and the frame driver that steps the
// scheduler's lists. Frames(n, s) runs whole frames: components, scheduler, loader pump.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/content/loader_fixture.h"
#include "client/core/corva_main.h"

namespace corva::testing {

class BundleTest : public EngineTest {
  protected:
    // The description, relative to tests/fixtures.
    explicit BundleTest(std::string description) : description_(std::move(description)) {}

    void SetUp() override {
        EngineTest::SetUp();
        engine::MainThread::Set();
        engine::RegisterRenderTypes();
        RegisterContentTypes();
        SchedulerService::Clear();
        engine::AssetBundleTesting::Reset();
        GameClient::Set(&client);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir = std::string(CORVA_BINARY_DIR) + "/test-data/bundles/" + info->test_suite_name() +
                  "." + info->name();
        std::filesystem::remove_all(dataDir);
        PathUtils::SetVersoinRoot(dataDir + "/Android/");
        std::ifstream in(std::string(CORVA_FIXTURES) + "/" + description_);
        std::stringstream ss;
        ss << in.rdbuf();
        BuildContent(nlohmann::json::parse(ss.str()), PathUtils::assetBundleRoot());
        helper = ResourceHelper::Instance();
        ASSERT_TRUE(helper->Setup());
        CorvaMain::Instance();
        log.Clear();
    }
    void TearDown() override {
        ResourceHelper::DisposeCurrent();
        engine::ResetWorld();
        ResourceCache::Clear();
        engine::AssetBundleTesting::Reset();
        engine::Resources::Clear();
        SchedulerService::Clear();
        GameClient::Set(nullptr);
        PathUtils::Reset();
        EngineTest::TearDown();
    }
    // References the loader holds on the bundle of a path's bundle name.
    static int Refs(const std::string& bundle) {
        BundleCache* r = ResourceCache::GetRecord(bundle);
        return r ? r->refCount : 0;
    }

    FakeClient client;
    ResourceHelper* helper = nullptr;
    std::string dataDir;

  private:
    std::string description_;
};

}  // namespace corva::testing
