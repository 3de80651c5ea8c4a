// The scripts' view of cut-scene timelines and flying sprites: the track manager, the cue,
// Lua invoke, curve and transform tracks with their clips, the parameter components, and the
// flying-sprite emitter.

#include "client/combat/cue_tracks.h"
#include "client/combat/curve_tracks.h"
#include "client/combat/custom_track_mgr.h"
#include "client/combat/move_sprite.h"
#include "engine/assets/component_types.h"
#include "engine/timeline/timeline_types.h"
#include "lua/binder.h"
#include "lua/describe.h"
#include "lua/value.h"

namespace corva {

// Gives each track type name a factory that makes a new default-constructed track and hands over
// ownership through unique_ptr. ForceEvaluateTrack has no factory here; below it serves as the Lua
// base of LuaInvokeTrack. A track added here still needs its own class in BindTimelineTracks
// before scripts see its type, because the two lists are kept by hand.
void RegisterTimelineTracks() {
    using engine::TimelineTrackTypes;
    engine::RegisterTimelineTypes();
    TimelineTrackTypes::Register("FTETrack", [] { return std::make_unique<FTETrack>(); });
    TimelineTrackTypes::Register("LuaInvokeTrack",
                                 [] { return std::make_unique<LuaInvokeTrack>(); });
    TimelineTrackTypes::Register("MoveCurveTrack",
                                 [] { return std::make_unique<MoveCurveTrack>(); });
    TimelineTrackTypes::Register("NodeMoveCurveTrack",
                                 [] { return std::make_unique<NodeMoveCurveTrack>(); });
    TimelineTrackTypes::Register("RotationCurveTrack",
                                 [] { return std::make_unique<RotationCurveTrack>(); });
    TimelineTrackTypes::Register("ColorCurveTrack",
                                 [] { return std::make_unique<ColorCurveTrack>(); });
    TimelineTrackTypes::Register("TransformTrack",
                                 [] { return std::make_unique<TransformTrack>(); });
    // These three are components rather than tracks, so they go to the component registry and need
    // no factory lambda. BindTimelineTracks binds the same three for the scripts.
    engine::ComponentTypes::Register<MoveCurveParam>();
    engine::ComponentTypes::Register<NodeMoveCurveParam>();
    engine::ComponentTypes::Register<ColorCurveParam>();
}

// Runs as a step of BindTimelineTracks. No constructor is bound, so scripts reach the manager
// through GetInstance.
void CustomTrackMgr::Bind(lua::Module& m) {
    using C = CustomTrackMgr;
    using Start = lua::Function<void(int, const std::string&, bool)>;
    using End = lua::Function<void()>;
    // Names are case-sensitive: the method CallBackStart and the property callbackStart are two
    // different members. activeDirector has a getter only, which hands out the plain pointer. The
    // callback setters wrap a Lua function in the C++ handler type; an empty function stores
    // nullptr instead, so after it the property reads false, while after a real function it reads
    // true. Without that test an empty function would be wrapped and look like a set handler.
    lua::Class<C>(m, "CustomTrackMgr")
        .Static("GetInstance", &C::GetInstance)
        .Method("PauseTimeline", &C::PauseTimeline)
        .Method("ResumeTimeline", &C::ResumeTimeline)
        .Method("CallBackStart", &C::CallBackStart)
        .Method("GetTrackAsset", &C::GetTrackAsset)
        .Method("GetClipByIndex", &C::GetClipByIndex)
        .Method("SetSourceGameObject", &C::SetSourceGameObject)
        .Method("SetAudioTrackVolume", &C::SetAudioTrackVolume)
        .Method("BindAudioTrackSource2D", &C::BindAudioTrackSource2D)
        .Method("SetVantorShotVirtualCamera", &C::SetVantorShotVirtualCamera)
        .Property("FTETrackBe", &C::FTETrackBe)
        .Property("activeDirector", [](const C& c) { return c.activeDirector.get(); })
        // Reads tell whether a handler is set; the handler itself stays the script's.
        .Property(
            "callbackStart", [](const C& c) { return static_cast<bool>(c.callbackStart); },
            [](C& c, const Start& f) { c.callbackStart = f ? StartHandler(f) : nullptr; })
        .Property(
            "callbackEnd", [](const C& c) { return static_cast<bool>(c.callbackEnd); },
            [](C& c, const End& f) { c.callbackEnd = f ? EndHandler(f) : nullptr; });
}

// Where a class derives from another one bound here, the base comes first: ForceEvaluateTrack
// before LuaInvokeTrack, and ForceEvaluateTrackClip before LuaInvokeTrackClip. Keep that order
// when adding types.
void BindTimelineTracks(lua::Module& m) {
    // Scripts know the values by these strings, so a new enumerator needs its own entry here, and
    // renaming a string breaks the scripts that use it.
    lua::Enum(m, "FTEOperationType",
              {{"None", FTEOperationType::None},
               {"Tutorial", FTEOperationType::Tutorial},
               {"Event", FTEOperationType::Event},
               {"QTE", FTEOperationType::QTE},
               {"Custom", FTEOperationType::Custom},
               {"temp2", FTEOperationType::temp2}});
    using B = FTETrackBehaviour;
    // The fields map straight to the C++ members. The director goes through a getter that unwraps
    // the reference, and without a setter scripts cannot replace it.
    lua::Class<B>(m, "FTETrackBehaviour")
        .Base<engine::Object>()
        .Field("operationType", &B::operationType)
        .Field("args", &B::args)
        .Field("hasToPause", &B::hasToPause)
        .Field("clipPlayed", &B::clipPlayed)
        .Field("pauseScheduled", &B::pauseScheduled)
        .Property("director", [](const B& b) { return b.director.get(); });
    // "template" is a C++ keyword, so the member is called templateBehaviour while scripts keep
    // the short name. The getter returns the address of the behaviour inside the clip, not a copy,
    // and takes the clip as non-const for that reason. The pointer is good only as long as the
    // clip lives.
    lua::Class<FTETrackClip>(m, "FTETrackClip")
        .Base<engine::PlayableAsset>()
        .Property("template", [](FTETrackClip& c) { return &c.templateBehaviour; })
        .Field("clipStart", &FTETrackClip::clipStart)
        .Field("clipEnd", &FTETrackClip::clipEnd);
    lua::Class<FTETrack>(m, "FTETrack").Base<engine::TrackAsset>();
    lua::Class<ForceEvaluateTrack>(m, "ForceEvaluateTrack").Base<engine::TrackAsset>();
    lua::Class<LuaInvokeTrack>(m, "LuaInvokeTrack").Base<ForceEvaluateTrack>();
    lua::Class<ForceEvaluateTrackClip>(m, "ForceEvaluateTrackClip")
        .Base<engine::PlayableAsset>()
        .Field("startTime", &ForceEvaluateTrackClip::startTime)
        .Field("endTime", &ForceEvaluateTrackClip::endTime);
    // Only func and arg are listed, because startTime and endTime come from the base clip.
    lua::Class<LuaInvokeTrackClip>(m, "LuaInvokeTrackClip")
        .Base<ForceEvaluateTrackClip>()
        .Field("func", &LuaInvokeTrackClip::func)
        .Field("arg", &LuaInvokeTrackClip::arg);
    // These five tracks add no members for scripts; binding them gives each its own Lua type on
    // top of TrackAsset.
    lua::Class<MoveCurveTrack>(m, "MoveCurveTrack").Base<engine::TrackAsset>();
    lua::Class<NodeMoveCurveTrack>(m, "NodeMoveCurveTrack").Base<engine::TrackAsset>();
    lua::Class<RotationCurveTrack>(m, "RotationCurveTrack").Base<engine::TrackAsset>();
    lua::Class<ColorCurveTrack>(m, "ColorCurveTrack").Base<engine::TrackAsset>();
    lua::Class<TransformTrack>(m, "TransformTrack").Base<engine::TrackAsset>();
    lua::Class<NodeMoveCurveTrackClip>(m, "NodeMoveCurveTrackClip")
        .Base<engine::PlayableAsset>()
        .Field("index", &NodeMoveCurveTrackClip::index);
    lua::Class<ColorCurveTrackClip>(m, "ColorCurveTrackClip")
        .Base<engine::PlayableAsset>()
        .Field("index", &ColorCurveTrackClip::index)
        .Field("source", &ColorCurveTrackClip::source)
        .Field("target", &ColorCurveTrackClip::target);
    CustomTrackMgr::Bind(m);
    lua::BindType<MoveCurveParam>(m);
    lua::BindType<NodeMoveCurveParam>(m);
    lua::BindType<ColorCurveParam>(m);
    MoveSpriteEmitter::Bind(m);
}

// Curves are taken by const reference in the lambdas below and passed on unchanged. canvas can be
// read and assigned from scripts, while worldCanvas is read-only and needs a non-const emitter for
// its call.
void MoveSpriteEmitter::Bind(lua::Module& m) {
    using E = MoveSpriteEmitter;
    using T = engine::Transform;
    using Curve = const engine::AnimationCurve&;
    // World2UI is overloaded, so its bare address would be ambiguous; each cast picks one
    // overload. Both are bound under one Lua name, one for a Transform and one for a Vector3.
    lua::Class<E>(m, "MoveSpriteEmitter")
        .Static("GetInstance", &E::GetInstance)
        .Method("Release", &E::Release)
        .Method("World2UI", static_cast<engine::Vector2 (E::*)(T*) const>(&E::World2UI))
        .Method("World2UI",
                static_cast<engine::Vector2 (E::*)(engine::Vector3) const>(&E::World2UI))
        .Method("EmitterW2UIInWorld",
                [](E& e, T* src, bool rnd, T* dst, const std::string& path, int count,
                   const std::string& state, Curve out, Curve move, float timeOut, float timeMove,
                   float xRange, float yRange, float scale, bool rot, int type, int order) {
                    // The lambda spells out all 16 arguments by position and returns nothing, so a
                    // script gets no result from the call. Neighbours such as timeOut and timeMove
                    // share a type, so swapping them would still compile.
                    e.EmitterW2UIInWorld(src, rnd, dst, path, count, state, out, move, timeOut,
                                         timeMove, xRange, yRange, scale, rot, type, order);
                })
        .Method("EmitterW2UIInUI",
                [](E& e, T* src, bool rnd, T* dst, const std::string& path, int count,
                   const std::string& state, Curve out, Curve move, float timeOut, float timeMove,
                   float xRange, float yRange, bool rot, int type, int order) {
                    // This variant has no scale, so it takes 15 arguments and the tail shifts:
                    // argument 13 is rot here but scale in the other two wrappers, where rot is
                    // argument 14.
                    e.EmitterW2UIInUI(src, rnd, dst, path, count, state, out, move, timeOut,
                                      timeMove, xRange, yRange, rot, type, order);
                })
        .Method("EmitterUI2UI",
                [](E& e, T* src, bool rnd, T* dst, const std::string& path, int count,
                   const std::string& state, Curve out, Curve move, float timeOut, float timeMove,
                   float xRange, float yRange, float scale, bool rot, int type, int order) {
                    // Same argument order as EmitterW2UIInWorld. EmitterW2W and EmitterW2S are
                    // bound directly instead, so a change to their C++ signatures changes what
                    // scripts must pass.
                    e.EmitterUI2UI(src, rnd, dst, path, count, state, out, move, timeOut, timeMove,
                                   xRange, yRange, scale, rot, type, order);
                })
        .Method("EmitterW2W", &E::EmitterW2W)
        .Method("EmitterW2S", &E::EmitterW2S)
        .Property(
            "canvas", [](const E& e) { return e.canvas.get(); },
            [](E& e, engine::Canvas* c) { e.canvas = c; })
        .Property("worldCanvas", [](E& e) { return e.worldCanvas(); });
}

}  // namespace corva
