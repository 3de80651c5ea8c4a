/*
 * Draws grass on the GPU by two independent routes. In the first, a patch reads its instance count
 * from its position texture's name when enabled, makes its buffers in Start, and then in each
 * Update tests visibility, runs a culling kernel and issues one indirect draw whose instance count
 * the kernel's append counter supplies. A manager passes enabling, disabling, the camera and the
 * view distance on to its patches. In the second, moving the draw area marks a component dirty,
 * LateUpdate rebuilds two matrix lists from a control map and the navigation-mesh edge, and Update
 * draws whatever the last rebuild left.
 */
#include "client/map/grass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "client/units/game_helper_navigation.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/math/ray.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

namespace {

// Index count and first index of a sub-mesh (base vertex is always 0 here).
std::array<uint32_t, 5> DrawArgs(const engine::Mesh* mesh, int subMesh) {
    // The five words of an indirect draw. Word 1, the instance count, stays 0 here and is filled
    // by DoCulling; a missing mesh or sub-mesh leaves every word 0, so the draw has no indices.
    std::array<uint32_t, 5> a{};
    if (!mesh || subMesh >= mesh->subMeshCount()) return a;
    uint32_t start = 0;
    // Sub-meshes share one index buffer, so the first index is the sum of the index counts before
    // it: counts of 300 and 120 put sub-mesh 2 at 420.
    for (int s = 0; s < subMesh; ++s) start += static_cast<uint32_t>(mesh->GetTriangles(s).size());
    a[0] = static_cast<uint32_t>(mesh->GetTriangles(subMesh).size());
    a[2] = start;
    return a;
}

// The last "_" piece of a texture name as a count; nothing when it is not a whole number.
bool CountFromName(const std::string& name, int& out) {
    // "field_1200" gives 1200, and a name without "_" is parsed whole.
    const size_t cut = name.rfind('_');
    const std::string_view piece =
        cut == std::string::npos ? std::string_view(name) : std::string_view(name).substr(cut + 1);
    int v = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The end check refuses pieces such as "12a", and the error code refuses an empty or
    // overflowing number. `out` is written only on success, so a caller keeps its earlier value.
    if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty() || v < 0)
        return false;
    out = v;
    return true;
}

}  // namespace

ComputeInstancingGrass::~ComputeInstancingGrass() = default;

// Checks the device and the material and disables the component when one falls short. The position
// texture and count are read again on each enable, so a changed material is picked up here;
// buffers are touched only once Start has succeeded, because the first set is made there.
void ComputeInstancingGrass::OnEnable() {
    if (!engine::SystemInfo::supportsInstancing) {
        engine::Log::Error("This device no supports gpu instancing");
        SetEnabled(false);
        return;
    }
    if (!engine::SystemInfo::supportsComputeShaders) {
        engine::Log::Error("This device no supports compute shader");
        SetEnabled(false);
        return;
    }
    if (engine::SystemInfo::graphicsShaderLevel < 45)
        engine::Log::Info("This device graphicsShaderLevel=" +
                          std::to_string(engine::SystemInfo::graphicsShaderLevel));
    if (!grassMaterial) {
        engine::Log::Error("grassMaterial can not be null (" + gameObject()->name() + ")");
        SetEnabled(false);
        return;
    }
    positionTexture2D = grassMaterial->GetTexture("_PositionMap");
    // A texture name without a usable count leaves totalCount as it was, so a value set earlier
    // still stands.
    if (positionTexture2D) CountFromName(positionTexture2D->name(), totalCount);
    if (totalCount == 0) {
        SetEnabled(false);
        return;
    }
    // A re-enable that finds another count gets buffers of that size: the kernel writes as
    // many indices as the texture holds.
    if (started_ && bufferCount_ != totalCount) MakeBuffers();
}

void ComputeInstancingGrass::MakeBuffers() {
    // The GPU side is released before the owning pointers are replaced below, which lets this run
    // again on a re-enable.
    if (bufferWithArgs) bufferWithArgs->Release();
    if (cullResultBuffer) cullResultBuffer->Release();
    args = DrawArgs(grassMesh.get(), 0);
    bufferWithArgs =
        std::make_unique<engine::ComputeBuffer>(5, 4, engine::ComputeBufferType::IndirectArguments);
    bufferWithArgs->SetData(args);
    // Each element is one 4-byte instance index, with room for every instance being visible at
    // once. The minimum of 1 avoids asking for an empty buffer.
    cullResultBuffer = std::make_unique<engine::ComputeBuffer>(std::max(totalCount, 1), 4,
                                                               engine::ComputeBufferType::Append);
    bufferCount_ = totalCount;
    if (computeShader && CSCullingID >= 0) {
        computeShader->SetBuffer(CSCullingID, "bufferWithArgs", bufferWithArgs.get());
        computeShader->SetBuffer(CSCullingID, "cullResultBuffer", cullResultBuffer.get());
    }
}

