#pragma once
// Timeline tracks that move, turn, re-parent and colour scene objects, with end points the
// scripts fill in at run time on parameter components of the director's object (the graph's
// owner). A curve clip reads its end points when it starts playing, follows its curve over
// the clip's normalised time (clamped to [0, 1]) every frame, and lands on curve(1) when its
// end passes while the director plays; a pause or stop of the director leaves it where it is
// and the next play reads the end points again. Track kinds and their clip fields:
//   "MoveCurveTrack"      "curve"                       bound object's world position
//   "NodeMoveCurveTrack"  "index", "curve"              the same, end points by index
//   "RotationCurveTrack"  "curve"                       bound object's world rotation
//   "ColorCurveTrack"     "index", "source", "target", "curve"   a colour to the scripts
//   "TransformTrack"      "sourceTransform", "parent": {"exposedName", "defaultValue"}
// Curves are stored as [[t, v], …] or [[t, v, in, out], …].

#include <functional>
#include <map>
#include <memory>

#include "client/core/delegate.h"
#include "client/units/script_callback.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/timeline/timeline_asset.h"
#include "lua/convert.h"

namespace lua {
class Module;
}

namespace corva {

// The scripts' end points of move and rotation clips: world positions.
class MoveCurveParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MoveCurveParam";
    std::string_view TypeName() const override { return kTypeName; }
    engine::Vector3 source{0, 0, 0};
    engine::Vector3 target{0, 0, 10};
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("source", &MoveCurveParam::source);
        d.Field("target", &MoveCurveParam::target);
    }
};

struct MoveNode {
    engine::Vector3 source;
    engine::Vector3 target;
};

class NodeMoveCurveParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "NodeMoveCurveParam";
    std::string_view TypeName() const override { return kTypeName; }
    std::map<int, MoveNode> nodeMap;
    // Adds the node or overwrites both of its points.
    void AddMoveNode(int index, engine::Vector3 source, engine::Vector3 target);
    // False with zero vectors when there is no such node.
    bool GetMoveNode(int index, engine::Vector3& source, engine::Vector3& target) const;
    template <class D>
    static void Describe(D& d);
};

struct ColorCurveActions {
    Action start;
    Action stop;
    Delegate<void(engine::Color)> process;
};

class ColorCurveParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ColorCurveParam";
    std::string_view TypeName() const override { return kTypeName; }
    std::map<int, ColorCurveActions> nodeMap;
    // Adds the entry or overwrites all three handlers.
    void AddListeners(int index, Action start, Action stop, Delegate<void(engine::Color)> process);
    // False with empty handlers when there is no such entry.
    bool GetListeners(int index, Action& start, Action& stop,
                      Delegate<void(engine::Color)>& process) const;
    void OnDestroy() override { nodeMap.clear(); }
    template <class D>
    static void Describe(D& d);
};

// A transform's place under its parent, to put it back later.
struct TranBaseData {
    engine::Ref<engine::Transform> parent;
    engine::Vector3 localScale = engine::Vector3::one();
    engine::Vector3 localPosition;
    engine::Quaternion localRotation = engine::Quaternion::identity();
};

// The pattern every curve clip shares: end points at play, the curve every frame, the end
// value when the clip's end passes with the director playing.
class CurveClipBehaviour : public engine::PlayableBehaviour {
  public:
    engine::AnimationCurve curve;
    engine::Ref<engine::GameObject> owner;

    void OnBehaviourPlay(engine::Playable& playable, const engine::FrameData& info) override;
    void ProcessFrame(engine::Playable& playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
    void OnBehaviourPause(engine::Playable& playable, const engine::FrameData& info) override;
    bool active() const { return active_; }

  protected:
    // Takes the end points; false leaves the clip inactive for this activation.
    virtual bool Begin() = 0;
    // Applies the value at w (already clamped) to the bound transform (null for kinds that
    // need none).
    virtual void Apply(float w, engine::Transform* bound) = 0;
    // Kinds that act on the bound transform land only once they have seen one.
    virtual bool NeedsBinding() const { return true; }
    virtual void Finish(float w, engine::Transform* bound) { Apply(w, bound); }

  private:
    bool active_ = false;
    engine::Ref<engine::Transform> trans_;
};

class MoveCurveTrackClipBehaviour : public CurveClipBehaviour {
  public:
    engine::Vector3 source, target;

  protected:
    bool Begin() override;
    void Apply(float w, engine::Transform* bound) override;
};

class NodeMoveCurveTrackBehaviour : public CurveClipBehaviour {
  public:
    int index = 0;
    engine::Vector3 source, target;

