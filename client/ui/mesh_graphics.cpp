/*
 * Draws UI shapes whose geometry or look is computed at run time. The canvas graphics fill a
 * VertexHelper in OnPopulateMesh: the radar chart works out its own fan, while the line graphics
 * load points, colours and widths into a line renderer and let BakeLine copy the resulting strip.
 * SetLineRenderer ends with SetVerticesDirty, so settings applied through it reach the canvas mesh
 * at the next rebuild. The line controllers write end points straight into line renderers, and the
 * bars and the ring write values to material properties and leave the drawing to the shader.
 */
#include "client/ui/mesh_graphics.h"

#include <cmath>
#include <numbers>
#include <string>

#include "client/units/bezier_utils.h"
#include "engine/core/log.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace corva::ui {

using engine::Color;
using engine::Color32;
using engine::Vector3;
using engine::Vector4;

// ---- radar chart ----

void RadarChart::ChangeVertexCount(int count) {
    // A negative count carries on as 0 and so empties the weights, while one above the limit
    // returns early and leaves both the count and the weights as they were.
    if (count < 0) {
        engine::Log::Error("RadarChart.ChangeVertexCount: " + std::to_string(count) +
                           " axes; taken as 0");
        count = 0;
    } else if (count > kMaxAxes) {
        engine::Log::Error("RadarChart.ChangeVertexCount: " + std::to_string(count) +
                           " axes are more than a UI mesh holds; the count stays " +
                           std::to_string(VertexCount));
        return;
    }
    VertexCount = count;
    ValidateWeightsCount();
}

void RadarChart::ValidateWeightsCount() {
    // VertexCount is a public field and can hold a value that never went through
    // ChangeVertexCount. The clamp keeps a negative one from turning into a huge size_t in assign;
    // VertexCount itself is not corrected here.
    const int n = std::clamp(VertexCount, 0, kMaxAxes);
    // A change of length resets the whole array instead of extending it: five set weights become
    // six ones when the count goes to 6. An array that already fits keeps its values.
    if (static_cast<int>(Weights.size()) != n) Weights.assign(static_cast<size_t>(n), 1.0f);
}

void RadarChart::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const int n = VertexCount;
    // Written as a negated comparison because NaN fails every comparison, so Radius < 0 would let
    // it through. The mesh has been cleared by now, so returning leaves the chart empty rather
    // than showing the old one.
    if (n < 3 || !(Radius >= 0)) return;
    // Checked again because VertexCount can be set directly, past the limit in ChangeVertexCount.
    if (n > kMaxAxes) {
        engine::Log::Error("RadarChart \"" + gameObject()->name() + "\": " + std::to_string(n) +
                           " axes are more than a UI mesh holds; drawn empty");
        return;
    }
    const Color32 rim = Color32::From(color());
    // The centre has to be added first: the triangles below refer to it as vertex 0, and axis i
    // becomes vertex i + 1.
    vh.AddVert(Vector3::zero(), Color32::From(CenterColor), engine::Vector2{0, 0});
    const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        float w = i < static_cast<int>(Weights.size()) ? Weights[static_cast<size_t>(i)] : 1.0f;
        if (std::isnan(w)) w = 0;
        // Sine for x and cosine for y put angle 0 at the top. With 4 axes the step is 90 degrees,
        // so at Radius 100 and weight 1 axis 1 lands at (100, 0), to the right.
        const float angle = step * static_cast<float>(i);
        vh.AddVert({w * Radius * std::sin(angle), w * Radius * std::cos(angle), 0}, rim,
                   engine::Vector2{1, 1});
        // At step i the newest vertex is i + 1, so this joins two rim vertices that already exist.
        // With 4 axes the loop adds (0,1,2) and (0,2,3).
        if (i >= 2) vh.AddTriangle(0, i - 1, i);
    }
    // The last two triangles close the fan once all rim vertices are in: with 4 axes (0,3,4), then
    // (0,4,1) back to the first axis.
    vh.AddTriangle(0, n - 1, n);
    vh.AddTriangle(0, n, 1);
}

// ---- baked lines ----

namespace {

// The line renderer's strip, seen from the canvas's camera and without the renderer's own
// transform, as the graphic's mesh.
void BakeLine(engine::VertexHelper& vh, engine::LineRenderer* line, engine::Canvas* canvas) {
    vh.Clear();
    if (!line || !canvas) return;
    engine::Mesh baked;
    line->BakeMesh(baked, canvas->worldCamera.get(), false);
    const auto positions = baked.vertices();
    const auto colors = baked.colors();
    const auto uv = baked.uv();
    // Vertices are added in the baked order to a cleared helper, so the baked triangle indices
    // stay valid unchanged. Missing colours become white and missing texture coordinates zero.
    for (size_t i = 0; i < positions.size(); ++i) {
        const Color c = i < colors.size() ? colors[i] : Color::white();
        const engine::Vector2 t = i < uv.size() ? uv[i] : engine::Vector2{};
        vh.AddVert(positions[i], Color32::From(c), t);
    }
    const std::vector<int> tris = baked.triangles();
    // Comparing i + 2 with the size, not i with size - 2, avoids unsigned wrap-around on an empty
    // list. An incomplete triple at the end is dropped.
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        vh.AddTriangle(tris[i], tris[i + 1], tris[i + 2]);
}

}  // namespace