// Resolves the camera, bounds and kernel, then makes the buffers. Each early return leaves
// started_ false, which keeps Update from using buffers that were never made.
void ComputeInstancingGrass::Start() {
    if (!RenderingCamera) RenderingCamera = engine::Camera::main();
    // The patch's extent comes from a renderer found on this object or below it. It is read once,
    // so a patch moved later keeps its old bounds for the visibility test and the draw.
    if (auto* r = gameObject()->GetComponentInChildren<engine::MeshRenderer>(true))
        bounds = r->bounds();
    posTextureID = engine::Shader::PropertyToID("posTexture");
    if (!computeShader) {
        engine::Log::Error("computeShader can not be null (" + gameObject()->name() + ")");
        SetEnabled(false);
        return;
    }
    // csIndex selects the kernel by name: 2 looks up "CSCulling_2". The lookup has to precede
    // MakeBuffers, which binds the buffers only for a valid kernel.
    CSCullingID = computeShader->FindKernel("CSCulling_" + std::to_string(csIndex));
    if (CSCullingID < 0) {
        SetEnabled(false);
        return;
    }
    MakeBuffers();
    materialProperty = std::make_unique<engine::MaterialPropertyBlock>();
    started_ = true;
}

// Casts rays from the camera against the patch's bounds and stops at the first hit that is near
// enough. This is a coarse test for the whole patch; the kernel deals with single instances.
bool ComputeInstancingGrass::IsVisibleFrom(const engine::Camera& camera) const {
    const engine::Vector3 eye = camera.transform()->position();
    float dist = 0;
    const engine::Vector3 toCentre = bounds.center - eye;
    // A ray aimed at the box's own centre meets the box from any eye position, even with the patch
    // behind the camera, so the dot product has to rule that case out.
    if (engine::Vector3::Dot(camera.transform()->forward(), toCentre) > 0 &&
        bounds.IntersectRay(engine::Ray(eye, toCentre), dist) && dist < maxViewDistance)
        return true;
    // The viewport's centre and its four corners. They catch a patch whose centre is behind the
    // camera while part of it is still in view, such as one the camera stands in.
    const engine::Vector2 corners[] = {{0.5f, 0.5f}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (engine::Vector2 v : corners)
        if (bounds.IntersectRay(camera.ViewportPointToRay(v), dist) && dist < maxViewDistance)
            return true;
    return false;
}

void ComputeInstancingGrass::Update() {
    if (!started_ || !RenderingCamera || !computeShader) return;
    if (!IsVisibleFrom(*RenderingCamera)) return;
    // Culling goes first because it writes the instance count that the draw reads.
    DoCulling();
    DoRender();
}

void ComputeInstancingGrass::DoCulling() {
    engine::Camera& cam = *RenderingCamera;
    // Without this reset, the indices appended this frame would follow those of the last one and
    // the count would keep growing.
    cullResultBuffer->SetCounterValue(0);
    // Bound again for each dispatch because a copied patch refers to the same compute shader,
    // where another patch may have bound its own buffers since.
    computeShader->SetBuffer(CSCullingID, "bufferWithArgs", bufferWithArgs.get());
    computeShader->SetBuffer(CSCullingID, "cullResultBuffer", cullResultBuffer.get());
    computeShader->SetMatrix("matrix_VP",
                             engine::GL::GetGPUProjectionMatrix(cam.projectionMatrix(), false) *
                                 cam.worldToCameraMatrix());
    computeShader->SetMatrix("matrix_M", transform()->localToWorldMatrix());
    computeShader->SetTexture(CSCullingID, posTextureID, positionTexture2D.get());
    computeShader->SetInt("totalCount", totalCount);
    const int w = positionTexture2D ? positionTexture2D->width() : 0;
    const int h = positionTexture2D ? positionTexture2D->height() : 0;
    computeShader->SetInt("posTextureWidth", w);
    // These are extents, half the box's size on each axis.
    computeShader->SetVector("bondSize", {bounds.extents.x, bounds.extents.y, bounds.extents.z, 0});
    computeShader->SetFloat("maxViewDistance", maxViewDistance);
    // One thread group per 8 texels on each axis, rounded up so that the remainder is covered: a
    // width of 100 gives 12.5, so 13 groups. Without a texture both sizes are 0.
    computeShader->Dispatch(CSCullingID, static_cast<int>(std::ceil(w * 0.125f)),
                            static_cast<int>(std::ceil(h * 0.125f)), 1);
    // Byte offset 4 is word 1 of the arguments, the instance count; the index count and first
    // index stay as MakeBuffers set them.
    engine::ComputeBuffer::CopyCount(*cullResultBuffer, *bufferWithArgs, 4);
    // Copies the arguments back so that `args` shows the instance count of this frame; otherwise
    // it keeps the values from MakeBuffers.
    if (debug) bufferWithArgs->GetData(args);
}

// Fills the property block afresh and draws sub-mesh 0 with the arguments DoCulling has just
// completed. The block carries the visible indices and both object matrices to the material.
void ComputeInstancingGrass::DoRender() {
    engine::MaterialPropertyBlock& p = *materialProperty;
    p.Clear();
    p.SetBuffer("cullResultBuffer", cullResultBuffer.get());
    p.SetVector("bounds", {bounds.extents.x, bounds.extents.y, bounds.extents.z, 0});
    p.SetMatrix("matrix_M", transform()->localToWorldMatrix());
    p.SetMatrix("matrix_I_M", transform()->worldToLocalMatrix());
    // The collider's position goes in xyz and its radius in w; without a player all four are 0, so
    // the radius is 0 too.
    engine::Vector4 playerPos{0, 0, 0, 0};
    if (player) {
        const engine::Vector3 c = player->transform()->position();
        playerPos = {c.x, c.y, c.z, player->radius};
    }
    p.SetVector("playerPosition", playerPos);
    // The draw is limited to RenderingCamera unless debug is on, when no camera is passed.
    engine::Graphics::DrawMeshInstancedIndirect(
        grassMesh.get(), 0, grassMaterial.get(), bounds, *bufferWithArgs, 0, &p,
        engine::ShadowCastingMode::On, false, 0, debug ? nullptr : RenderingCamera.get());
}

// Can be called more than once, since each pointer is checked and then emptied. Clearing started_
// makes Update return early and stops a re-enable from making buffers; only Start sets it again.
void ComputeInstancingGrass::Dispose() {
    if (materialProperty) materialProperty->Clear();
    materialProperty.reset();
    if (bufferWithArgs) bufferWithArgs->Release();
    if (cullResultBuffer) cullResultBuffer->Release();
    bufferWithArgs.reset();
    cullResultBuffer.reset();
    started_ = false;
}

void ComputeInstancingGrass::OnDestroy() {
    Dispose();
}

void ComputeInstancingGrassMgr::RefreshInstances() {
    instances.clear();
    // Passing true takes in inactive children as well, so patches that are switched off are still
    // managed.
    for (auto* g : gameObject()->GetComponentsInChildren<ComputeInstancingGrass>(true))
        instances.emplace_back(g);
}

void ComputeInstancingGrassMgr::Awake() {
    // A list whose references are all empty counts as no list and is gathered again, while one
    // live entry is enough to keep the list as it was set.
    const bool any = std::any_of(instances.begin(), instances.end(),
                                 [](const auto& g) { return static_cast<bool>(g); });
    if (instances.empty() || !any) RefreshInstances();
}

void ComputeInstancingGrassMgr::OnEnable() {
    for (const auto& g : instances)
        if (g) g->SetEnabled(true);
}

void ComputeInstancingGrassMgr::OnDisable() {
    for (const auto& g : instances)
        if (g) g->SetEnabled(false);
}

void ComputeInstancingGrassMgr::Start() {
    SetRenderingCamera(RenderingCamera ? RenderingCamera.get() : engine::Camera::main());
    // Overwrites the distance set on each listed patch with the manager's value.
    SetMaxViewDistance(maxViewDistance);
}

void ComputeInstancingGrassMgr::SetRenderingCamera(engine::Camera* camera) {
    if (camera == RenderingCamera.get()) return;
    RenderingCamera = camera;
    for (const auto& g : instances)
        if (g) g->RenderingCamera = camera;
}

void ComputeInstancingGrassMgr::SetMaxViewDistance(float value) {
    maxViewDistance = value;
    for (const auto& g : instances)
        if (g) g->maxViewDistance = value;
}

MapInstanceGrass::MapInstanceGrass() {
    grass1Matrixs.reserve(512);
    grass2Matrixs.reserve(512);
    // The default edge query; assigning closestEdge replaces it.
    closestEdge = [](engine::Vector3 p, float& d) {
        return GameHelperNavigation::FindClosestEdge(p, d);
    };
}

// Delegates to the default constructor, so the copy starts with the default edge query, empty
// lists and pixel data, and dirty set. Only the settings are taken over; Start reads the control
// map again.
MapInstanceGrass::MapInstanceGrass(const MapInstanceGrass& o) : MapInstanceGrass() {
    grass1Mesh = o.grass1Mesh;
    grass1Material = o.grass1Material;
    grass2Mesh = o.grass2Mesh;
    grass2Material = o.grass2Material;
    controlMap = o.controlMap;
    grassThreshold = o.grassThreshold;
    mapSize = o.mapSize;
    drawArea = o.drawArea;
    drawStep = o.drawStep;
    offsetY = o.offsetY;
    distanceToEdge = o.distanceToEdge;
}

void MapInstanceGrass::OnEnable() {
    if (!engine::SystemInfo::supportsInstancing) {
        engine::Log::Error("This devices no supports gpu instancing");
        SetEnabled(false);
    }
}

void MapInstanceGrass::Start() {
    if (auto* r = gameObject()->GetComponent<engine::MeshRenderer>())
        if (engine::Material* m = r->sharedMaterial()) {
            // Takes the tiling of the "_Control" texture from the renderer's material, so that
            // grass lookups line up with it. Without a renderer or material, the offset and scale
            // keep their values.
            mainTexOffset = m->GetTextureOffset("_Control");
            mainTexScale = m->GetTextureScale("_Control");
        }
    pixeData.clear();
    if (controlMap) {
        // One entry per raw byte. The lookup in UpdateGrassPositions treats an entry as a pixel,
        // so it relies on a map with one byte per pixel.
        for (uint8_t b : controlMap->GetRawTextureData()) pixeData.push_back({b});
        mainTexSize = {static_cast<float>(controlMap->width()),
                       static_cast<float>(controlMap->height())};
    }
}

void MapInstanceGrass::SetDrawArea(float xMin, float yMin, float xMax, float yMax) {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!(drawStep.x > 0) || !(drawStep.y > 0)) {
        engine::Log::Error("MapInstanceGrass: the draw step must be above 0");
        return;
    }
    // Snapping the minimum down to a multiple of the step keeps lattice points at fixed world
    // positions while the area moves, so grass does not slide along with it. With a step of 5, a
    // minimum of 12.7 becomes 10 and one of -3 becomes -5.
    const float x0 = std::floor(xMin / drawStep.x) * drawStep.x;
    const float y0 = std::floor(yMin / drawStep.y) * drawStep.y;
    if (x0 == drawArea.xMin() && y0 == drawArea.yMin() && xMax == drawArea.xMax() &&
        yMax == drawArea.yMax())
        return;
    drawArea = engine::Rect::MinMaxRect(x0, y0, xMax, yMax);
    dirty = true;
}

