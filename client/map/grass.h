#pragma once
// Grass without one scene object per blade, two ways:
// - ComputeInstancingGrass: a patch whose instance positions sit in a position texture. Each
//   frame the patch can be seen, a compute kernel appends the indices of the visible instances
//   to a buffer, whose counter becomes the instance count of one indirect draw.
//   ComputeInstancingGrassMgr hands its patches the rendering camera and the view distance.
// - MapInstanceGrass: grass on a lattice inside a draw area the scripts move; a control map
//   picks no grass or one of two kinds per point, points near the navigation-mesh edge are
//   skipped, and each kind is drawn instanced, in batches the per-call limit allows.
// The GPU side is recorded (engine/render/graphics.h); main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/material_property_block.h"
#include "engine/render/mesh.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva {

class ComputeInstancingGrass : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ComputeInstancingGrass";
    std::string_view TypeName() const override { return kTypeName; }
    ComputeInstancingGrass() = default;
    ComputeInstancingGrass(const ComputeInstancingGrass& o)
        : Component(),
          player(o.player),
          grassMesh(o.grassMesh),
          grassMaterial(o.grassMaterial),
          maxViewDistance(o.maxViewDistance),
          csIndex(o.csIndex),
          computeShader(o.computeShader),
          RenderingCamera(o.RenderingCamera) {}
    ~ComputeInstancingGrass() override;

    static inline bool debug = false;
    engine::Ref<engine::SphereCollider> player;
    engine::Ref<engine::Mesh> grassMesh;
    engine::Ref<engine::Material> grassMaterial;
    float maxViewDistance = 300;
    uint32_t csIndex = 0;
    engine::Ref<engine::ComputeShader> computeShader;
    engine::Bounds bounds;
    std::unique_ptr<engine::MaterialPropertyBlock> materialProperty;
    std::unique_ptr<engine::ComputeBuffer> bufferWithArgs;
    std::unique_ptr<engine::ComputeBuffer> cullResultBuffer;
    int CSCullingID = -1;
    int posTextureID = 0;
    int totalCount = 0;
    engine::Ref<engine::Texture2D> positionTexture2D;
    engine::Ref<engine::Camera> RenderingCamera;
    std::array<uint32_t, 5> args{};

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Whether one of the six test rays meets the patch within the view distance; the ray
    // toward the patch's centre counts only when the centre is in front of the camera.
    bool IsVisibleFrom(const engine::Camera& camera) const;
    void DoCulling();
    void DoRender();
    void Dispose();

    template <class D>
    static void Describe(D& d) {
        using G = ComputeInstancingGrass;
        d.template Base<engine::Component>();
        d.Field("player", &G::player);
        d.Field("grassMesh", &G::grassMesh);
        d.Field("grassMaterial", &G::grassMaterial);
        d.Field("maxViewDistance", &G::maxViewDistance);
        d.Field("csIndex", &G::csIndex);
        d.ScriptField("computeShader", &G::computeShader);
        d.ScriptField("RenderingCamera", &G::RenderingCamera);
        d.ScriptProperty("totalCount", [](const G& g) { return g.totalCount; });
        d.StaticProperty(
            "debug", [] { return debug; }, [](bool v) { debug = v; });
    }

  private:
    // Buffers sized for this count (remade when a re-enable finds another count).
    void MakeBuffers();
    int bufferCount_ = -1;
    bool started_ = false;
};

