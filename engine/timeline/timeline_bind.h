#pragma once
// The timeline classes as the scripts see them (timeline_bind.cpp): the director, timeline
// assets, tracks and clips.

namespace lua {
class Module;
}

namespace engine {

void BindTimelineTypes(lua::Module& m);

}  // namespace engine