void LineDrawer::Awake() {
    lineRenderer = gameObject()->GetComponent<engine::LineRenderer>();
    if (!lineRenderer) return;
    // Drawn only through the canvas.
    lineRenderer->SetEnabled(false);
    SetLineRenderer();
}

void LineDrawer::SetLineWidth(float w) {
    // An unchanged value skips the rebuild. The check is against the stored field, so after
    // writing m_lineWidth directly, call SetLineRenderer; passing the same value here does
    // nothing. The colour setters work the same way.
    if (w == m_lineWidth) return;
    m_lineWidth = w;
    SetLineRenderer();
}

void LineDrawer::SetStartColor(Color c) {
    if (c == m_startColor) return;
    m_startColor = c;
    SetLineRenderer();
}

void LineDrawer::SetEndColor(Color c) {
    if (c == m_endColor) return;
    m_endColor = c;
    SetLineRenderer();
}

void LineDrawer::SetLineRenderer() {
    // Without a renderer the settings stay in the fields, but the rebuild is still requested.
    if (engine::LineRenderer* l = lineRenderer.get()) {
        l->startColor = m_startColor;
        l->endColor = m_endColor;
        l->startWidth = m_lineWidth;
        l->endWidth = m_lineWidth;
    }
    SetVerticesDirty();
}

void LineDrawer::SetPositions(std::span<const Vector3> points) {
    engine::LineRenderer* l = lineRenderer.get();
    if (!l) return;
    // The count is set first so that a list shorter than the previous one leaves no old points at
    // the end of the line.
    l->SetPositionCount(static_cast<int>(points.size()));
    l->SetPositions(points);
    SetLineRenderer();
}

void LineDrawer::SetPosition(int index, Vector3 point) {
    // Unlike SetPositions, this neither changes the point count nor requests a rebuild;
    // SetLineRenderer can be called after a batch of moves to request one.
    if (engine::LineRenderer* l = lineRenderer.get()) l->SetPosition(index, point);
}

void LineDrawer::OnPopulateMesh(engine::VertexHelper& vh) {
    BakeLine(vh, lineRenderer.get(), canvas());
}

void BezierLineDrawer::CreateBezier() {
    if (!src || !dest || !ctrl) return;
    // The control point goes between the two ends. The positions are read at the time of the call,
    // so moving a rectangle later needs another call.
    SetPositions(BezierUtils::GetCubicBeizerList(
        src->anchoredPosition3D(), ctrl->anchoredPosition3D(), dest->anchoredPosition3D(), count));
}

// Child positions, colours and width are read here once; the class has no setters that apply later
// changes to them.
void TalentLineDrawer::Awake() {
    lineRenderer = gameObject()->GetComponent<engine::LineRenderer>();
    engine::LineRenderer* l = lineRenderer.get();
    if (!l) return;
    l->SetEnabled(false);
    std::vector<Vector3> points;
    for (engine::Transform* child : transform()->children())
        points.push_back(child->localPosition());
    l->SetPositions(points);
    l->startColor = StartColor;
    l->endColor = EndColor;
    l->startWidth = LineWidth;
    l->endWidth = LineWidth;
    SetVerticesDirty();
}

void TalentLineDrawer::OnPopulateMesh(engine::VertexHelper& vh) {
    BakeLine(vh, lineRenderer.get(), canvas());
}

// ---- lines between objects ----

void LineController::Start() {
    lineRenderer = gameObject()->GetComponent<engine::LineRenderer>();
    // Follow writes indices 0 and 1, so both points must exist before it first runs.
    if (lineRenderer) lineRenderer->SetPositionCount(2);
    Follow();
}

void LineController::Follow() {
    engine::LineRenderer* l = lineRenderer.get();
    if (!source || !target || !l) return;
    l->SetPosition(0, source->position());
    l->SetPosition(1, target->position());
}

void LineControllerGroup::Start() {
    // With any other find type the list set in the editor is kept. FromChildren replaces it with
    // the renderers found now, and ones added later are not picked up.
    if (findType != FindType::FromChildren) return;
    lineRenderers.clear();
    for (engine::LineRenderer* l :
         gameObject()->GetComponentsInChildren<engine::LineRenderer>(true))
        lineRenderers.emplace_back(l);
}

void LineControllerGroup::Refresh() {
    if (!source || !target || lineRenderers.empty()) return;
    sourcePos = source->position() + offset;
    targetPos = target->position() + offset;
    if (startPoint) startPoint->SetPosition(sourcePos);
    if (endPoint) endPoint->SetPosition(targetPos);
    for (const auto& l : lineRenderers) {
        if (!l) continue;
        // The count is raised but not lowered: a line with more points keeps the rest, and just
        // its first two are moved.
        if (l->positionCount() < 2) l->SetPositionCount(2);
        l->SetPosition(0, sourcePos);
        l->SetPosition(1, targetPos);
    }
}

