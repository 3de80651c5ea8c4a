// The video player component through a scripted decoder: the player and the display its
// type asks for, opening at each location, and the one listener it keeps at a time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/platform/video_player_controller.h"
#include "engine/core/application.h"
#include "engine/device/media_player.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using namespace engine::device;

// Each test builds a controller over a fake decoder, so it can read which path and autoplay flag
// arrived and dictate the answer. SetUp installs the fake before a controller exists, and Make
// sets the display type while the object is inactive. The tests then call the controller directly
// and use Raise on its media player to stand in for playback events. The decoder is shared through
// a static setter and one test replaces it with null, so SetUp has to install a new one each time.
class VideoPlayerTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        decoder = std::make_shared<FakeVideoDecoder>();
        VideoDecoder::Set(decoder);
    }
    VideoPlayerController* Make(VideoPlayerController::DisplayType type) {
        auto* go = engine::GameObject::Create("video");
        go->SetActive(false);  // set the type before Awake, as a template would
        auto* c = go->AddComponent<VideoPlayerController>();
        c->_displayType = type;
        // Awake picks the display from the type, so a type assigned after this line would come too
        // late.
        go->SetActive(true);
        return c;
    }
    std::shared_ptr<FakeVideoDecoder> decoder;
};

TEST_F(VideoPlayerTest, ThePlayerComesWithTheDisplayOfItsType) {
    using T = VideoPlayerController::DisplayType;
    auto* ui = Make(T::UGui);
    MediaPlayer* player = ui->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->autoOpen);
    auto* display = ui->gameObject()->GetComponent<DisplayUGUI>();
    ASSERT_NE(display, nullptr);
    // The display must show the controller's own player, not merely exist beside it.
    EXPECT_EQ(display->player.get(), player);
    EXPECT_FALSE(display->defaultToBlack);
    EXPECT_FALSE(display->displayInEditor);
    EXPECT_TRUE(display->scaleToFill);
    EXPECT_NE(Make(T::MGui)->gameObject()->GetComponent<DisplayIMGUI>(), nullptr);
    EXPECT_NE(Make(T::ApplyToMesh)->gameObject()->GetComponent<ApplyToMesh>(), nullptr);
    EXPECT_NE(Make(T::ApplyToMaterial)->gameObject()->GetComponent<ApplyToMaterial>(), nullptr);
    // A type brings its own display only: an MGui object has no DisplayUGUI.
    EXPECT_EQ(Make(T::MGui)->gameObject()->GetComponent<DisplayUGUI>(), nullptr);
}

TEST_F(VideoPlayerTest, OpenMediaResolvesEachLocationAndReturnsTheDecodersAnswer) {
    engine::Application::persistentDataPath = "/p";
    engine::Application::streamingAssetsPath = "/s";
    engine::Application::dataPath = "/proj/Data";
    auto* c = Make(VideoPlayerController::DisplayType::UGui);
    struct Case {
        int type;
        std::string path;
    };
    // Location 0 takes the path as given. The others prefix a folder: 1 the parent of dataPath
    // ("/proj/Data" gives "/proj"), 2 streamingAssetsPath, 3 dataPath itself, 4
    // persistentDataPath.
    const std::vector<Case> cases = {{0, "http://cdn/intro.mp4"},
                                     {1, "/proj/intro.mp4"},
                                     {2, "/s/intro.mp4"},
                                     {3, "/proj/Data/intro.mp4"},
                                     {4, "/p/intro.mp4"}};
    for (const Case& k : cases) {
        EXPECT_TRUE(c->OpenMedia(k.type == 0 ? k.path : "intro.mp4", k.type, k.type % 2 == 0));
        EXPECT_EQ(decoder->opened.back(), k.path);
        EXPECT_EQ(decoder->autoPlays.back(), k.type % 2 == 0);
    }
    decoder->answer = false;
    EXPECT_FALSE(c->OpenMedia("x.mp4", 4, true));
    // The fake still answers false here, so it is the log line below that shows the location
    // itself was turned down.
    EXPECT_FALSE(c->OpenMedia("x.mp4", 9, true)) << "an unknown location";
    EXPECT_TRUE(log.Contains("unknown media location 9"));
    // Nothing decodes on the desktop: a missing file does not open.
    VideoDecoder::Set(nullptr);
    EXPECT_FALSE(c->OpenMedia("/no/such/file.mp4", 0, true));
}

TEST_F(VideoPlayerTest, OnlyTheLastListenerAddedHearsLaterEvents) {
    auto* c = Make(VideoPlayerController::DisplayType::UGui);
    std::vector<std::string> heard;
    c->AddListener([&](MediaPlayer*, int e, int code) {
        heard.push_back("first " + std::to_string(e) + "/" + std::to_string(code));
    });
    c->GetPlayer()->Raise(1, 0);
    // This replaces the controller's earlier listener, so "first" hears event 1 but not event 8.
    c->AddListener([&](MediaPlayer* p, int e, int code) {
        heard.push_back("second " + std::to_string(e) + "/" + std::to_string(code) +
                        (p == c->GetPlayer() ? " from its player" : ""));
    });
    // A listener added to the player by someone else stays until all are removed.
    c->GetPlayer()->AddListener([&](MediaPlayer*, int, int) { heard.push_back("other"); });
    c->GetPlayer()->Raise(8, 3);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"first 1/0", "second 8/3 from its player", "other"}));
    // This clears the player's whole list, including the listener that was added to the player
    // directly.
    c->RemoveAllListeners();
    c->GetPlayer()->Raise(2, 0);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_TRUE(c->hasLastCallback()) << "the last one stays remembered";
    EXPECT_EQ(c->GetPlayer()->listenerCount(), 0);
}

}  // namespace
}  // namespace corva
