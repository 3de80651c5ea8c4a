/*
 * Registers the timeline enums and classes with a Lua module, so that scripts can inspect and
 * adjust tracks and clips. Members map straight to the C++ ones, except where a container of
 * owning pointers has to be turned into a list of plain ones.
 */
#include "engine/timeline/timeline_bind.h"

#include "engine/timeline/builtin_tracks.h"
#include "engine/timeline/playable_director.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindTimelineTypes(lua::Module& m) {
    lua::Enum(m, "DirectorWrapMode",
              {{"Hold", DirectorWrapMode::Hold},
               {"Loop", DirectorWrapMode::Loop},
               {"None", DirectorWrapMode::None}});
    lua::Enum(m, "DirectorUpdateMode",
              {{"GameTime", DirectorUpdateMode::GameTime},
               {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime},
               {"Manual", DirectorUpdateMode::Manual}});
    lua::Enum(m, "PlayState", {{"Paused", PlayState::Paused}, {"Playing", PlayState::Playing}});
    lua::Class<PlayableAsset>(m, "PlayableAsset").Base<Object>();
    // The end is bound through its getter and has no setter here; it is worked out as start plus
    // duration on each read, so it follows changes to either.
    lua::Class<TimelineClip>(m, "TimelineClip")
        .Base<Object>()
        .Field("start", &TimelineClip::start)
        .Field("duration", &TimelineClip::duration)
        .Property("end", &TimelineClip::end)
        .Field("displayName", &TimelineClip::displayName)
        .Property("asset", &TimelineClip::asset)
        .Method("GetParentTrack", &TimelineClip::GetParentTrack);
    lua::Class<TrackAsset>(m, "TrackAsset")
        .Base<Object>()
        .Field("muted", &TrackAsset::muted)
        .Method("GetClips", [](const TrackAsset& t) {
            // Owning pointers cannot be copied out, so the script gets a new list of plain
            // pointers. Changing that list leaves the track alone, and the clips still belong to
            // the track.
            std::vector<TimelineClip*> out;
            for (const auto& c : t.GetClips()) out.push_back(c.get());
            return out;
        });
    lua::Class<AudioTrack>(m, "AudioTrack").Base<TrackAsset>();
    lua::Class<ControlTrack>(m, "ControlTrack").Base<TrackAsset>();
    lua::Class<VirtualCameraTrack>(m, "VirtualCameraTrack").Base<TrackAsset>();
    // Scripts see this class directly under Object, although in C++ it derives from Asset.
    lua::Class<TimelineAsset>(m, "TimelineAsset")
        .Base<Object>()
        .Property("duration", &TimelineAsset::duration)
        .Method("GetOutputTracks", [](const TimelineAsset& a) {
            std::vector<TrackAsset*> out;
            for (const auto& t : a.GetTracks()) out.push_back(t.get());
            return out;
        });
    lua::BindType<PlayableDirector>(m);
}

}  // namespace engine
