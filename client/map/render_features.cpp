/*
 * Implements the map's rendering components and its volumetric light pass. The components look up
 * their camera, renderer or material when they start, and the mirrors and the material setter then
 * work every frame. With both mirror components on one camera object, BrovanMirror moves the
 * camera and BrovanMirrorPlaneEx takes that position as the eye of its projection. For the light,
 * AddMapRenderFeatures adds the feature, Create builds the pass, AddRenderPasses gives it the
 * target and queues it, and Execute fetches the current volume settings before Render records the
 * drawing.
 */
#include "client/map/render_features.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Vector3;

// The camera must sit on the same object; without one, both switches do nothing.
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

MaterialParamSetter::~MaterialParamSetter() = default;

void MaterialParamSetter::Start() {
    if (!TargetMaterial) return;
    engine::Material* rendered = TargetMaterial->materialForRendering();
    if (!rendered) return;
    // A mask (or another modifier) draws a copy of the material: the canvas renderer is then
    // handed the driven copy directly every frame.
    forceUpdateMaterial = TargetMaterial->material() != rendered;
    // Copying the rendered material keeps what a modifier put into it. The comparison above has to
    // come first, because SetMaterial replaces the material it reads.
    engine::Material* copy = engine::NewAsset<engine::Material>(*rendered);
    copy_.ref = copy;
    TargetMaterial->SetMaterial(copy);
}

// Writes to whatever material the graphic has at this moment, so one assigned after Start is
// driven too.
void MaterialParamSetter::Update() {
    if (!TargetMaterial) return;
    engine::Material* m = TargetMaterial->material();
    if (!m) return;
    // Names and values are paired by index, so both arrays of a kind must list the slots in the
    // same order.
    const std::string* floatNames[] = {&FloatParamName01, &FloatParamName02, &FloatParamName03,
                                       &FloatParamName04, &FloatParamName05};
    const float floats[] = {FloatParamValue01, FloatParamValue02, FloatParamValue03,
                            FloatParamValue04, FloatParamValue05};
    const std::string* vectorNames[] = {&VectorParamName01, &VectorParamName02, &VectorParamName03,
                                        &VectorParamName04, &VectorParamName05};
    const engine::Vector3 vectors[] = {VectorParamValue01, VectorParamValue02, VectorParamValue03,
                                       VectorParamValue04, VectorParamValue05};
    const std::string* intNames[] = {&IntParamName01, &IntParamName02, &IntParamName03,
                                     &IntParamName04, &IntParamName05};
    const int ints[] = {IntParamValue01, IntParamValue02, IntParamValue03, IntParamValue04,
                        IntParamValue05};
    const std::string* textureNames[] = {&TextureParamName01, &TextureParamName02,
                                         &TextureParamName03, &TextureParamName04,
                                         &TextureParamName05};
    const engine::Ref<engine::Texture2D>* textures[] = {&TextureParamValue01, &TextureParamValue02,
                                                        &TextureParamValue03, &TextureParamValue04,
                                                        &TextureParamValue05};
    const std::string* colorNames[] = {&ColorParamName01, &ColorParamName02, &ColorParamName03,
                                       &ColorParamName04, &ColorParamName05};
    const engine::Color colors[] = {ColorParamValue01, ColorParamValue02, ColorParamValue03,
                                    ColorParamValue04, ColorParamValue05};
    bool textureSet = false;
    for (int i = 0; i < 5; ++i)
        if (!floatNames[i]->empty()) m->SetFloat(*floatNames[i], floats[i]);
    for (int i = 0; i < 5; ++i)
        if (!vectorNames[i]->empty())
            m->SetVector(*vectorNames[i], {vectors[i].x, vectors[i].y, vectors[i].z, 0});
    for (int i = 0; i < 5; ++i)
        if (!intNames[i]->empty()) m->SetInt(*intNames[i], ints[i]);
    for (int i = 0; i < 5; ++i)
        if (!textureNames[i]->empty()) {
            m->SetTexture(*textureNames[i], textures[i]->get());
            textureSet = true;
        }
    for (int i = 0; i < 5; ++i)
        if (!colorNames[i]->empty()) m->SetColor(*colorNames[i], colors[i]);
    // Marked dirty once after all slots, however many textures were set.
    if (textureSet) TargetMaterial->SetMaterialDirty();
    if (forceUpdateMaterial) TargetMaterial->SetCanvasRendererMaterial(m);
}

