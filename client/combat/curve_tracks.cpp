/*
 * Builds and runs the curve and re-parenting clips of a timeline. Each track's ReadClip turns JSON
 * fields into a clip asset, whose CreatePlayable copies them into a behaviour and hands that to
 * the graph. For curve clips the shared base then drives the rest: play calls Begin, frames call
 * Apply, and the clip's end calls Finish, with its active flag deciding whether the later steps
 * run at all. Begin looks up a parameter component on the owner, so that must be filled in before
 * the clip plays. Re-parenting clips skip this pattern and save and restore a transform's local
 * place instead.
 */
#include "client/combat/curve_tracks.h"

#include <algorithm>

#include "engine/assets/template_value.h"
#include "engine/core/guard.h"
#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"
#include "engine/timeline/playable_graph.h"

namespace corva {

namespace {
using nlohmann::json;

// A clip without a "curve" field keeps the curve its asset was constructed with.
void ReadCurve(const json& f, engine::TemplateContext& refs, engine::AnimationCurve& out) {
    if (auto it = f.find("curve"); it != f.end()) engine::ReadTemplateValue(*it, refs, out);
}

void ReadExposed(const json& f, const char* key, engine::TemplateContext& refs,
                 engine::ExposedReference<engine::Object>& out) {
    // A missing key leaves the reference as it was, while a key holding anything but an object
    // throws. A null "defaultValue" counts as absent, so only the name is taken.
    auto it = f.find(key);
    if (it == f.end()) return;
    if (!it->is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    out.exposedName = it->value("exposedName", std::string());
    if (auto d = it->find("defaultValue"); d != it->end() && !d->is_null())
        engine::ReadTemplateValue(*d, refs, out.defaultValue);
}

// A script handler's failure is logged; the timeline goes on.
template <class F>
void Safe(F&& f) {
    engine::Guarded(engine::LogType::Error, "ColorCurveTrack: ", std::forward<F>(f));
}

// Null when the owner is gone or lacks the component. Each Begin turns that into false, which
// keeps the clip inactive for that activation.
template <class P>
P* ParamOf(const engine::Ref<engine::GameObject>& owner) {
    return owner ? owner->GetComponent<P>() : nullptr;
}
}  // namespace

// A null object fails every cast and comes out as null, so callers can pass unresolved references
// and missing bindings straight in.
engine::Transform* AsTransform(engine::Object* o) {
    if (auto* t = dynamic_cast<engine::Transform*>(o)) return t;
    if (auto* go = dynamic_cast<engine::GameObject*>(o)) return go->transform();
    if (auto* c = dynamic_cast<engine::Component*>(o)) return c->transform();
    return nullptr;
}

void NodeMoveCurveParam::AddMoveNode(int index, engine::Vector3 source, engine::Vector3 target) {
    nodeMap[index] = MoveNode{source, target};
}

bool NodeMoveCurveParam::GetMoveNode(int index, engine::Vector3& source,
                                     engine::Vector3& target) const {
    auto it = nodeMap.find(index);
    if (it == nodeMap.end()) {
        // The outputs are written on a miss too. NodeMoveCurveTrackBehaviour::Begin passes its own
        // fields, so they become zero, but its false result keeps Apply from using them.
        source = target = engine::Vector3{};
        return false;
    }
    source = it->second.source;
    target = it->second.target;
    return true;
}

void ColorCurveParam::AddListeners(int index, Action start, Action stop,
                                   Delegate<void(engine::Color)> process) {
    nodeMap[index] = ColorCurveActions{std::move(start), std::move(stop), std::move(process)};
}

bool ColorCurveParam::GetListeners(int index, Action& start, Action& stop,
                                   Delegate<void(engine::Color)>& process) const {
    auto it = nodeMap.find(index);
    if (it == nodeMap.end()) {
        // Emptying all three keeps a caller that reuses its variables from calling handlers of an
        // earlier lookup.
        start = stop = nullptr;
        process = nullptr;
        return false;
    }
    start = it->second.start;
    stop = it->second.stop;
    process = it->second.process;
    return true;
}

void CurveClipBehaviour::OnBehaviourPlay(engine::Playable&, const engine::FrameData&) {
    // The clip counts as inactive while Begin runs, and stays so if Begin throws. Dropping the old
    // transform means the landing can only use an object seen in this activation.
    active_ = false;
    trans_ = nullptr;
    active_ = Begin();
}

void CurveClipBehaviour::ProcessFrame(engine::Playable& p, const engine::FrameData&,
                                      engine::Object* playerData) {
    if (!active_) return;
    engine::Transform* bound = AsTransform(playerData);
    if (NeedsBinding()) {
        if (!bound) return;
        // Kept for OnBehaviourPause, which receives no bound object of its own.
        trans_ = bound;
    }
    // A clip of no length is at its end.
    const double length = p.GetDuration();
    // Time 1 in a clip of length 4 gives x = 0.25. If the curve returns 1.2 there, Apply gets 1,
    // so a curve that overshoots never carries the value past its end point.
    const float x = length > 0 ? static_cast<float>(p.GetTime() / length) : 1.0f;
    Apply(engine::Mathf::Clamp01(curve.Evaluate(x)), bound);
}

void CurveClipBehaviour::OnBehaviourPause(engine::Playable&, const engine::FrameData& info) {
    // A pause or stop of the director leaves the clip active for the next play.
    if (info.effectivePlayState != engine::PlayState::Playing || !active_) return;
    // Null for kinds that need no binding, whose Finish has to cope with that.
    engine::Transform* bound = trans_.get();
    if (NeedsBinding() && !bound) return;  // never saw its object, or it is gone
    // Cleared before Finish, so a further pause cannot land the clip a second time.
    active_ = false;
    // The landing value is the curve's last one, not necessarily the target: a curve that returns
    // to 0 at x = 1 puts the object back at its source.
    Finish(engine::Mathf::Clamp01(curve.Evaluate(1)), bound);
}

bool MoveCurveTrackClipBehaviour::Begin() {
    auto* param = ParamOf<MoveCurveParam>(owner);
    if (!param) return false;
    // Copied, so changing the component during the clip has no effect until the next play.
    source = param->source;
    target = param->target;
    return true;
}

void MoveCurveTrackClipBehaviour::Apply(float w, engine::Transform* bound) {
    // The base class has already checked that bound is not null. With the component's default
    // points, (0, 0, 0) and (0, 0, 10), w = 0.25 gives z = 2.5.
    bound->SetPosition(engine::Vector3::Lerp(source, target, w));
}

bool NodeMoveCurveTrackBehaviour::Begin() {
    auto* param = ParamOf<NodeMoveCurveParam>(owner);
    return param && param->GetMoveNode(index, source, target);
}

void NodeMoveCurveTrackBehaviour::Apply(float w, engine::Transform* bound) {
    bound->SetPosition(engine::Vector3::Lerp(source, target, w));
}

void RotationCurveTrackClipBehaviour::OnGraphStart(engine::Playable&) {
    // Taken once per graph start rather than in Begin, so a clip played again after a pause does
    // not start from a half-finished turn.
    if (owner) startRotation_ = owner->transform()->rotation();
}

bool RotationCurveTrackClipBehaviour::Begin() {
    auto* param = ParamOf<MoveCurveParam>(owner);
    if (!param) return false;
    source = startRotation_;
    // Only the direction between the points matters, not where they lie: (0, 0, 0) to (0, 0, 10)
    // and (5, 0, 0) to (5, 0, 10) give the same target rotation.
    target = engine::Quaternion::LookRotation(param->target - param->source, engine::Vector3::up());
    return true;
}

void RotationCurveTrackClipBehaviour::Apply(float w, engine::Transform* bound) {
    bound->SetRotation(engine::Quaternion::Lerp(source, target, w));
}

bool ColorCurveTrackBehaviour::Begin() {
    // Cleared here as well because GetListeners, which would empty it on a miss, is not reached
    // when the component is absent.
    process = nullptr;
    auto* param = ParamOf<ColorCurveParam>(owner);
    if (!param || !param->GetListeners(index, start, stop, process)) return false;
    // Runs before the clip becomes active. A start handler that fails is only logged, and the clip
    // still goes on to report its colours.
    if (start) Safe([&] { start(); });
    return true;
}

void ColorCurveTrackBehaviour::Apply(float w, engine::Transform*) {
    if (process) Safe([&] { process(engine::Color::Lerp(source, target, w)); });
}

void ColorCurveTrackBehaviour::Finish(float w, engine::Transform*) {
    if (!process) return;
    // Copies: a handler may replace the entry it came from.
    Delegate<void(engine::Color)> last = process;
    Action done = stop;
    // The last colour goes out before the stop handler runs. The two are guarded separately, so a
    // failure in the first does not keep the second from being called.
    Safe([&] { last(engine::Color::Lerp(source, target, w)); });
    if (done) Safe([&] { done(); });
}

void TransformTrackBehaviour::SetTarget(engine::Transform* trans) {
    target = trans;
}

TranBaseData TransformTrackBehaviour::GetTransBaseData(engine::Transform* trans) {
    TranBaseData d;
    // A null transform yields the defaults: no parent, unit scale, zero position and identity
    // rotation.
    if (!trans) return d;
    d.parent = trans->parent();
    d.localScale = trans->localScale();
    d.localPosition = trans->localPosition();
    d.localRotation = trans->localRotation();
    return d;
}

void TransformTrackBehaviour::SetTransBaseData(engine::Transform* trans, const TranBaseData& data) {
    if (!trans) return;
    // The parent comes first because the scale, position and rotation written next are relative to
    // it.
    trans->SetParent(data.parent.get(), false);
    trans->SetLocalScale(data.localScale);
    trans->SetLocalPosition(data.localPosition);
    trans->SetLocalRotation(data.localRotation);
}

void TransformTrackBehaviour::OnBehaviourPlay(engine::Playable&, const engine::FrameData&) {
    if (!target) return;
    target->SetParent(parent.get(), true);
    // Set only once the object has really been moved; without a target the flag stays false and
    // the pause restores nothing.
    hung_ = true;
}

void TransformTrackBehaviour::OnBehaviourPause(engine::Playable&, const engine::FrameData&) {
    if (!hung_) return;
    // Cleared first, so a director pause followed by a stop restores the object once.
    hung_ = false;
    if (target && hasBaseData) SetTransBaseData(target.get(), baseData);
}

engine::Playable* MoveCurveTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                     engine::GameObject* owner) {
    auto b = std::make_unique<MoveCurveTrackClipBehaviour>();
    b->curve = curve;
    // The owner is where Begin later looks for the parameter component; the transform to move
    // arrives separately, with each frame.
    b->owner = owner;
    return graph.CreatePlayable(std::move(b));
}

engine::Playable* NodeMoveCurveTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                         engine::GameObject* owner) {
    auto b = std::make_unique<NodeMoveCurveTrackBehaviour>();
    b->curve = curve;
    b->owner = owner;
    b->index = index;
    return graph.CreatePlayable(std::move(b));
}

