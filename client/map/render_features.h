#pragma once
// Rendering components of the map's authored scenes: a camera depth-texture switch, up to five
// float, vector, int, texture and colour parameters driven on a UI graphic's own material
// copy every frame, a fixed sorting layer and order for a renderer, and a planar mirror made of two
// components on a second camera (BrovanMirror puts the mirror camera at the main camera's
// reflection, BrovanMirrorPlaneEx gives it an off-axis projection through the mirror rectangle),
// and a screen-space volumetric light: its volume settings (VolumLighting) and the renderer
// feature whose pass draws the camera's colour target back through the effect's material.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace corva {

class CameraDepthTexture : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CameraDepthTexture";
    std::string_view TypeName() const override { return kTypeName; }
    CameraDepthTexture() = default;
    CameraDepthTexture(const CameraDepthTexture&) : Component() {}

    engine::Ref<engine::Camera> _camera;
    void Start() override;
    void EnableDetpth();
    void DisableDetpth();

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
};

// The five slots of one kind, 01 to 05: a name and a value each.
#define CORVA_PARAM_SLOTS(Kind, T)                                                            \
    std::string Kind##ParamName01, Kind##ParamName02, Kind##ParamName03, Kind##ParamName04,   \
        Kind##ParamName05;                                                                    \
    T Kind##ParamValue01{}, Kind##ParamValue02{}, Kind##ParamValue03{}, Kind##ParamValue04{}, \
        Kind##ParamValue05{};
#define CORVA_DESCRIBE_PARAM_SLOTS(Kind)                   \
    d.Field(#Kind "ParamName01", &M::Kind##ParamName01);   \
    d.Field(#Kind "ParamName02", &M::Kind##ParamName02);   \
    d.Field(#Kind "ParamName03", &M::Kind##ParamName03);   \
    d.Field(#Kind "ParamName04", &M::Kind##ParamName04);   \
    d.Field(#Kind "ParamName05", &M::Kind##ParamName05);   \
    d.Field(#Kind "ParamValue01", &M::Kind##ParamValue01); \
    d.Field(#Kind "ParamValue02", &M::Kind##ParamValue02); \
    d.Field(#Kind "ParamValue03", &M::Kind##ParamValue03); \
    d.Field(#Kind "ParamValue04", &M::Kind##ParamValue04); \
    d.Field(#Kind "ParamValue05", &M::Kind##ParamValue05);

// Drives named parameters of a UI graphic's own copy of its material every frame: floats,
// then vectors (w = 0), ints, textures and colours, each in slot order; an empty name is
// skipped. The copy is made when the component starts and destroyed with it.
class MaterialParamSetter : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MaterialParamSetter";
    std::string_view TypeName() const override { return kTypeName; }
    MaterialParamSetter() = default;
    MaterialParamSetter(const MaterialParamSetter&) = default;
    ~MaterialParamSetter() override;

    engine::Ref<engine::Graphic> TargetMaterial;
    CORVA_PARAM_SLOTS(Float, float)
    CORVA_PARAM_SLOTS(Vector, engine::Vector3)
    CORVA_PARAM_SLOTS(Int, int)
    CORVA_PARAM_SLOTS(Texture, engine::Ref<engine::Texture2D>)
    CORVA_PARAM_SLOTS(Color, engine::Color)
    bool forceUpdateMaterial = false;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using M = MaterialParamSetter;
        d.template Base<engine::Component>();
        d.Field("TargetMaterial", &M::TargetMaterial);
        CORVA_DESCRIBE_PARAM_SLOTS(Float)
        CORVA_DESCRIBE_PARAM_SLOTS(Vector)
        CORVA_DESCRIBE_PARAM_SLOTS(Int)
        CORVA_DESCRIBE_PARAM_SLOTS(Texture)
        CORVA_DESCRIBE_PARAM_SLOTS(Color)
        d.ScriptField("forceUpdateMaterial", &M::forceUpdateMaterial);
    }

  private:
    // The copy belongs to this component alone: an instantiated twin makes its own.
    struct OwnedCopy {
        engine::Ref<engine::Material> ref;
        OwnedCopy() = default;
        OwnedCopy(const OwnedCopy&) {}
        OwnedCopy& operator=(const OwnedCopy&) { return *this; }
    };
    OwnedCopy copy_;
};

#undef CORVA_PARAM_SLOTS
#undef CORVA_DESCRIBE_PARAM_SLOTS

class MeshRendererOrder : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MeshRendererOrder";
    std::string_view TypeName() const override { return kTypeName; }
    std::string layerName = "Default";
    int order = 0;
    void Awake() override;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("layerName", &MeshRendererOrder::layerName);
        d.Stored("order", &MeshRendererOrder::order);
    }
};

// The same fields, read only by tools.
class MeshRendererOrderView : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MeshRendererOrderView";
    std::string_view TypeName() const override { return kTypeName; }
    std::string layerName = "Default";
    int order = 0;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("layerName", &MeshRendererOrderView::layerName);
        d.Stored("order", &MeshRendererOrderView::order);
    }
};

class BrovanMirror : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BrovanMirror";
    std::string_view TypeName() const override { return kTypeName; }
    BrovanMirror() = default;
    BrovanMirror(const BrovanMirror& o)
        : Component(), mirrorPlane(o.mirrorPlane), mainCamera(o.mainCamera) {}

    engine::Ref<engine::GameObject> mirrorPlane;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Camera> mirrorCamera;

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("mirrorPlane", &BrovanMirror::mirrorPlane);
        d.Stored("mainCamera", &BrovanMirror::mainCamera);
    }
};

class BrovanMirrorPlaneEx : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BrovanMirrorPlaneEx";
    std::string_view TypeName() const override { return kTypeName; }
    BrovanMirrorPlaneEx() = default;
    BrovanMirrorPlaneEx(const BrovanMirrorPlaneEx& o)
        : Component(),
          mirrorPlane(o.mirrorPlane),
          estimateViewFrustum(o.estimateViewFrustum),
          setNearClipPlane(o.setNearClipPlane),
          nearClipDistanceOffset(o.nearClipDistanceOffset) {}

    // Nearer to the mirror plane than this, the projection is left as it was: the frustum
    // extents divide by the distance.
    static constexpr float kMinPlaneDistance = 1e-4f;

    engine::Ref<engine::GameObject> mirrorPlane;
    bool estimateViewFrustum = true;
    bool setNearClipPlane = true;
    float nearClipDistanceOffset = -0.01f;
    engine::Ref<engine::Camera> mirrorCamera;

    engine::Vector3 pa, pb, pc, pe, va, vb, vc, vr, vu, vn;
    float d = 0, n = 0, f = 0, l = 0, r = 0, b = 0, t = 0;
    engine::Matrix4x4 p, rm, tm;
    engine::Quaternion q;

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        using M = BrovanMirrorPlaneEx;
        d.template Base<engine::Component>();
        d.Stored("mirrorPlane", &M::mirrorPlane);
        d.Stored("estimateViewFrustum", &M::estimateViewFrustum);
        d.Stored("setNearClipPlane", &M::setNearClipPlane);
        d.Stored("nearClipDistanceOffset", &M::nearClipDistanceOffset);
    }
};

