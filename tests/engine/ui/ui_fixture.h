/*
 * Builds a small UI scene before a test and offers helpers to fill it and to ask what lies under a
 * screen point. Child places a rectangle, AddImage makes it hittable, and Hit and Hits send a
 * pointer position through the event system's RaycastAll. The canvas centre is screen point (640,
 * 360), so an image centred at {50, 0} under the canvas is found at (690, 360). Derived fixtures
 * that override SetUp must call this one first, because the helpers use the event system created
 * there.
 */
#pragma once
// A UI scene per test: screen 1280x720, an overlay canvas with a raycaster, an event system,
// and helpers to add images under it.

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"
#include "support/engine_fixture.h"

namespace corva::testing {

class UiTest : public EngineTest {
  protected:
    // The base fixture comes first, then input is cleared and the UI types are registered before
    // any UI component is added. The screen size is set before the canvas is created.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Input::Reset();
        engine::RegisterUiTypes();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        canvasGo = engine::GameObject::CreateUI("Canvas");
        canvas = canvasGo->AddComponent<engine::Canvas>();
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        esGo = engine::GameObject::Create("EventSystem");
        es = esGo->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        engine::Input::Reset();
        EngineTest::TearDown();
    }

    static engine::RectTransform* Rt(engine::GameObject* go) {
        // An unchecked cast: the object must come from CreateUI, as in Child.
        return static_cast<engine::RectTransform*>(go->transform());
    }
    // A child rectangle centred at `center` (in the parent's space, anchors in the middle).
    engine::GameObject* Child(const char* name, engine::GameObject* parent, engine::Vector2 center,
                              engine::Vector2 size) {
        engine::GameObject* go = engine::GameObject::CreateUI(name);
        // The false keeps the local placement instead of preserving the world position.
        go->transform()->SetParent(parent->transform(), false);
        // With both anchors at one point, the size delta is the size itself.
        Rt(go)->SetSizeDelta(size);
        Rt(go)->SetAnchoredPosition(center);
        return go;
    }
    engine::Image* AddImage(const char* name, engine::GameObject* parent, engine::Vector2 center,
                            engine::Vector2 size) {
        return Child(name, parent, center, size)->AddComponent<engine::Image>();
    }
    // The front-most object under a screen point, or null.
    engine::GameObject* Hit(engine::Vector2 p) {
        engine::PointerEventData data(es);
        data.position = p;
        std::vector<engine::RaycastResult> results;
        es->RaycastAll(data, results);
        // Results are sorted front-most first.
        return results.empty() ? nullptr : results.front().gameObject.get();
    }
    std::vector<std::string> Hits(engine::Vector2 p) {
        engine::PointerEventData data(es);
        data.position = p;
        std::vector<engine::RaycastResult> results;
        es->RaycastAll(data, results);
        std::vector<std::string> names;
        for (auto& r : results) names.push_back(r.gameObject->name());
        return names;
    }

    engine::GameObject* canvasGo = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::GameObject* esGo = nullptr;
    engine::EventSystem* es = nullptr;
};

}  // namespace corva::testing
