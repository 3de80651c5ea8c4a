#pragma once
// Rendering components of the map's authored scenes: a camera depth-texture switch, a fixed
// sorting layer and order for a renderer, and a planar mirror made of two components on a
// second camera (BrovanMirror puts the mirror camera at the main camera's reflection,
// BrovanMirrorPlaneEx gives it an off-axis projection through the mirror rectangle). Main
// thread only.

#include <string>
#include <string_view>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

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

}  // namespace corva
