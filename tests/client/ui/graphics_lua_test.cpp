// Through the real VM: the fixture script calls every bound member of the UI graphics, masks,
// follows and the scripting API's UI helpers once on a panel built here.
#include <fstream>
#include <iterator>

#include "client/core/corva_extends.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/scripting_fixture.h"
#include "client/ui/follows.h"
#include "client/ui/guide_masks.h"
#include "client/ui/mesh_effects.h"
#include "client/ui/mesh_graphics.h"
#include "client/ui/ui_types.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace corva::testing {
namespace {

// Builds a canvas with one object for each kind of component under test, then lets a Lua script
// from the fixtures folder work on it through the real bindings. This helper makes the 100 x 20
// children. The fixture registers the types, sets the binder and builds the panel before the test
// starts the VM. Afterwards the test reads results back from both sides: a global the script sets,
// clicks it has counted, and text it left on a label.
engine::GameObject* Ui(const char* name, engine::Transform* parent) {
    auto* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    static_cast<engine::RectTransform*>(go->transform())->SetSizeDelta({100, 20});
    return go;
}

class GraphicsLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ui::RegisterUiTypes();
        // Set before the test body calls StartLua, so the script finds these modules bound.
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            CorvaExtends::Bind(m);  // the tween handle DONumber returns
            GameHelper::Bind(m);
            ui::BindUi(m);
        };
        auto* camGo = engine::GameObject::Create("UICamera");
        camGo->transform()->SetPosition({640, 360, -100});
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        // Half the visible height: 2 x 360 = 720, the height of the reference resolution, with the
        // camera at the centre {640, 360}.
        cam->orthographicSize = 360;
        auto* canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        canvas->AddComponent<engine::CanvasScaler>()->referenceResolution = {1280, 720};
        // The names and the nesting are used as lookup paths, such as Canvas/Graphics/Button in
        // the test below, so renaming an object breaks the lookup.
        auto* panel = Ui("Graphics", canvas->transform());
        auto* radar = Ui("Radar", panel->transform());
        radar->AddComponent<ui::RadarChart>();
        radar->AddComponent<ui::Gradient>();
        auto* line = Ui("Line", panel->transform());
        line->AddComponent<engine::LineRenderer>();
        line->AddComponent<ui::LineDrawer>();
        line->AddComponent<ui::LineController>();
        auto* bar = Ui("Bar", panel->transform());
        bar->AddComponent<engine::Image>()->SetSprite(
            engine::Sprite::Create(engine::NewAsset<engine::Texture2D>(8, 8), {0, 0, 8, 8}));
        bar->AddComponent<ui::SliderColor>();
        auto* split = Ui("Split", panel->transform());
        split->AddComponent<engine::RawImage>();
        split->AddComponent<ui::SplitProgressController>();
        // Made by hand and not through Ui, so it keeps its default size instead of 100 x 20.
        auto* ring = engine::GameObject::CreateUI("Ring");
        ring->transform()->SetParent(panel->transform(), false);
        ring->AddComponent<engine::MeshRenderer>();
        ring->AddComponent<ui::RingControl>();
        Ui("Mask", panel->transform())->AddComponent<ui::UIMask>();
        Ui("Target", panel->transform());
        auto* follow = Ui("Follow", panel->transform());
        follow->AddComponent<ui::TransformRectFollow>();
        follow->AddComponent<ui::PositionFollow>();
        Ui("Label", panel->transform())->AddComponent<engine::Text>();
        Ui("Mesh", panel->transform())->AddComponent<engine::MeshText>();
        Ui("Button", panel->transform())->AddComponent<engine::Button>();
        // Brings the canvases up to date now, so the script does not meet a panel that has yet to
        // be laid out.
        engine::Canvas::ForceUpdateCanvases();
    }
};

TEST_F(GraphicsLuaTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    ASSERT_NE(StartLua("start"), nullptr);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/graphics_bindings.lua");
    // Reads the whole file; the empty braces are the end iterator. A file that failed to open
    // would give an empty script, which the check on Fixture_done then catches.
    Run(std::string(std::istreambuf_iterator<char>(in), {}));
    // Guards against a script that stops early without an error.
    EXPECT_GT(Global<int>("Fixture_done"), 30);
    auto* button =
        engine::GameObject::Find("Canvas/Graphics/Button")->GetComponent<engine::Button>();
    // One click raised from C++ reaches the listeners added in Lua. The second argument of the
    // assert puts the actual count into the failure message.
    button->onClick.Invoke();
    Run("assert(Fixture_clicks() == 10, tostring(Fixture_clicks()))");
    // The label counts in the frames that follow.
    Frames(30);
    // Looked up after the frames, so the check sees where the count ended and not a value on the
    // way.
    auto* label = engine::GameObject::Find("Canvas/Graphics/Label")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text(), "250");
}

}  // namespace
}  // namespace corva::testing
