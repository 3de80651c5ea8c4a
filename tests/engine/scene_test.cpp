// The component life cycle, destroy semantics and object look-ups that the client relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// One list shared by all recorders, so the order of calls across different objects can be checked
// as well. It is global and outlasts a test, hence the clear in SetUp.
std::vector<std::string> gCalls;

class Recorder : public Component {
  public:
    std::string tagName = "r";
    void Awake() override { gCalls.push_back(tagName + ".Awake"); }
    void OnEnable() override { gCalls.push_back(tagName + ".OnEnable"); }
    void Start() override { gCalls.push_back(tagName + ".Start"); }
    void Update() override { gCalls.push_back(tagName + ".Update"); }
    void LateUpdate() override { gCalls.push_back(tagName + ".LateUpdate"); }
    void FixedUpdate() override { gCalls.push_back(tagName + ".FixedUpdate"); }
    void OnDisable() override { gCalls.push_back(tagName + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tagName + ".OnDestroy"); }
    void OnApplicationQuit() override { gCalls.push_back(tagName + ".Quit"); }
};

// Ownership passes to the object through Attach; the returned pointer is borrowed and dies with
// the component. The cast relies on Attach handing back the component it was given.
Recorder* AddRecorder(GameObject* go, std::string name) {
    // Name first, so Awake already records under it: set it through a registry-free path.
    auto rec = std::make_unique<Recorder>();
    rec->tagName = std::move(name);
    return static_cast<Recorder*>(go->Attach(std::move(rec)));
}

class SceneTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        gCalls.clear();
    }
};

TEST_F(SceneTest, LifeCycleOrderWithinFirstFrames) {
    auto* go = GameObject::Create("a");
    AddRecorder(go, "a");
    // Awake and OnEnable come within the Attach call. Start waits for the first frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    gCalls.clear();
    // Start has to come before the first FixedUpdate as well as before Update. The step uses 0.05
    // of the 0.06 s, and the 0.01 left over is carried into the next frame.
    player->StepFrame(0.06f);  // one fixed step of 0.05
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    gCalls.clear();
    player->StepFrame(0.02f);  // accumulator 0.03: no fixed step
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
}

TEST_F(SceneTest, FixedStepsFollowTheAccumulator) {
    struct Case {
        float frame;
        int frames;
        int fixedSteps;
    };
    // Worked out with steps of 0.05: 5 x 0.02 = 0.10 gives 2; 0.12 gives 2 with 0.02 left; 4 x
    // 0.05 gives 4; and 1.0 is cut to about 0.333, which gives 6 with 0.033 left.
    for (Case c : {Case{0.02f, 5, 2}, Case{0.12f, 1, 2}, Case{0.05f, 4, 4}, Case{1.0f, 1, 6}}) {
        // Each case gets a fresh world, time, clock and player, since a remainder in the
        // accumulator from one case would change the count of the next.
        ResetWorld();
        Time::Reset();
        // Reset first: a plain assignment would build the new player while the old one still
        // exists.
        player.reset();
        clock = std::make_shared<ManualClock>();
        player = std::make_unique<Player>(clock);
        gCalls.clear();
        AddRecorder(GameObject::Create("f"), "f");
        Frames(c.frames, c.frame);
        // A long frame is capped at a third of a second of game time.
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "f.FixedUpdate"), c.fixedSteps)
            << "frame " << c.frame << " x" << c.frames;
    }
}

TEST_F(SceneTest, TimeScaleScalesDeltaButNotUnscaled) {
    Time::timeScale = 0.5f;
    Frames(1, 0.1f);
    Frames(1, 0.1f);
    // Each frame of 0.1 s counts as 0.05 s of game time, so two frames bring Time::time to 0.1.
    // The unscaled delta keeps the full 0.1.
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
    EXPECT_NEAR(Time::time, 0.1, 1e-6);
}

