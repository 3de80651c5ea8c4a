/*
 * Gives asset tests a common fixture and a component they can store in a template. AssetTest sets
 * up the base engine fixture first, then resets bundle state, registers MaterialHolder and leaves
 * an empty folder in dir. TearDown resets bundles, resources and atlases before the base fixture
 * goes down, and deletes the folder last.
 */
#pragma once
// A clean engine with no bundles, built-ins or faults, a scratch folder per test, and a small
// component type that templates can carry (a material handle and a label).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/component_types.h"
#include "engine/assets/file_io.h"
#include "engine/assets/resources.h"
#include "engine/render/material.h"
#include "engine/render/sprite_atlas.h"
#include "support/engine_fixture.h"

namespace corva::testing {

class MaterialHolder : public engine::Component {
  public:
    // Declaring a copy constructor suppresses the implicit default one, so it is asked for here.
    MaterialHolder() = default;
    // Instantiate copies components through their copy constructor.
    MaterialHolder(const MaterialHolder& o) : Component(), material(o.material), label(o.label) {}
    static constexpr std::string_view kTypeName = "MaterialHolder";
    std::string_view TypeName() const override { return kTypeName; }
    engine::Ref<engine::Material> material;
    std::string label;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("label", &MaterialHolder::label);
        d.Field("material", &MaterialHolder::material);
        d.Read([](MaterialHolder&, const nlohmann::json& f, engine::TemplateContext&) {
            // A template with "throw": true makes this reader fail, so a test can drive that path
            // from data alone.
            if (f.value("throw", false)) throw std::runtime_error("reader failed");
        });
    }

    static void Register() { engine::ComponentTypes::Register<MaterialHolder>(); }
};

class AssetTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetBundleTesting::Reset();
        MaterialHolder::Register();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep test processes running side by side out of
        // each other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("corva-assets-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
               info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        engine::AssetBundleTesting::Reset();
        engine::Resources::Clear();
        engine::SpriteAtlasManager::Reset();
        EngineTest::TearDown();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be deleted does not fail
        // the test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& rel) const { return (dir / rel).string(); }

    std::filesystem::path dir;
};

}  // namespace corva::testing
