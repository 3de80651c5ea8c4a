#include "client/map/render_features.h"

#include <cmath>

#include "engine/render/renderer.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Vector3;

void CameraDepthTexture::Start() {
    _camera = gameObject()->GetComponent<engine::Camera>();
    EnableDetpth();
}

void CameraDepthTexture::EnableDetpth() {
    if (_camera) _camera->depthTextureMode = engine::DepthTextureMode::Depth;
}

void CameraDepthTexture::DisableDetpth() {
    if (_camera) _camera->depthTextureMode = engine::DepthTextureMode::None;
}

void MeshRendererOrder::Awake() {
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) {
        r->SetSortingLayerName(layerName);
        r->SetSortingOrder(order);
    }
}

void BrovanMirror::Start() {
    mirrorCamera = gameObject()->GetComponent<engine::Camera>();
}

void BrovanMirror::Update() {
    if (!mirrorPlane || !mirrorCamera || !mainCamera) return;
    engine::Transform* plane = mirrorPlane->transform();
    Vector3 local = plane->InverseTransformPoint(mainCamera->transform()->position());
    local.y = -local.y;
    mirrorCamera->transform()->SetPosition(plane->TransformPoint(local));
}

void BrovanMirrorPlaneEx::Start() {
    mirrorCamera = gameObject()->GetComponent<engine::Camera>();
}

void BrovanMirrorPlaneEx::Update() {
    if (!mirrorPlane || !mirrorCamera) return;
    engine::Transform* plane = mirrorPlane->transform();
    pa = plane->TransformPoint({-5, 0, -5});
    pb = plane->TransformPoint({5, 0, -5});
    pc = plane->TransformPoint({-5, 0, 5});
    pe = transform()->position();
    n = mirrorCamera->nearClipPlane;
    f = mirrorCamera->farClipPlane;
    va = pa - pe;
    vb = pb - pe;
    vc = pc - pe;
    vr = pb - pa;
    vu = pc - pa;
    if (Vector3::Dot(-Vector3::Cross(va, vc), vb) < 0) {
        // The eye is on the plane's underside: turn the rectangle over.
        vu = -vu;
        const Vector3 oldPa = pa;
        pa = pc;
        pb = pa + vr;
        pc = oldPa;
        va = pa - pe;
        vb = pb - pe;
        vc = pc - pe;
    }
    vr = vr.normalized();
    vu = vu.normalized();
    vn = (-Vector3::Cross(vr, vu)).normalized();
    const float dist = -Vector3::Dot(va, vn);
    // At the plane the extents below divide by zero; keep the last projection.
    if (!(dist > kMinPlaneDistance)) return;
    d = dist;
    if (setNearClipPlane) {
        n = d + nearClipDistanceOffset;
        if (!(n > 0)) return;
        mirrorCamera->nearClipPlane = n;
    }
    l = Vector3::Dot(vr, va) * n / d;
    r = Vector3::Dot(vr, vb) * n / d;
    b = Vector3::Dot(vu, va) * n / d;
    t = Vector3::Dot(vu, vc) * n / d;
    p = engine::Matrix4x4::zero();
    p(0, 0) = 2 * n / (r - l);
    p(0, 2) = (r + l) / (r - l);
    p(1, 1) = 2 * n / (t - b);
    p(1, 2) = (t + b) / (t - b);
    p(2, 2) = (f + n) / (n - f);
    p(2, 3) = 2 * f * n / (n - f);
    p(3, 2) = -1;
    rm = engine::Matrix4x4::zero();
    rm.SetRow(0, {vr.x, vr.y, vr.z, 0});
    rm.SetRow(1, {vu.x, vu.y, vu.z, 0});
    rm.SetRow(2, {vn.x, vn.y, vn.z, 0});
    rm.SetRow(3, {0, 0, 0, 1});
    tm = engine::Matrix4x4::Translate(-pe);
    mirrorCamera->SetProjectionMatrix(p);
    mirrorCamera->SetWorldToCameraMatrix(rm * tm);
    if (estimateViewFrustum) {
        q = engine::Quaternion::LookRotation((pb + pc) * 0.5f - pe, vu);
        mirrorCamera->transform()->SetRotation(q);
        const float s = ((pb - pa).magnitude() + (pc - pa).magnitude()) / va.magnitude();
        const float aspect = mirrorCamera->aspect();
        mirrorCamera->fieldOfView =
            aspect >= 1 ? std::atan(s) * 57.2958f : (57.2958f / aspect) * std::atan(s);
    }
}

}  // namespace corva
