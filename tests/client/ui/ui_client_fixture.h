#pragma once
// The engine UI fixture plus the client UI types, the touch input module on the event system,
// the tween engine reset, and a recorder of the script calls buttons make (sounds).

#include <string>
#include <vector>

#include "client/core/corva_main.h"
#include "client/ui/custom_input_module.h"
#include "client/ui/ui_types.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {

class ClientUiTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::tween::Tweens::Clear();
        ui::RegisterUiTypes();
        module = esGo->AddComponent<ui::CustomInputModule>();
        sounds.clear();
        CorvaMain::Instance()->Subscribe(
            "Core_CallLua", Delegate<void(const std::string&, const ObjectArray&)>(
                                [this](const std::string& fn, const ObjectArray& args) {
                                    if (fn.rfind("PlayAudio2D", 0) == 0 && !args.empty())
                                        sounds.push_back(std::any_cast<std::string>(args[0]));
                                }));
    }
    void TearDown() override {
        engine::tween::Tweens::Clear();
        UiTest::TearDown();
    }

    // One frame of touches at the given phases.
    void Touches(std::vector<engine::Touch> touches, float seconds = 0.02f) {
        engine::InputFrame f;
        f.touches = std::move(touches);
        engine::Input::ScriptNextFrame(f);
        Frames(1, seconds);
    }
    static engine::Touch T(int id, engine::Vector2 p, engine::TouchPhase phase) {
        engine::Touch t;
        t.fingerId = id;
        t.position = p;
        t.phase = phase;
        return t;
    }
    void Tap(engine::Vector2 p) {
        Touches({T(0, p, engine::TouchPhase::Began)});
        Touches({T(0, p, engine::TouchPhase::Ended)});
    }

    ui::CustomInputModule* module = nullptr;
    std::vector<std::string> sounds;
};

}  // namespace corva::testing
