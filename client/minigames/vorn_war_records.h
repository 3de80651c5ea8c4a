#pragma once
// The pack battle's level records: what a level asset holds and the scripts read field by
// field. Every record but the level asset itself is a value (copied on assignment).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/data_asset.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace lua {
class Module;
}

namespace corva {

enum class BuildTypeEnum : int { BUILD01 = 1, BUILD02 = 2, BUILD03 = 3, BUILD04 = 4 };

struct BuildInfo {
    int id = 0;
    float pos_x = 0, pos_y = 0, pos_z = 0;
    float rot_x = 0, rot_y = 0, rot_z = 0;
    float scale = 0;
    BuildTypeEnum buildType = BuildTypeEnum::BUILD01;
    int build_level = 0;
    int teamId = 0;
    int init_solider_count = 0;
    float out_rate = 0;
    bool out_rate_cover = false;
    int max_solider_count = 0;
    float attack_range = 0;

    template <class D>
    static void Describe(D& d) {
        using R = BuildInfo;
        d.ScriptName("BuildInfo");
        d.Inline();
        d.template Ctor<>();
        d.Field("id", &R::id);
        d.Field("pos_x", &R::pos_x);
        d.Field("pos_y", &R::pos_y);
        d.Field("pos_z", &R::pos_z);
        d.Field("rot_x", &R::rot_x);
        d.Field("rot_y", &R::rot_y);
        d.Field("rot_z", &R::rot_z);
        d.Field("scale", &R::scale);
        d.Field("buildType", &R::buildType);
        d.Field("build_level", &R::build_level);
        d.Field("teamId", &R::teamId);
        d.Field("init_solider_count", &R::init_solider_count);
        d.Field("out_rate", &R::out_rate);
        d.Field("out_rate_cover", &R::out_rate_cover);
        d.Field("max_solider_count", &R::max_solider_count);
        d.Field("attack_range", &R::attack_range);
    }
};

struct VornWarBlockInfo {
    std::string id;
    float pos_x = 0, pos_y = 0, pos_z = 0;
    float rot_x = 0, rot_y = 0, rot_z = 0;
    float scale = 0;
    std::string assetName;

    template <class D>
    static void Describe(D& d) {
        using R = VornWarBlockInfo;
        d.ScriptName("VornWarBlockInfo");
        d.Inline();
        d.template Ctor<>();
        d.Field("id", &R::id);
        d.Field("pos_x", &R::pos_x);
        d.Field("pos_y", &R::pos_y);
        d.Field("pos_z", &R::pos_z);
        d.Field("rot_x", &R::rot_x);
        d.Field("rot_y", &R::rot_y);
        d.Field("rot_z", &R::rot_z);
        d.Field("scale", &R::scale);
        d.Field("assetName", &R::assetName);
    }
};

struct VornWarBuildMarchLinePoint {
    engine::Vector3 pos;
    std::vector<engine::Vector3> subPoss;  // one offset per member

    template <class D>
    static void Describe(D& d) {
        using R = VornWarBuildMarchLinePoint;
        d.ScriptName("VornWarBuildMarchLinePoint");
        d.Inline();
        d.template Ctor<>();
        d.Field("pos", &R::pos);
        d.Field("subPoss", &R::subPoss);
    }
};

struct VornWarPassAttackBuild {
    int id = 0;
    float length = 0;

    template <class D>
    static void Describe(D& d) {
        using R = VornWarPassAttackBuild;
        d.ScriptName("VornWarPassAttackBuild");
        d.Inline();
        d.template Ctor<>();
        d.Field("id", &R::id);
        d.Field("length", &R::length);
    }
};

struct VornWarBuildMarchLine {
    std::string key;
    std::vector<VornWarBuildMarchLinePoint> ctrlPoints;
    float totalLength = 0;
    std::vector<VornWarPassAttackBuild> attackBuilds;

    template <class D>
    static void Describe(D& d) {
        using R = VornWarBuildMarchLine;
        d.ScriptName("VornWarBuildMarchLine");
        d.Inline();
        d.template Ctor<>();
        d.Field("key", &R::key);
        d.Field("ctrlPoints", &R::ctrlPoints);
        d.Field("totalLength", &R::totalLength);
        d.Field("attackBuilds", &R::attackBuilds);
    }
};

struct VornWarTrfInfo {
    engine::Vector3 Pos;
    engine::Quaternion Rot = engine::Quaternion::identity();

    template <class D>
    static void Describe(D& d) {
        using R = VornWarTrfInfo;
        d.ScriptName("VornWarTrfInfo");
        d.Inline();
        d.template Ctor<>();
        d.Field("Pos", &R::Pos);
        d.Field("Rot", &R::Rot);
    }
};

struct VornWarLevelInfo {
    std::string id;
    int player_team_id = 0;
    std::vector<int> ai_team_ids;
    std::string terrainName;
    std::vector<BuildInfo> build_infos;
    std::vector<uint8_t> map_grid;  // the scripts read it as a byte string
    int grid_row = 0;
    int grid_col = 0;
    float grid_width = 0;
    int ai_difficulty = 0;
    std::vector<VornWarBuildMarchLine> marchLines;
    std::vector<VornWarBlockInfo> block_infos;

    template <class D>
    static void Describe(D& d) {
        using R = VornWarLevelInfo;
        d.ScriptName("VornWarLevelInfo");
        d.Inline();
        d.template Ctor<>();
        d.Field("id", &R::id);
        d.Field("player_team_id", &R::player_team_id);
        d.Field("ai_team_ids", &R::ai_team_ids);
        d.Field("terrainName", &R::terrainName);
        d.Field("build_infos", &R::build_infos);
        d.Field("map_grid", &R::map_grid);
        d.Field("grid_row", &R::grid_row);
        d.Field("grid_col", &R::grid_col);
        d.Field("grid_width", &R::grid_width);
        d.Field("ai_difficulty", &R::ai_difficulty);
        d.Field("marchLines", &R::marchLines);
        d.Field("block_infos", &R::block_infos);
    }
};

// The level asset: a data asset of class "VornWarLevelData" whose data is the level info.
class VornWarLevelData : public engine::DataAsset {
  public:
    static constexpr std::string_view kClassName = "VornWarLevelData";
    VornWarLevelData() = default;
    VornWarLevelData(nlohmann::json data, VornWarLevelInfo info)
        : DataAsset(std::string(), std::string(kClassName), std::move(data)),
          levelInfo(std::move(info)) {}

    VornWarLevelInfo levelInfo;

    // The level in a data asset's fields ({"levelInfo": {...}}); nothing and a reason when
    // a field has the wrong form or a march line cannot be marched.
    static std::optional<VornWarLevelInfo> Read(const nlohmann::json& data, std::string* error);

    static void Bind(lua::Module& m);
};

// Why a line cannot be marched (a point with fewer member offsets than the first, or a
// coordinate that is not finite), or nothing when it can.
std::optional<std::string> CheckMarchLine(const VornWarBuildMarchLine& line);

// Builds level assets from bundles; start-up registers it with the component types.
void RegisterVornWarLevelClass();

}  // namespace corva
