/*
 * Holds the editable side of a timeline and builds one from JSON. ReadTimeline asks a process-wide
 * table of factories for each track by kind, lets that track read its own fields and its clips
 * through virtual calls, then hands it to the timeline. Ownership runs downward, from timeline to
 * track to clip to asset, while the links back up are raw pointers set in AddClip. A kind has to
 * be registered before a timeline that names it is read. A bad field throws, so a caller gets a
 * whole timeline or none.
 */
#include "engine/timeline/timeline_asset.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/scene/game_object.h"
#include "engine/timeline/playable_graph.h"

namespace engine {

namespace {
using nlohmann::json;

// The table is built on first use, so kinds can be registered before this translation unit's own
// statics exist. std::less<> lets a string_view be looked up without making a string.
std::map<std::string, TimelineTrackTypes::Factory, std::less<>>& Kinds() {
    static std::map<std::string, TimelineTrackTypes::Factory, std::less<>> kinds;
    return kinds;
}

// The fallback covers a missing key only: a key that is present but holds text, null or a
// non-finite number throws even when it is optional.
double Seconds(const json& j, const char* key, double fallback, bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) throw std::runtime_error(std::string("a clip without \"") + key + "\"");
        return fallback;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    return it->get<double>();
}
}  // namespace

Playable* PlayableAsset::CreatePlayable(PlayableGraph& graph, GameObject*) {
    return graph.CreatePlayable();
}

// Path and property pick the entry, and type is stored with it. Setting ("A", "X", "p") and then
// ("A", "Y", "p") leaves one binding, now of type "Y".
void TrackCurves::SetCurve(std::string path, std::string type, std::string property,
                           AnimationCurve c) {
    for (Binding& b : bindings)
        if (b.path == path && b.property == property) {
            b.type = std::move(type);
            b.curve = std::move(c);
            return;
        }
    bindings.push_back({std::move(path), std::move(type), std::move(property), std::move(c)});
}

// The result points into the bindings vector, so a later SetCurve that adds an entry may leave it
// dangling.
const AnimationCurve* TrackCurves::GetCurve(std::string_view path,
                                            std::string_view property) const {
    for (const Binding& b : bindings)
        if (b.path == path && b.property == property) return &b.curve;
    return nullptr;
}

TimelineClip* TrackAsset::AddClip(std::unique_ptr<PlayableAsset> asset, double start,
                                  double duration, std::string displayName) {
    auto clip = std::make_unique<TimelineClip>();
    clip->start = start;
    clip->duration = duration;
    clip->displayName = std::move(displayName);
    clip->SetName(clip->displayName);
    clip->track_ = this;
    // A clip may have no asset. The back link has to be set before the move below, which leaves
    // this pointer empty.
    if (asset) asset->clip_ = clip.get();
    clip->asset_ = std::move(asset);
    clips_.push_back(std::move(clip));
    return clips_.back().get();
}

Playable* TrackAsset::CreateTrackMixer(PlayableGraph& graph, GameObject*, int) {
    return graph.CreatePlayable();
}

std::unique_ptr<PlayableAsset> TrackAsset::ReadClip(const json&, TemplateContext&) {
    return std::make_unique<PlayableAsset>();
}

// Calling it again renames the existing set and keeps its curves.
void TrackAsset::CreateCurves(std::string name) {
    if (!curves_) curves_ = std::make_unique<TrackCurves>();
    curves_->name = std::move(name);
}

// The returned pointer survives later AddTrack calls: the vector moves the owning pointers, not
// the tracks.
TrackAsset* TimelineAsset::AddTrack(std::unique_ptr<TrackAsset> track) {
    tracks_.push_back(std::move(track));
    return tracks_.back().get();
}

std::vector<PlayableBinding> TimelineAsset::outputs() const {
    std::vector<PlayableBinding> out;
    out.reserve(tracks_.size());
    for (const auto& t : tracks_) out.push_back({t->name(), t.get()});
    return out;
}

// A fixed duration of 0 counts as given; negative means none. Otherwise the greatest clip end
// wins, whatever the order: clips over 0 to 5 and 2 to 3 give 5. Muted tracks count too, and no
// clips give 0.
double TimelineAsset::duration() const {
    if (fixedDuration >= 0) return fixedDuration;
    double end = 0;
    for (const auto& t : tracks_)
        for (const auto& c : t->GetClips()) end = std::max(end, c->end());
    return end;
}

void TimelineTrackTypes::Register(std::string type, Factory factory) {
    Kinds()[std::move(type)] = std::move(factory);
}

bool TimelineTrackTypes::Has(std::string_view type) {
    return Kinds().find(type) != Kinds().end();
}

std::unique_ptr<TrackAsset> TimelineTrackTypes::Create(std::string_view type) {
    auto it = Kinds().find(type);
    return it == Kinds().end() ? nullptr : it->second();
}

std::unique_ptr<TimelineAsset> ReadTimeline(const json& f, TemplateContext& refs) {
    auto timeline = std::make_unique<TimelineAsset>();
    if (f.contains("duration")) {
        // The key is known to be there, so the -1 is not used here. Without the key fixedDuration
        // keeps its own -1, which duration() takes as "use the clips".
        timeline->fixedDuration = Seconds(f, "duration", -1, true);
        if (timeline->fixedDuration < 0) throw std::runtime_error("a negative duration");
    }
    auto tracks = f.find("tracks");
    if (tracks == f.end()) return timeline;
    if (!tracks->is_array()) throw std::runtime_error("\"tracks\" is not an array");
    for (const json& t : *tracks) {
        if (!t.is_object()) throw std::runtime_error("a track is not an object");
        const std::string type = t.value("type", std::string());
        std::unique_ptr<TrackAsset> track = TimelineTrackTypes::Create(type);
        if (!track) throw std::runtime_error("unknown track kind \"" + type + "\"");
        track->SetName(t.value("name", type));
        track->muted = t.value("muted", false);
        // The track reads its fields before its clips, so a kind's ReadClip can rely on them.
        track->ReadTrack(t, refs);
        if (auto clips = t.find("clips"); clips != t.end()) {
            if (!clips->is_array()) throw std::runtime_error("\"clips\" is not an array");
            for (const json& c : *clips) {
                if (!c.is_object()) throw std::runtime_error("a clip is not an object");
                const double start = Seconds(c, "start", 0, true);
                // A length of zero is accepted, and the start may be negative.
                const double length = Seconds(c, "duration", 0, true);
                if (length < 0) throw std::runtime_error("a clip of negative length");
                track->AddClip(track->ReadClip(c, refs), start, length,
                               c.value("name", std::string()));
            }
        }
        timeline->AddTrack(std::move(track));
    }
    return timeline;
}

}  // namespace engine