  protected:
    bool Begin() override;
    void Apply(float w, engine::Transform* bound) override;
};

class RotationCurveTrackClipBehaviour : public CurveClipBehaviour {
  public:
    engine::Quaternion source = engine::Quaternion::identity();
    engine::Quaternion target = engine::Quaternion::identity();
    // The owner's world rotation when the graph starts is where every turn begins.
    void OnGraphStart(engine::Playable& playable) override;

  protected:
    bool Begin() override;
    void Apply(float w, engine::Transform* bound) override;

  private:
    engine::Quaternion startRotation_ = engine::Quaternion::identity();
};

class ColorCurveTrackBehaviour : public CurveClipBehaviour {
  public:
    int index = 0;
    engine::Color source, target;
    Action start, stop;
    Delegate<void(engine::Color)> process;

  protected:
    bool Begin() override;
    void Apply(float w, engine::Transform* bound) override;
    bool NeedsBinding() const override { return false; }
    void Finish(float w, engine::Transform* bound) override;
};

class TransformTrackBehaviour : public engine::PlayableBehaviour {
  public:
    engine::Ref<engine::Transform> target;
    TranBaseData baseData;
    bool hasBaseData = false;
    engine::Ref<engine::Transform> parent;

    void SetTarget(engine::Transform* trans);
    static TranBaseData GetTransBaseData(engine::Transform* trans);
    static void SetTransBaseData(engine::Transform* trans, const TranBaseData& data);

    void OnBehaviourPlay(engine::Playable& playable, const engine::FrameData& info) override;
    // Any stop (the clip's end, a pause or stop of the director) puts the object back, but
    // only when this activation hung it: clips never played touch nothing.
    void OnBehaviourPause(engine::Playable& playable, const engine::FrameData& info) override;
    bool hung() const { return hung_; }

  private:
    bool hung_ = false;
};

// Clip assets: the authored fields, copied into each behaviour.
class MoveCurveTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "MoveCurveTrackClip"; }
    engine::AnimationCurve curve;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};
class NodeMoveCurveTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "NodeMoveCurveTrackClip"; }
    int index = 0;
    engine::AnimationCurve curve;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};
class RotationCurveTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "RotationCurveTrackClip"; }
    engine::AnimationCurve curve;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};
class ColorCurveTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "ColorCurveTrackClip"; }
    int index = 0;
    engine::Color source{1, 1, 1, 1};
    engine::Color target{1, 1, 1, 1};
    engine::AnimationCurve curve;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};
class TransformTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "TransformTrackClip"; }
    // Both resolve through the director's reference table (a scene object's transform).
    engine::ExposedReference<engine::Object> sourceTransform;
    engine::ExposedReference<engine::Object> parent;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};

class MoveCurveTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "MoveCurveTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& f,
                                                    engine::TemplateContext& refs) override;
};
class NodeMoveCurveTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "NodeMoveCurveTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& f,
                                                    engine::TemplateContext& refs) override;
};
class RotationCurveTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "RotationCurveTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& f,
                                                    engine::TemplateContext& refs) override;
};
class ColorCurveTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "ColorCurveTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& f,
                                                    engine::TemplateContext& refs) override;
};
class TransformTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "TransformTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& f,
                                                    engine::TemplateContext& refs) override;
};

// The transform of a scene object or of a component, null for anything else.
engine::Transform* AsTransform(engine::Object* o);

template <class D>
void NodeMoveCurveParam::Describe(D& d) {
    using N = NodeMoveCurveParam;
    d.template Base<engine::Component>();
    d.Method("AddMoveNode", &N::AddMoveNode);
    d.Method("GetMoveNode", &N::GetMoveNode, lua::OutArgs<2, 3>{});
}

template <class D>
void ColorCurveParam::Describe(D& d) {
    using C = ColorCurveParam;
    d.template Base<engine::Component>();
    d.Method("AddListeners", [](C& c, int index, const lua::Function<void()>& start,
                                const lua::Function<void()>& stop,
                                const lua::Function<void(engine::Color)>& process) {
        c.AddListeners(index, FromLua(start), FromLua(stop), FromLua(process));
    });
    // The scripts learn whether the entry exists; its handlers are their own functions.
    d.Method("GetListeners", [](const C& c, int index) {
        Action start, stop;
        Delegate<void(engine::Color)> process;
        return c.GetListeners(index, start, stop, process);
    });
}

}  // namespace corva