TEST_F(SceneTest, DestroyTakesEffectAtEndOfFrame) {
    auto* go = GameObject::Create("d");
    auto* rec = AddRecorder(go, "d");
    // A Ref turns false once its object is gone, so it can be tested after the destroy, when the
    // raw pointers go and rec may no longer be used.
    Ref<GameObject> goRef = go;
    Ref<Recorder> recRef = rec;
    // This frame gets Start out of the way, so the list below holds just the calls of the frame
    // that carries out the destroy.
    Frames(1);
    gCalls.clear();
    Destroy(go);
    EXPECT_TRUE(goRef);  // still alive until the frame ends
    Frames(1);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(recRef);
    EXPECT_TRUE(goRef.WasDestroyed());
    // A queued object still gets its complete last frame. OnDisable and OnDestroy come after
    // LateUpdate.
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"d.Update", "d.LateUpdate", "d.OnDisable", "d.OnDestroy"}));
}

TEST_F(SceneTest, DestroyQueuedThenDestroyedAtOnceIsSafe) {
    auto* go = GameObject::Create("twice");
    Ref<GameObject> ref = go;
    Destroy(go);
    DestroyImmediate(go);  // frees it before the end-of-frame pass reads the queue
    EXPECT_FALSE(ref);
    // The pass over the queue now meets an entry whose object has already been freed. It has to
    // skip it, as touching it would be a use after free.
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, DestroyAlsoTakesAssets) {
    // Textures belong to no scene object, yet the same two calls apply: Destroy waits for the end
    // of the frame and DestroyImmediate acts before it returns.
    Ref<Texture2D> later = NewAsset<Texture2D>(2, 2);
    Ref<Texture2D> now = NewAsset<Texture2D>(2, 2);
    Destroy(later.get());
    DestroyImmediate(now.get());
    EXPECT_FALSE(now);
    EXPECT_TRUE(later);
    Frames(1);
    EXPECT_FALSE(later);
}

TEST_F(SceneTest, DestroyImmediateTakesChildrenParentFirst) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform(), false);
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    Ref<GameObject> childRef = child;
    gCalls.clear();
    DestroyImmediate(parent);
    EXPECT_FALSE(childRef);
    // The hierarchy is walked twice: every OnDisable comes before the first OnDestroy, parent
    // ahead of child in both passes.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "p.OnDestroy",
                                                "c.OnDestroy"}));
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootGameObjects().empty());
}

TEST_F(SceneTest, DestroyingAnotherObjectDuringUpdateIsSafe) {
    // The Ref is what keeps the second frame quiet: after the first kill it is false, so the freed
    // object is not destroyed again.
    struct Killer : Component {
        Ref<GameObject> victim;
        void Update() override {
            if (victim) DestroyImmediate(victim.get());
        }
    };
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    a->AddComponent<Killer>()->victim = b;
    AddRecorder(b, "b");
    gCalls.clear();
    Frames(2);
    // Start has already run for b when a's Update kills it. The update pass must then drop b, so
    // no b.Update appears. Awake and OnEnable are missing because the list was cleared after the
    // attach.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b.Start", "b.OnDisable", "b.OnDestroy"}));
}

