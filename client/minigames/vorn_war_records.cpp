/*
 * Turns a level asset's JSON into a checked VornWarLevelInfo and makes it available to asset
 * loading and to the scripts. The registered factory calls Read, which parses the record first and
 * then tests the grid size and the march lines. Read reports a refusal as text, and the factory
 * throws that text as an exception.
 */
#include "client/minigames/vorn_war_records.h"

#include <stdexcept>

#include "engine/assets/component_types.h"
#include "engine/assets/template_fields.h"
#include "lua/binder.h"

namespace corva {

std::optional<VornWarLevelInfo> VornWarLevelData::Read(const nlohmann::json& data,
                                                       std::string* error) {
    auto fail = [&](std::string why) -> std::optional<VornWarLevelInfo> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!data.is_object()) return fail("the level data is not an object");
    auto it = data.find("levelInfo");
    if (it == data.end()) return fail("the level data has no \"levelInfo\"");
    VornWarLevelInfo info;
    try {
        engine::TemplateContext ctx(nullptr);
        engine::ReadTemplateRecord(*it, ctx, info);
    } catch (const std::exception& e) {
        return fail(std::string("levelInfo: ") + e.what());
    }
    // The signs are tested first, since -2 x -3 would match a grid of 6 cells. The product is
    // taken in 64 bits because 70000 x 70000, 4.9 billion, does not fit an int.
    if (info.grid_row < 0 || info.grid_col < 0 ||
        static_cast<int64_t>(info.grid_row) * info.grid_col !=
            static_cast<int64_t>(info.map_grid.size()))
        return fail("map_grid holds " + std::to_string(info.map_grid.size()) +
                    " cells, not grid_row x grid_col = " + std::to_string(info.grid_row) + " x " +
                    std::to_string(info.grid_col));
    // SetMarchLine applies the same check and throws, so a bad line is refused at load instead of
    // in mid-game.
    for (const VornWarBuildMarchLine& line : info.marchLines)
        if (auto why = CheckMarchLine(line)) return fail("march line '" + line.key + "': " + *why);
    return info;
}

void RegisterVornWarLevelClass() {
    engine::RegisterDataClass(std::string(VornWarLevelData::kClassName),
                              [](const nlohmann::json& data) -> std::unique_ptr<engine::DataAsset> {
                                  std::string error;
                                  auto info = VornWarLevelData::Read(data, &error);
                                  if (!info) throw std::runtime_error(error);
                                  return std::make_unique<VornWarLevelData>(data, std::move(*info));
                              });
}

void VornWarLevelData::Bind(lua::Module& m) {
    lua::Class<VornWarLevelData>(m, "VornWarLevelData")
        .Base<engine::DataAsset>()
        .Property("levelInfo", [](const VornWarLevelData& d) { return d.levelInfo; });
}

}  // namespace corva