engine::Playable* RotationCurveTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                         engine::GameObject* owner) {
    auto b = std::make_unique<RotationCurveTrackClipBehaviour>();
    b->curve = curve;
    b->owner = owner;
    return graph.CreatePlayable(std::move(b));
}

engine::Playable* ColorCurveTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                      engine::GameObject* owner) {
    auto b = std::make_unique<ColorCurveTrackBehaviour>();
    b->curve = curve;
    b->owner = owner;
    b->index = index;
    // Unlike the move and rotation kinds, both end points are authored in the clip; the component
    // supplies only handlers.
    b->source = source;
    b->target = target;
    return graph.CreatePlayable(std::move(b));
}

engine::Playable* TransformTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                     engine::GameObject*) {
    auto b = std::make_unique<TransformTrackBehaviour>();
    // Both references are resolved once, while the graph is built, so later changes to the
    // reference table do not reach this playable.
    b->parent = AsTransform(parent.Resolve(graph.GetResolver()));
    b->SetTarget(AsTransform(sourceTransform.Resolve(graph.GetResolver())));
    if (b->target) {
        // The place to return to is recorded at build time, not when the clip starts. An object
        // moved in between goes back to where it was when the graph was built.
        b->baseData = TransformTrackBehaviour::GetTransBaseData(b->target.get());
        b->hasBaseData = true;
    }
    return graph.CreatePlayable(std::move(b));
}