void MaterialParamSetter::OnDestroy() {
    // One copy per component: without this each instance would leak its material.
    if (TargetMaterial && TargetMaterial->material() == copy_.ref.get())
        TargetMaterial->SetMaterial(nullptr);
    // The graphic was detached first, so it does not keep a destroyed material. If it had been
    // given another material, that one is left in place.
    if (copy_.ref) engine::DestroyAsset(copy_.ref.get());
    copy_.ref.Reset();
}

// The values are applied once; later changes to the fields do not reach the renderer.
void MeshRendererOrder::Awake() {
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) {
        r->SetSortingLayerName(layerName);
        r->SetSortingOrder(order);
    }
}

void BrovanMirror::Start() {
    mirrorCamera = gameObject()->GetComponent<engine::Camera>();
}

// Reflects the main camera by negating its y in the plane's local space, which works for a tilted
// plane too. With a level, unscaled plane at height 2, a camera at height 5 has local y 3, becomes
// -3 and ends at height -1.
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

// Builds an off-axis projection whose frustum passes through the mirror's edges: corners, vectors
// from the eye to them, axes of the mirror, extents on the near plane, then the two matrices. An
// early return leaves the camera's matrices from the last complete run.
void BrovanMirrorPlaneEx::Update() {
    if (!mirrorPlane || !mirrorCamera) return;
    engine::Transform* plane = mirrorPlane->transform();
    // Three corners of a 10 by 10 rectangle in local space, so the plane's scale sets the real
    // size. pb and pc are opposite corners.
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
    // The sign of this triple product tells the eye's side. For an eye 3 below the centre of a
    // level, unscaled plane it is -300, so the rectangle is turned.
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
    // After the turn the normal points to the eye, which makes the distance positive: in the same
    // example vn is (0, -1, 0) and dist is 3.
    vn = (-Vector3::Cross(vr, vu)).normalized();
    const float dist = -Vector3::Dot(va, vn);
    // At the plane the extents below divide by zero; keep the last projection.
    if (!(dist > kMinPlaneDistance)) return;
    d = dist;
    if (setNearClipPlane) {
        // With the negative default offset the near plane lies just before the mirror, cutting off
        // nearly everything between eye and mirror: distance 3 gives 2.99. At a distance of 0.01
        // or less n would not be positive, so the method stops before touching the camera.
        n = d + nearClipDistanceOffset;
        if (!(n > 0)) return;
        mirrorCamera->nearClipPlane = n;
    }
    // Similar triangles scale the mirror's edges from distance d to the near plane: an edge 5 to
    // the side at d 3 and n 2.99 gives about 4.98.
    l = Vector3::Dot(vr, va) * n / d;
    r = Vector3::Dot(vr, vb) * n / d;
    b = Vector3::Dot(vu, va) * n / d;
    t = Vector3::Dot(vu, vc) * n / d;
    p = engine::Matrix4x4::zero();
    p(0, 0) = 2 * n / (r - l);
    // This term and the one for y shift the frustum sideways; they are zero when the eye is
    // straight in front of the centre.
    p(0, 2) = (r + l) / (r - l);
    p(1, 1) = 2 * n / (t - b);
    p(1, 2) = (t + b) / (t - b);
    p(2, 2) = (f + n) / (n - f);
    p(2, 3) = 2 * f * n / (n - f);
    // Puts the negated view z into w, as the camera looks along its negative z axis.
    p(3, 2) = -1;
    // The mirror's axes become the rows, turning world directions into camera directions. vn
    // points to the eye and serves as the camera's positive z, so the mirror lies at negative z.
    rm = engine::Matrix4x4::zero();
    rm.SetRow(0, {vr.x, vr.y, vr.z, 0});
    rm.SetRow(1, {vu.x, vu.y, vu.z, 0});
    rm.SetRow(2, {vn.x, vn.y, vn.z, 0});
    rm.SetRow(3, {0, 0, 0, 1});
    tm = engine::Matrix4x4::Translate(-pe);
    mirrorCamera->SetProjectionMatrix(p);
    // The translation applies first, so the rotation turns about the eye.
    mirrorCamera->SetWorldToCameraMatrix(rm * tm);
    // Besides the exact matrices, the transform and field of view get values that only roughly
    // match the mirror. The rotation aims at the midpoint of two opposite corners, the rectangle's
    // centre.
    if (estimateViewFrustum) {
        q = engine::Quaternion::LookRotation((pb + pc) * 0.5f - pe, vu);
        mirrorCamera->transform()->SetRotation(q);
        // Both side lengths over the distance to one corner. Sides of 10 seen from 3 off the
        // centre give 20 / 7.68, about 2.6, and so about 69 degrees; an aspect below 1 widens
        // that, 0.5 doubling it.
        const float s = ((pb - pa).magnitude() + (pc - pa).magnitude()) / va.magnitude();
        const float aspect = mirrorCamera->aspect();
        mirrorCamera->fieldOfView =
            aspect >= 1 ? std::atan(s) * 57.2958f : (57.2958f / aspect) * std::atan(s);
    }
}

}  // namespace corva