// ---- material-driven bars ----

void SliderColor::Awake() {
    engine::Image* img = image.get();
    engine::Sprite* sprite = img ? img->sprite() : nullptr;
    engine::Texture2D* tex = sprite ? sprite->texture() : nullptr;
    // Without a sprite texture the rates keep their field values; the defaults 1, 1, 0, 0 describe
    // a sprite that fills its texture.
    if (!tex) return;
    const float tw = static_cast<float>(tex->width());
    const float th = static_cast<float>(tex->height());
    if (tw <= 0 || th <= 0) {
        engine::Log::Error("SliderColor \"" + gameObject()->name() +
                           "\": the sprite's texture has no size");
        return;
    }
    const engine::Rect r = sprite->rect();
    // The rates are fractions of the texture. In a 1024 by 512 texture, a rectangle at (256, 64)
    // sized 512 by 256 gives width 0.5, height 0.5, x offset 0.25 and y offset (512 - 320) / 512 =
    // 0.375.
    widthRate = r.width / tw;
    heightRate = r.height / th;
    xOffsetRate = r.x / tw;
    // Measured from the texture's top.
    yOffsetRate = (th - (r.y + r.height)) / th;
}

void SliderColor::SetRates() {
    engine::Material* m = mat.get();
    if (!m) return;
    m->SetFloat("_WidthRate", widthRate);
    m->SetFloat("_HeightRate", heightRate);
    m->SetFloat("_XOffset", xOffsetRate);
    m->SetFloat("_YOffset", yOffsetRate);
}

void SliderColor::SetColors(std::span<const Color> colors) {
    // Refused before the material is touched, so it keeps its earlier colours.
    if (static_cast<int>(colors.size()) > kMaxColors) {
        engine::Log::Error("SliderColor.SetColors: " + std::to_string(colors.size()) +
                           " colours are more than a shader array holds (1023)");
        return;
    }
    engine::Material* m = mat.get();
    if (!m) return;
    // Sent again with the colours, so a material assigned after Start gets the rates too.
    SetRates();
    m->SetInt("_ColorCount", static_cast<int>(colors.size()));
    std::vector<Vector4> values;
    values.reserve(colors.size());
    for (const Color& c : colors) values.push_back(static_cast<Vector4>(c));
    m->SetVectorArray("_Colors", std::move(values));
}

void SliderColor::SetColors() {
    // One above the limit on purpose: a count of 5000 becomes 1024, which the other overload
    // refuses with an error, instead of being quietly cut to 1023. It also bounds the work done
    // before the refusal.
    const int n = std::clamp(count, 0, kMaxColors + 1);
    std::vector<Color> colors;
    colors.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Separate statements fix the order of the draws as hue, saturation, value; C++ leaves the
        // evaluation order of function arguments open.
        const float h = engine::Random::value();
        const float s = engine::Random::value();
        const float v = engine::Random::value();
        colors.push_back(Color::HSVToRGB(h, s, v));
    }
    if (!colors.empty()) colors[0] = Color::red();
    SetColors(colors);
}

// Both setters get their material here and write nothing on null. A missing image gives null
// without a log entry; `what` just names the calling method in the error.
engine::Material* SplitProgressController::Target(const char* what) {
    engine::RawImage* img = targetImage.get();
    if (!img) return nullptr;
    engine::Material* m = img->material();
    if (m == &engine::Canvas::GetDefaultCanvasMaterial()) {
        engine::Log::Error(std::string("SplitProgressController.") + what + ": \"" +
                           img->gameObject()->name() +
                           "\" has no material of its own; the default UI material is kept");
        return nullptr;
    }
    return m;
}

void SplitProgressController::SetSplitProgress(float r, float g, float b, float a) {
    engine::Material* m = Target("SetSplitProgress");
    if (!m) return;
    // The parameters are the four parts' values, not colour channels, and are passed on unclamped.
    m->SetFloat("_Split01", r);
    m->SetFloat("_Split02", g);
    m->SetFloat("_Split03", b);
    m->SetFloat("_Split04", a);
}

void SplitProgressController::SetSplitColor(Color r, Color g, Color b, Color a) {
    engine::Material* m = Target("SetSplitColor");
    if (!m) return;
    m->SetColor("_Color01", r);
    m->SetColor("_Color02", g);
    m->SetColor("_Color03", b);
    m->SetColor("_Color04", a);
}

void RingControl::Update() {
    engine::MeshRenderer* r = mesh.get();
    if (!r) return;
    engine::Material* m = r->material();
    if (!m) return;
    m->SetColor("_Color", color);
    m->SetFloat("_Degree", degree);
    // The default size of 1 sends 0, and 1.5 sends 0.5.
    m->SetFloat("_Size", size - 1);
}

}  // namespace corva::ui