// Walks the lattice and sorts each accepted point into one of the two matrix lists. The flag and
// both lists are cleared before the checks, so refused settings leave no grass and log once per
// request instead of every frame.
void MapInstanceGrass::UpdateGrassPositions() {
    if (!dirty) return;
    dirty = false;
    grass1Matrixs.clear();
    grass2Matrixs.clear();
    if (!(drawStep.x > 0) || !(drawStep.y > 0)) {
        engine::Log::Error("MapInstanceGrass: the draw step must be above 0");
        return;
    }
    if (mapSize.x <= 0 || mapSize.y <= 0) {
        engine::Log::Error("MapInstanceGrass: the map size must be above 0");
        return;
    }
    // Counted in double, so a huge area cannot overflow before the limit is applied. A 50 by 50
    // area with a step of 1 gives 2500 points; the limit of 262144 equals 512 by 512.
    const double columns = std::ceil(std::max(0.0f, drawArea.width) / drawStep.x);
    const double rows = std::ceil(std::max(0.0f, drawArea.height) / drawStep.y);
    if (columns * rows > static_cast<double>(kMaxLatticePoints)) {
        engine::Log::Error(
            "MapInstanceGrass: " + std::to_string(static_cast<int64_t>(columns * rows)) +
            " lattice points are more than " + std::to_string(kMaxLatticePoints));
        return;
    }
    const int W = static_cast<int>(mainTexSize.x);
    const int H = static_cast<int>(mainTexSize.y);
    // The size stays 0 when Start had no control map, and then no grass is placed.
    if (W <= 0 || H <= 0) return;
    const int64_t pixels = static_cast<int64_t>(pixeData.size());
    const engine::Vector2Int T = grassThreshold;
    for (float z = drawArea.yMin(); z < drawArea.yMax(); z += drawStep.y) {
        for (float x = drawArea.xMin(); x < drawArea.xMax(); x += drawStep.x) {
            engine::Vector2 uv = engine::Vector2{x / static_cast<float>(mapSize.x),
                                                 z / static_cast<float>(mapSize.y)} *
                                     mainTexScale +
                                 mainTexOffset;
            // Keeps only the fraction, so the map repeats beyond its edges: -0.25 becomes 0.75 and
            // 1.25 becomes 0.25.
            uv = {uv.x - std::floor(uv.x), uv.y - std::floor(uv.y)};
            const engine::Vector2 p = uv * mainTexSize;
            // uv - floor(uv) can round up to 1 for a tiny negative uv: stay on the map.
            const int px = std::clamp(static_cast<int>(std::floor(p.x)), 0, W - 1);
            const int py = std::clamp(static_cast<int>(std::floor(p.y)), 0, H - 1);
            // Reads the map from its last pixel backwards, which reverses both axes. On a 4 by 4
            // map, pixel (0, 0) reads entry 15 and (1, 2) reads 16 - 1 - 9 = 6.
            const int64_t i = static_cast<int64_t>(W) * H - 1 - (px + static_cast<int64_t>(py) * W);
            if (i < 0 || i >= pixels) continue;
            const int c = pixeData[static_cast<size_t>(i)].R;
            // Below the lower threshold there is no grass. Testing this first spares the edge
            // query for bare points.
            if (c < T.x) continue;
            // The half-unit shift is in world units, whatever the step, and the control map was
            // sampled at the unshifted point.
            engine::Vector3 q{x + 0.5f, 0, z + 0.5f};
            float edge = 0;
            // A point is also skipped when the query finds no edge. The query runs at height 0;
            // offsetY is applied only afterwards.
            if (!closestEdge || !closestEdge(q, edge) || !(edge > distanceToEdge)) continue;
            q.y = offsetY;
            // Values from T.x up to but not including T.y give the first kind, and the rest the
            // second. Within its band a value scales the blade from 0.5 to 1: with thresholds 128
            // and 240, 184 is the first kind at 56 / 112, so 0.75, and 240 is the second kind at
            // 0.5. The minimum divisor of 1 covers T.y = 255, where the second band has no width.
            const bool first = c < T.y;
            const int lo = first ? T.x : T.y;
            const int hi = first ? T.y : 255;
            const float s = engine::Mathf::Lerp(
                0.5f, 1.0f, static_cast<float>(c - lo) / static_cast<float>(std::max(hi - lo, 1)));
            (first ? grass1Matrixs : grass2Matrixs)
                .push_back(engine::Matrix4x4::TRS(q, engine::Quaternion::identity(), {s, s, s}));
        }
    }
}

void MapInstanceGrass::Update() {
    const auto draw = [](engine::Mesh* mesh, engine::Material* material,
                         const std::vector<engine::Matrix4x4>& all) {
        // One draw takes at most the platform's per-call count.
        for (size_t at = 0; at < all.size(); at += engine::Graphics::kMaxInstancesPerDraw) {
            // The last batch takes the remainder: with a limit of 1000, 2500 matrices go out as
            // 1000, 1000 and 500.
            const size_t n = std::min(all.size() - at,
                                      static_cast<size_t>(engine::Graphics::kMaxInstancesPerDraw));
            engine::Graphics::DrawMeshInstanced(mesh, 0, material, std::span(all).subspan(at, n));
        }
    };
    if (!grass1Matrixs.empty()) draw(grass1Mesh.get(), grass1Material.get(), grass1Matrixs);
    if (!grass2Matrixs.empty()) draw(grass2Mesh.get(), grass2Material.get(), grass2Matrixs);
}

void MapInstanceGrass::LateUpdate() {
    // Rebuilding here rather than in SetDrawArea folds several area changes in a frame into one
    // rebuild, which later Update calls draw until the area changes again.
    UpdateGrassPositions();
}

}  // namespace corva