namespace corva {

// The settings list in the header also generates the members, the overriding, the copying and the
// description, so a new entry there reaches all of them. Here the whole parameter is replaced, not
// just its value.
void VolumLighting::ResetSettings() {
#define CORVA_VOLUM_RESET(T, name, def) name = engine::VolumeParameter<T>{def};
    CORVA_VOLUM_LIGHTING_SETTINGS(CORVA_VOLUM_RESET)
#undef CORVA_VOLUM_RESET
}

// The cast is unchecked: the target must be a VolumLighting.
void VolumLighting::OverrideOnto(engine::VolumeComponent& into) const {
    auto& o = static_cast<VolumLighting&>(into);
#define CORVA_VOLUM_OVERRIDE(T, name, def) name.OverrideOnto(o.name);
    CORVA_VOLUM_LIGHTING_SETTINGS(CORVA_VOLUM_OVERRIDE)
#undef CORVA_VOLUM_OVERRIDE
}

void VolumLighting::CopySettings(const VolumLighting& o) {
#define CORVA_VOLUM_COPY(T, name, def) name = o.name;
    CORVA_VOLUM_LIGHTING_SETTINGS(CORVA_VOLUM_COPY)
#undef CORVA_VOLUM_COPY
}

// If the shader is not found the material stays null, and Render then returns without drawing.
VolumeLightingPass::VolumeLightingPass(engine::RenderPassEvent event) {
    renderPassEvent = event;
    engine::Shader* shader = engine::Shader::Find(kShaderName);
    if (!shader) {
        engine::Log::Error("Custom/VolumeLighting路径下无法找到着色器");
        return;
    }
    volumeLightingMaterail = engine::NewAsset<engine::Material>(shader->name());
}

// Setting the reference to null makes a second call harmless, as when the destructor follows
// Dispose.
void VolumeLightingPass::Clear() {
    if (volumeLightingMaterail) engine::DestroyAsset(volumeLightingMaterail.get());
    volumeLightingMaterail = nullptr;
}

void VolumeLightingPass::Execute(engine::ScriptableRenderContext& context,
                                 const engine::RenderingData& data) {
    if (!data.cameraData.postProcessEnabled) return;
    // Fetched again on each run and kept in the member, where Render reads it.
    volumeLighting = engine::VolumeManager::stack().GetComponent<VolumLighting>();
    if (!volumeLighting) {
        // Every camera asks every frame: say it once until the settings are back.
        if (!missingLogged_) engine::Log::Error("VolumLighting为空");
        missingLogged_ = true;
        return;
    }
    missingLogged_ = false;
    // The default intensity is 0, so nothing is drawn until a volume raises it. Stopping here also
    // saves taking a command buffer.
    if (!(volumeLighting->lightIntensity.value > 0)) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(k_RenderTag);
    Render(*cmd, data);
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

// Records the commands only; Execute submits them and returns the buffer to the pool afterwards.
void VolumeLightingPass::Render(engine::CommandBuffer& cmd, const engine::RenderingData& data) {
    engine::Material* m = volumeLightingMaterail.get();
    engine::Camera* camera = data.cameraData.camera.get();
    if (!m || !camera || !volumeLighting) return;
    static const int kMainTex = engine::Shader::PropertyToID("_MainTex");
    static const int kTempTarget = engine::Shader::PropertyToID("_TempTargetVolumLighting");
    const int width = camera->pixelWidth(), height = camera->pixelHeight();
    // Projection times view, in that order, takes a world point to clip space.
    const engine::Matrix4x4 vp =
        engine::GL::GetGPUProjectionMatrix(camera->projectionMatrix(), false) *
        camera->worldToCameraMatrix();
    const VolumLighting& v = *volumeLighting;
    m->SetInt("_MaxStep", v.maxStep.value);
    m->SetFloat("_MaxDistance", v.maxDistance.value);
    m->SetFloat("_StepSize", v.stepSize.value);
    m->SetFloat("_LightIntensity", v.lightIntensity.value);
    m->SetColor("_LightColor", v.lightColor.value);
    m->SetVector("_SunPos", v.sunPos.value);
    m->SetMatrix("_mainCameraVP", vp);
    m->SetTexture("_SunEffectTex", v.sunEffectTex.value.get());
    m->SetFloat("_SunCircleSize", v.sunCircleSize.value);
    m->SetFloat("_SunCirclePow", v.sunCirclePow.value);
    m->SetFloat("_SunCircleStrength", v.sunCircleStrength.value);
    cmd.SetGlobalTexture(kMainTex, currentTarget.get());
    cmd.GetTemporaryRT(kTempTarget, width, height, 0, engine::FilterMode::Point,
                       engine::RenderTextureFormat::Default);
    const engine::RenderTargetIdentifier temp(kTempTarget);
    // The effect reads the picture it draws over, so the target is first copied unchanged and then
    // redrawn from the copy with the material's pass 0.
    cmd.Blit(currentTarget.get(), temp);
    cmd.Blit(temp, currentTarget.get(), m, 0);
}

void VolumeLightingFeature::Create() {
    volumeLightingPass = std::make_unique<VolumeLightingPass>(settings.Event);
}

// The target is handed over before queuing. The renderer gets a raw pointer, so this feature must
// outlive its use of the pass.
void VolumeLightingFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                            engine::RenderingData&) {
    if (!volumeLightingPass) return;
    volumeLightingPass->Setup(renderer.cameraColorTarget());
    renderer.EnqueuePass(volumeLightingPass.get());
}

// Frees the material but keeps the pass object; if queued again, it draws nothing.
void VolumeLightingFeature::Dispose() {
    if (volumeLightingPass) volumeLightingPass->Clear();
}

// The lookup makes repeated calls harmless, so the light is not applied twice.
void AddMapRenderFeatures() {
    if (!engine::RenderPipeline::GetFeature<VolumeLightingFeature>())
        engine::RenderPipeline::AddFeature(std::make_unique<VolumeLightingFeature>());
}

}  // namespace corva
