#pragma once
// Formation-shape records: authored data kept in bundles as assets of the kind
// "TroopShapeConfig" (fields as below, read like a template's records). A troop takes the
// soldier slots of a config as one battle group (TroopController::ApplyShapeConfig).
//
//   {"id": 3,
//    "heros": [{"localPos": [x, z]}],
//    "soldiers": [{"localPos": [x, z], "visibleCount": n,
//                  "random": {"randomType": 0..4, "randomHorizontal": [a, b],
//                             "randomVertical": [a, b], "randomCircle": r},
//                  "res": {"type": 0 or 1, "resPath": "..."}}]}

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/vector.h"

namespace lua {
class Module;
}

namespace corva {

enum class TroopRoleRandomType { None = 0, Horizontal = 1, Vertical = 2, Rect = 3, Circle = 4 };
enum class TroopRoleResType { FromType = 0, FromRes = 1 };

struct TroopRoleRandom {
    TroopRoleRandomType randomType = TroopRoleRandomType::None;
    engine::Vector2 randomHorizontal;
    engine::Vector2 randomVertical;
    float randomCircle = 0;
    // All four fields of other; none given: no jitter.
    void Copy(const TroopRoleRandom* other);

    template <class D>
    static void Describe(D& d) {
        using R = TroopRoleRandom;
        d.ScriptName("TroopRoleRandom");
        d.Inline();
        d.template Ctor<>();
        d.Enum("RandomType", {{"None", TroopRoleRandomType::None},
                              {"Horizontal", TroopRoleRandomType::Horizontal},
                              {"Vertical", TroopRoleRandomType::Vertical},
                              {"Rect", TroopRoleRandomType::Rect},
                              {"Circle", TroopRoleRandomType::Circle}});
        d.Field("randomType", &R::randomType);
        d.Field("randomHorizontal", &R::randomHorizontal);
        d.Field("randomVertical", &R::randomVertical);
        d.Field("randomCircle", &R::randomCircle);
    }
};

struct TroopRoleRes {
    TroopRoleResType type = TroopRoleResType::FromType;
    std::string resPath;
    // type and resPath of other; none given: the model of the unit's type.
    void Copy(const TroopRoleRes* other);

    template <class D>
    static void Describe(D& d) {
        using R = TroopRoleRes;
        d.ScriptName("TroopRoleRes");
        d.Inline();
        d.template Ctor<>();
        d.Enum("ResType",
               {{"FromType", TroopRoleResType::FromType}, {"FromRes", TroopRoleResType::FromRes}});
        d.Field("type", &R::type);
        d.Field("resPath", &R::resPath);
    }
};

struct TroopRole {
    engine::Vector2 localPos;  // x and z in the heading frame
};

struct TroopHero : TroopRole {
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("TroopHero");
        d.Inline();
        d.template Ctor<>();
        d.Field("localPos", &TroopRole::localPos);
    }
};

struct TroopSoldier : TroopRole {
    TroopRoleRandom random;
    // The slot is taken while the troop has at least this many soldiers (0: always).
    int visibleCount = 0;
    TroopRoleRes res;

    template <class D>
    static void Describe(D& d) {
        using R = TroopSoldier;
        d.ScriptName("TroopSoldier");
        d.Inline();
        d.template Ctor<>();
        d.Field("localPos", &TroopRole::localPos);
        d.Field("random", &R::random);
        d.Field("visibleCount", &R::visibleCount);
        d.Field("res", &R::res);
    }
};

class TroopShapeConfig : public engine::Asset {
  public:
    static constexpr std::string_view kTypeName = "TroopShapeConfig";
    std::string_view TypeName() const override { return kTypeName; }

    int id = 0;
    std::vector<TroopHero> heros;
    std::vector<TroopSoldier> soldiers;

    template <class D>
    static void Describe(D& d) {
        using R = TroopShapeConfig;
        d.Field("id", &R::id);
        d.Field("heros", &R::heros);
        d.Field("soldiers", &R::soldiers);
    }
};

// The asset kind "TroopShapeConfig" (start-up registers it with the unit types).
void RegisterTroopShapeAssetKind();
void BindTroopShapeTypes(lua::Module& m);

}  // namespace corva