TEST_F(SceneTest, ActivationRunsEnableAndDisableAndDefersAwake) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform(), false);
    parent->SetActive(false);
    AddRecorder(child, "c");
    EXPECT_TRUE(gCalls.empty());  // inactive: Awake waits for activation
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf() is the object's own flag, while activeInHierarchy() also depends on the parent.
    EXPECT_TRUE(child->activeSelf());
    // The Awake held back since the component was added comes now, directly ahead of OnEnable and
    // within the SetActive call.
    parent->SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    gCalls.clear();
    parent->SetActive(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable"}));
    gCalls.clear();
    Frames(1);
    EXPECT_TRUE(gCalls.empty());  // inactive objects get no steps
}

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            // done keeps the second frame from adding another recorder, which would bring extra
            // calls into the second list.
            if (!done) AddRecorder(gameObject(), "late");
            done = true;
        }
    };
    auto* go = GameObject::Create("s");
    go->AddComponent<Spawner>();
    Frames(1);
    // The component arrives in the middle of the update pass and wakes at once, but gets no
    // LateUpdate in this frame, since its Start has not run yet.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    gCalls.clear();
    Frames(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(SceneTest, ThrowingComponentIsLoggedAndOthersRun) {
    struct Thrower : Component {
        // Longer than a short string's inline room: the line's prefix is made on failure.
        std::string_view TypeName() const override { return "ThrowingUpdateComponent"; }
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject::Create("t")->AddComponent<Thrower>();
    AddRecorder(GameObject::Create("r"), "r");
    Frames(2);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r.Update"), 2);
    // Two frames give two exceptions: a component that throws is not switched off and fails again
    // in the next frame. The recorder gets both of its updates regardless.
    EXPECT_EQ(log.Count(LogType::Exception), 2u);
    EXPECT_TRUE(log.Contains("ThrowingUpdateComponent: boom"));
}

TEST_F(SceneTest, PersistentObjectsSurviveASingleSceneLoad) {
    auto* keep = GameObject::Create("keep");
    DontDestroyOnLoad(keep);
    Ref<GameObject> gone = GameObject::Create("gone");
    // Making the scene "Next" closes the one before it along with its objects. keep was moved out
    // of its reach, so its raw pointer stays valid and Find still sees it.
    SceneManager::CreateScene("Next", 1);
    EXPECT_TRUE(keep->alive());
    EXPECT_FALSE(gone);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
    EXPECT_EQ(GameObject::Find("keep"), keep);
}

TEST_F(SceneTest, FindByNameAndPathSkipsInactive) {
    auto* ui = GameObject::Create("UI");
    auto* canvas = GameObject::Create("Canvas");
    canvas->transform()->SetParent(ui->transform(), false);
    // A slash walks from parent to child, and a leading slash changes nothing here. A bare name
    // also finds objects that are not roots.
    EXPECT_EQ(GameObject::Find("UI/Canvas"), canvas);
    EXPECT_EQ(GameObject::Find("/UI/Canvas"), canvas);
    EXPECT_EQ(GameObject::Find("Canvas"), canvas);
    EXPECT_EQ(GameObject::Find("UI/Missing"), nullptr);
    canvas->SetActive(false);
    EXPECT_EQ(GameObject::Find("UI/Canvas"), nullptr);
    EXPECT_EQ(GameObject::Find("Canvas"), nullptr);
}

TEST_F(SceneTest, SendMessageReachesRegisteredHandlers) {
    struct Receiver : Component {
        std::string got;
        void Awake() override {
            // The handler captures this, so it must not be called after the component is gone.
            // Registering in Awake makes it ready as soon as AddComponent returns on an active
            // object.
            RegisterMessage("OnAnswer", [this](const std::string& s) { got = s; });
        }
    };
    auto* go = GameObject::Create("_PluginsMsgReceiver");
    auto* r = go->AddComponent<Receiver>();
    // The payload reaches the handler as an unparsed string. The result tells whether a handler
    // with that name was found.
    EXPECT_TRUE(go->SendMessage("OnAnswer", "{\"ok\":1}"));
    EXPECT_EQ(r->got, "{\"ok\":1}");
    EXPECT_FALSE(go->SendMessage("Nobody"));
}

TEST_F(SceneTest, RegistryAddsByNameAndRejectsUnknown) {
    // The registry maps a name to a factory, so a component can be made from text alone. Recorder
    // does not override TypeName(), yet it reports the registered name, and a look-up by that name
    // returns the same component.
    ComponentRegistry::Add("Recorder", [] { return std::make_unique<Recorder>(); });
    auto* go = GameObject::Create("x");
    Component* c = go->AddComponent("Recorder");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->TypeName(), "Recorder");
    EXPECT_EQ(go->GetComponent("Recorder"), c);
    // An unknown name gives null and a log line, and the object is left without a new component.
    EXPECT_EQ(go->AddComponent("NoSuchThing"), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchThing"));
}

TEST_F(SceneTest, QuitReachesActiveComponentsOnce) {
    AddRecorder(GameObject::Create("q"), "q");
    gCalls.clear();
    player->Quit();
    // The second call must send nothing, so quitting twice still leaves one q.Quit.
    player->Quit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"q.Quit"}));
}

}  // namespace