class ComputeInstancingGrassMgr : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ComputeInstancingGrassMgr";
    std::string_view TypeName() const override { return kTypeName; }
    ComputeInstancingGrassMgr() = default;
    ComputeInstancingGrassMgr(const ComputeInstancingGrassMgr& o)
        : Component(),
          maxViewDistance(o.maxViewDistance),
          debug(o.debug),
          RenderingCamera(o.RenderingCamera) {}

    float maxViewDistance = 300;
    bool debug = false;
    std::vector<engine::Ref<ComputeInstancingGrass>> instances;
    engine::Ref<engine::Camera> RenderingCamera;

    void RefreshInstances();
    void SetRenderingCamera(engine::Camera* camera);
    void SetMaxViewDistance(float value);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    template <class D>
    static void Describe(D& d) {
        using M = ComputeInstancingGrassMgr;
        d.template Base<engine::Component>();
        d.Field("maxViewDistance", &M::maxViewDistance);
        d.Field("debug", &M::debug);
        d.ScriptField("instances", &M::instances);
        d.ScriptField("RenderingCamera", &M::RenderingCamera);
        d.Method("RefreshInstances", &M::RefreshInstances);
        d.Method("SetRenderingCamera", &M::SetRenderingCamera);
        d.Method("SetMaxViewDistance", &M::SetMaxViewDistance);
    }
};

class MapInstanceGrass : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MapInstanceGrass";
    std::string_view TypeName() const override { return kTypeName; }
    MapInstanceGrass();
    MapInstanceGrass(const MapInstanceGrass& o);

    struct R8 {
        uint8_t R = 0;
        float r() const { return R / 255.0f; }
    };
    struct RGB24 {
        uint8_t R = 0, G = 0, B = 0;
        float r() const { return R / 255.0f; }
        float g() const { return G / 255.0f; }
        float b() const { return B / 255.0f; }
        static constexpr RGB24 white() { return {255, 255, 255}; }
    };

    // More lattice points than this in the draw area is refused (a step the scripts made too
    // small would stall the frame).
    static constexpr int64_t kMaxLatticePoints = 1 << 18;

    engine::Ref<engine::Mesh> grass1Mesh;
    engine::Ref<engine::Material> grass1Material;
    engine::Ref<engine::Mesh> grass2Mesh;
    engine::Ref<engine::Material> grass2Material;
    engine::Ref<engine::Texture2D> controlMap;
    engine::Vector2Int grassThreshold{128, 240};
    engine::Vector2Int mapSize{5120, 5120};
    std::vector<R8> pixeData;
    engine::Vector2 mainTexOffset{0, 0};
    engine::Vector2 mainTexScale{1, 1};
    engine::Vector2 mainTexSize{0, 0};
    engine::Rect drawArea{0, 0, 50, 50};
    engine::Vector2 drawStep{1, 1};
    float offsetY = 0;
    float distanceToEdge = 1;
    std::vector<engine::Matrix4x4> grass1Matrixs;
    std::vector<engine::Matrix4x4> grass2Matrixs;
    bool dirty = true;

    // The closest navigation-mesh edge to a point (found, distance); the navigation mesh's own
    // query unless replaced.
    std::function<bool(engine::Vector3, float&)> closestEdge;

    void SetDrawArea(float xMin, float yMin, float xMax, float yMax);
    void UpdateGrassPositions();

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        using G = MapInstanceGrass;
        d.template Base<engine::Component>();
        d.Stored("grass1Mesh", &G::grass1Mesh);
        d.Stored("grass1Material", &G::grass1Material);
        d.Stored("grass2Mesh", &G::grass2Mesh);
        d.Stored("grass2Material", &G::grass2Material);
        d.Stored("controlMap", &G::controlMap);
        d.Field("grassThreshold", &G::grassThreshold);
        d.Field("mapSize", &G::mapSize);
        d.ScriptField("mainTexOffset", &G::mainTexOffset);
        d.ScriptField("mainTexScale", &G::mainTexScale);
        d.ScriptField("mainTexSize", &G::mainTexSize);
        d.Field("drawArea", &G::drawArea);
        d.Field("drawStep", &G::drawStep);
        d.Field("offsetY", &G::offsetY);
        d.Field("distanceToEdge", &G::distanceToEdge);
        d.Method("SetDrawArea", &G::SetDrawArea);
    }
};

}  // namespace corva
