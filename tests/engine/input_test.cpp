// Scripted input frames: touches, mouse buttons and position, axes, named buttons and keys.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace {

using engine::Input;
using engine::InputFrame;

// Input and Time are static state shared by all tests. Both are reset before each test, and Input
// again afterwards so that no script reaches the next one.
struct InputTest : ::testing::Test {
    void SetUp() override {
        engine::Time::Reset();
        Input::Reset();
    }
    void TearDown() override { Input::Reset(); }
    // Scripts are looked up by frame number, so raising the counter is enough to reach the next
    // one without running the engine loop.
    void Next() { ++engine::Time::frameCount; }
};

TEST_F(InputTest, EachFrameReadsItsOwnScriptAndDownUpFollowFromTheFrameBefore) {
    InputFrame a;
    engine::Touch t;
    t.fingerId = 3;
    t.position = {10, 20};
    a.touches.push_back(t);
    a.mousePosition = engine::Vector2{5, 6};
    // A bit mask: the value 1 sets the lowest bit, which is button 0.
    a.mouseButtons = 1;
    a.axes = {{"Horizontal", 1}};
    a.buttons = {"Submit"};
    Input::Script(1, a);
    // Frame 2 names the mouse button and Submit again, so they read as held and not as newly
    // pressed. It sets no touches and no mouse position.
    InputFrame b;
    b.mouseButtons = 1;
    b.buttons = {"Submit"};
    b.mouseScrollDelta = {0, 2};
    Input::Script(2, b);
    // Frame 3 leaves out the button and Submit, and that absence alone makes them read as
    // released.
    InputFrame c;
    c.keyboardDone = true;
    Input::Script(3, c);

    Next();  // frame 1
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
    Next();  // frame 2
    // Touches do not carry over from the frame before, unlike the mouse position checked below.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetButtonDown("Submit"));
    EXPECT_TRUE(Input::GetButton("Submit"));
    EXPECT_EQ(Input::mouseScrollDelta(), (engine::Vector2{0, 2}));
    // The mouse stays where the last frame put it.
    EXPECT_EQ(Input::mousePosition(), (engine::Vector2{5, 6}));
    Next();  // frame 3
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetButtonUp("Submit"));
    EXPECT_TRUE(Input::keyboardDone());
    Next();
    // Frame 4 has no script: the keyboard flag falls back to false, while the mouse position is
    // kept.
    EXPECT_FALSE(Input::keyboardDone());
    EXPECT_EQ(Input::mousePosition(), (engine::Vector2{5, 6}));
    engine::LogCapture log;
    // No touch exists in this frame, so the call returns a default touch with finger id 0 and logs
    // the bad index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_TRUE(log.Contains("out of bounds"));
}

TEST_F(InputTest, KeysComeUpInTheFramesScriptedAndApartFromTheKeysGoingDown) {
    using engine::KeyCode;
    Input::PressKeys(1, {KeyCode::Q});
    // Q is listed twice and None is no real key; neither upsets the others. W was never pressed,
    // so a release needs no press before it.
    Input::ReleaseKeys(2, {KeyCode::Q, KeyCode::W, KeyCode::Q, KeyCode::None});
    // A second call for the same frame adds to the first, as Q still comes up in frame 2.
    Input::ReleaseKeys(2, {KeyCode::W});
    Input::ReleaseKeys(4, {KeyCode::R});
    Next();  // frame 1
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Q));
    Next();  // frame 2
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Q));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::None));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Q));
    EXPECT_FALSE(Input::anyKeyDown()) << "a key coming up is no key going down";
    // Asked again in the same frame: the same answer.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    // Takes effect within the current frame 2, while the call after the check is for frame 3.
    Input::ReleaseKeysNow({KeyCode::E});
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
    Input::ReleaseKeysNextFrame({KeyCode::E});
    Next();  // frame 3
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Q));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
    // Comes in frame 3, before the release of R is due in frame 4, so that release must never
    // show.
    Input::Reset();
    Next();  // frame 4: forgotten
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::R));
}

}  // namespace
