#pragma once
// Scaling of scene objects with the camera. Objects are registered with a scale configuration
// id; when the scripts report the camera state, each enabled object's scale becomes its
// default scale times max(0, a * h^2 + b * h), with (a, b) and h taken from the field-of-view
// range (h = fov) while maxFov > fov, else from the LOD step's ratio (h = camera height).
// Main thread only.

#include <array>
#include <map>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace lua {
class Module;
}
namespace engine {
class GameObject;
}

namespace corva {

struct LodScaleRatio {
    float a = 0;
    float b = 0;
};

struct LodScaleRatioGroup {
    LodScaleRatio fovRatio;
    std::array<LodScaleRatio, 5> lodRatio{};
};

struct LodScaleData {
    float maxFov = 0;
    int lod = 0;
    float y = 0;
    float fov = 0;
    bool operator==(const LodScaleData&) const = default;
};

class LodScale {
  public:
    engine::Ref<engine::Transform> trans;
    float scaleValue = 1;
    engine::Vector3 currentScale{1, 1, 1};
    int scaleCfgId = 1;
    float defaultScale = 1;

    // Ignored for a missing object.
    void SetGameObject(engine::GameObject* object, int cfgId);
    void Scale();
    void OnDeSpawn() { trans.Reset(); }
};

class LodScaleManager {
  public:
    // A registration id. A removed id's record is reused by a later New under a new id (its
    // generation grows), so an id a script kept after Remove no longer reaches the new owner.
    static int New(engine::GameObject* object, int scaleCfgId, float defaultScale);
    static void Enable(int id);
    static void Disable(int id);
    static void Remove(int id);
    static void Scale(float maxFov, int lod, float y, float fov);
    static void ScaleOne(int id, float maxFov, int lod, float y, float fov);
    // The factor of a configuration: 1 for one without ratios; a LOD step outside 1 to 5 reads
    // the nearest step.
    static float GetScaleValue(int scaleCfgId);
    static void SetFovRatio(int scaleCfgId, float a, float b);
    static void SetLodRatio(int scaleCfgId, int lod, float a, float b);
    static void SetDefaultScale(int id, float scale);

    static const LodScaleData& lodScaleData() { return lodScaleData_; }
    static LodScale* Get(int id);
    static int enabledCount() { return static_cast<int>(list_.size()); }

    static void Bind(lua::Module& m);
    static void Reset();

  private:
    static LodScale* Record(int id);
    static void ClearCache() { scaleValues_.clear(); }

    static constexpr int kSlotBits = 20;
    static inline std::vector<LodScale> map_;         // by slot
    static inline std::vector<int> generation_;       // by slot
    static inline std::vector<int> list_;             // enabled ids, in enabling order
    static inline std::vector<int> pool_;             // released slots
    static inline std::map<int, float> scaleValues_;  // configuration -> cached factor
    static inline std::map<int, LodScaleRatioGroup> scaleDatas_;
    static inline LodScaleData lodScaleData_;
};

}  // namespace corva