std::unique_ptr<engine::PlayableAsset> MoveCurveTrack::ReadClip(const json& f,
                                                                engine::TemplateContext& refs) {
    auto c = std::make_unique<MoveCurveTrackClip>();
    ReadCurve(f, refs, c->curve);
    return c;
}

std::unique_ptr<engine::PlayableAsset> NodeMoveCurveTrack::ReadClip(const json& f,
                                                                    engine::TemplateContext& refs) {
    auto c = std::make_unique<NodeMoveCurveTrackClip>();
    // A missing index means entry 0, while one of a non-numeric type makes the JSON library throw.
    c->index = f.value("index", 0);
    ReadCurve(f, refs, c->curve);
    return c;
}

std::unique_ptr<engine::PlayableAsset> RotationCurveTrack::ReadClip(const json& f,
                                                                    engine::TemplateContext& refs) {
    auto c = std::make_unique<RotationCurveTrackClip>();
    ReadCurve(f, refs, c->curve);
    return c;
}

std::unique_ptr<engine::PlayableAsset> ColorCurveTrack::ReadClip(const json& f,
                                                                 engine::TemplateContext& refs) {
    auto c = std::make_unique<ColorCurveTrackClip>();
    c->index = f.value("index", 0);
    // Either colour may be left out and then stays opaque white, the asset's default.
    if (auto it = f.find("source"); it != f.end()) engine::ReadTemplateValue(*it, refs, c->source);
    if (auto it = f.find("target"); it != f.end()) engine::ReadTemplateValue(*it, refs, c->target);
    ReadCurve(f, refs, c->curve);
    return c;
}

std::unique_ptr<engine::PlayableAsset> TransformTrack::ReadClip(const json& f,
                                                                engine::TemplateContext& refs) {
    auto c = std::make_unique<TransformTrackClip>();
    ReadExposed(f, "sourceTransform", refs, c->sourceTransform);
    ReadExposed(f, "parent", refs, c->parent);
    return c;
}

}  // namespace corva
