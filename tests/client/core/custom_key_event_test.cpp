// The key watcher: which keys it publishes on the hub, in which order, and when the typing
// belongs to a text field instead.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/corva_main.h"
#include "client/core/custom_key_event.h"
#include "core_fixture.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"

namespace corva {
namespace {

using engine::Input;
using engine::KeyCode;

// Keeps focus as a plain flag, so a test can have the field selected in the event system while it
// is or is not taking input.
class FakeMeshTextField : public engine::Component, public engine::IMeshTextInput {
  public:
    bool isFocused() const override { return focused; }
    bool focused = false;
};

class KeyWatcherTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Input::Reset();
        // The watcher is observed through the hub alone: payloads are appended as they arrive, so
        // the order in keys is the publishing order.
        CorvaMain::Instance()->Subscribe("SYS_KeyDown",
                                         Delegate<void(const std::string&)>(
                                             [this](const std::string& k) { keys.push_back(k); }));
    }
    void TearDown() override {
        CustomKeyEvent::StopWatching();
        Input::Reset();
        CoreTest::TearDown();
    }
    // Runs the check without advancing a frame, so a press made with PressKeysNow is still current
    // on the next call.
    void Check() { CustomKeyEvent::GetInstance()->OnUpdate(); }

    std::vector<std::string> keys;
};

TEST_F(KeyWatcherTest, WatchesLettersThenFunctionKeys) {
    CustomKeyEvent::GetInstance();
    const auto& codes = CustomKeyEvent::keyCodes;
    // 26 letters and 15 function keys make 41: indexes 0 to 25 hold codes 97 to 122, indexes 26 to
    // 40 hold 282 to 296.
    ASSERT_EQ(codes.size(), 41u);
    EXPECT_EQ(static_cast<int>(codes.front()), 97);
    EXPECT_EQ(static_cast<int>(codes[25]), 122);
    EXPECT_EQ(static_cast<int>(codes[26]), 282);
    EXPECT_EQ(static_cast<int>(codes.back()), 296);
    EXPECT_EQ(CustomKeyEvent::GetInstance(), CustomKeyEvent::instance.Peek());
}

TEST_F(KeyWatcherTest, KeyNames) {
    const struct {
        KeyCode key;
        const char* name;
    } cases[] = {{KeyCode::A, "A"},    {KeyCode::Q, "Q"},     {KeyCode::Z, "Z"},
                 {KeyCode::F1, "F1"},  {KeyCode::F15, "F15"}, {KeyCode::Alpha1, ""},
                 {KeyCode::Mouse0, ""}};
    for (const auto& c : cases) EXPECT_EQ(CustomKeyEvent::KeyName(c.key), c.name);
}

TEST_F(KeyWatcherTest, KeysOfOneFramePublishInWatchOrder) {
    Input::PressKeysNow({KeyCode::F2, KeyCode::Q});  // pressed in the other order
    Check();
    // The order comes from keyCodes, where Q is at index 16 and F2 at index 27.
    EXPECT_EQ(keys, (std::vector<std::string>{"Q", "F2"}));
}

TEST_F(KeyWatcherTest, UnwatchedKeysPublishNothing) {
    Input::PressKeysNow({KeyCode::Alpha5, KeyCode::Space, KeyCode::Mouse0});
    Check();
    EXPECT_TRUE(keys.empty());
    // This press shows that the empty result above came from the key filter and not from a dead
    // subscription.
    Input::PressKeysNow({KeyCode::A});
    Check();
    EXPECT_EQ(keys, (std::vector<std::string>{"A"}));
}

TEST_F(KeyWatcherTest, FocusedMeshTextFieldTakesTheTyping) {
    auto* es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* fieldObject = engine::GameObject::Create("Field");
    auto* field = fieldObject->AddComponent<FakeMeshTextField>();
    es->SetSelectedGameObject(fieldObject);

    field->focused = true;
    Input::PressKeysNow({KeyCode::W});
    Check();
    EXPECT_TRUE(keys.empty());

    field->focused = false;  // selected, but not taking input
    // No frame has run since W was pressed, so the same press is published now that the field
    // gives up the focus.
    Check();
    EXPECT_EQ(keys, (std::vector<std::string>{"W"}));

    keys.clear();
    // Focus is set again first, so that nothing but the lost selection can let W through.
    field->focused = true;
    engine::DestroyImmediate(fieldObject);  // the selection reads null once destroyed
    Check();
    EXPECT_EQ(keys, (std::vector<std::string>{"W"}));
}

TEST_F(KeyWatcherTest, WatchingRunsOncePerFrameFromTheUpdateList) {
    CustomKeyEvent::StartWatching();
    // A second entry would publish F5 twice in one frame and break the one-element comparison
    // below.
    CustomKeyEvent::StartWatching();  // still one entry
    Frames(1);
    Input::PressKeysNextFrame({KeyCode::F5});
    Frames(1);
    EXPECT_EQ(keys, (std::vector<std::string>{"F5"}));
    Frames(1);  // the press belonged to its frame
    EXPECT_EQ(keys.size(), 1u);

    CustomKeyEvent::StopWatching();
    Input::PressKeysNextFrame({KeyCode::F5});
    Frames(1);
    EXPECT_EQ(keys.size(), 1u);
}

}  // namespace
}  // namespace corva