// The volumetric light's settings: type, name, default.
#define CORVA_VOLUM_LIGHTING_SETTINGS(X)                                              \
    X(float, lightIntensity, 0.0f)                                                    \
    X(float, stepSize, 0.1f)                                                          \
    X(float, maxDistance, 1000.0f)                                                    \
    X(int, maxStep, 200)                                                              \
    X(engine::Color, lightColor, (engine::Color{0.8f, 0.8f, 0.8f, 1}))                \
    X(engine::Vector4, sunPos, (engine::Vector4{0, 0, 0, 0}))                         \
    X(engine::Ref<engine::Texture2D>, sunEffectTex, engine::Ref<engine::Texture2D>()) \
    X(float, sunCircleSize, 1.0f)                                                     \
    X(float, sunCirclePow, 1.0f)                                                      \
    X(float, sunCircleStrength, 1.0f)

// Volumetric light settings of a volume; off while lightIntensity is 0 or less.
class VolumLighting : public engine::VolumeComponent {
  public:
    static constexpr std::string_view kTypeName = "VolumLighting";
    std::string_view TypeName() const override { return kTypeName; }
    VolumLighting() = default;
    VolumLighting(const VolumLighting& o) : VolumeComponent() { CopySettings(o); }

#define CORVA_VOLUM_MEMBER(T, name, def) engine::VolumeParameter<T> name{def};
    CORVA_VOLUM_LIGHTING_SETTINGS(CORVA_VOLUM_MEMBER)
#undef CORVA_VOLUM_MEMBER

    bool IsActive() const override {
        return lightIntensity.value > 0;
    }
    bool IsTileCompatible() const override {
        return false;
    }
    void ResetSettings() override;
    void OverrideOnto(engine::VolumeComponent& into) const override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
#define CORVA_VOLUM_STORED(T, name, def) d.Stored(#name, &VolumLighting::name);
        CORVA_VOLUM_LIGHTING_SETTINGS(CORVA_VOLUM_STORED)
#undef CORVA_VOLUM_STORED
    }

  private:
    void CopySettings(const VolumLighting& o);
};

// When in the frame the pass runs.
struct LightingEventSetting {
    engine::RenderPassEvent Event = engine::RenderPassEvent::BeforeRenderingPostProcessing;
};

// Copies the camera's colour target to a temporary one and draws it back through the
// "Custom/VolumeLighting" material with the volume's settings.
class VolumeLightingPass : public engine::ScriptableRenderPass {
  public:
    static constexpr const char* k_RenderTag = "Render Volume Lighting Effects";
    static constexpr const char* kShaderName = "Custom/VolumeLighting";

    explicit VolumeLightingPass(engine::RenderPassEvent event);
    ~VolumeLightingPass() override { Clear(); }

    engine::Ref<engine::RenderTexture> currentTarget;
    engine::Ref<VolumLighting> volumeLighting;
    engine::Ref<engine::Material> volumeLightingMaterail;

    void Setup(engine::RenderTexture* target) { currentTarget = target; }
    void Execute(engine::ScriptableRenderContext& context,
                 const engine::RenderingData& data) override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderingData& data);
    // Destroys the material.
    void Clear();

  private:
    // One error line for a volume without the settings, until they are there again.
    bool missingLogged_ = false;
};

class VolumeLightingFeature : public engine::ScriptableRendererFeature {
  public:
    LightingEventSetting settings;
    std::unique_ptr<VolumeLightingPass> volumeLightingPass;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer,
                         engine::RenderingData& data) override;
    void Dispose() override;
    ~VolumeLightingFeature() override { Dispose(); }
};

// Puts the map's renderer features in the render pipeline once (start-up).
void AddMapRenderFeatures();

}  // namespace corva
