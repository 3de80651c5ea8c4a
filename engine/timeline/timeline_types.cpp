/*
 * Makes the timeline module known to the engine: the director component, the loader and
 * empty-asset factory for stored timelines, and the built-in track kinds. It should run before
 * timelines are loaded, since ReadTimeline throws on a kind it cannot find.
 */
#include "engine/timeline/timeline_types.h"

#include "engine/assets/asset_kind_registry.h"
#include "engine/assets/component_types.h"
#include "engine/timeline/builtin_tracks.h"
#include "engine/timeline/playable_director.h"

namespace engine {

void RegisterTimelineTypes() {
    ComponentTypes::Register<PlayableDirector>();
    RegisterAssetKind(
        "TimelineAsset",
        [](const AssetKindInput& in) -> std::unique_ptr<Asset> {
            return ReadTimeline(in.fields, in.refs);
        },
        [] { return std::make_unique<TimelineAsset>(); });
    // The names are the "type" values in stored timelines, so renaming one breaks existing data.
    TimelineTrackTypes::Register("AudioTrack", [] { return std::make_unique<AudioTrack>(); });
    TimelineTrackTypes::Register("ControlTrack", [] { return std::make_unique<ControlTrack>(); });
    TimelineTrackTypes::Register("VirtualCameraTrack",
                                 [] { return std::make_unique<VirtualCameraTrack>(); });
}

}  // namespace engine
