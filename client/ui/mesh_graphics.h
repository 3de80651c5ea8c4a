#pragma once
// Graphics the screens draw where a plain image will not do: the radar (spider) chart as a
// triangle fan; lines drawn by a line renderer and baked into the canvas, so they sort and
// clip like other UI (a polyline, a quadratic Bezier curve, a line through the children of
// a rectangle); lines kept between two scene objects; and three bars that drive their
// shaders through material properties whose names are a contract with the art ("_Degree",
// "_Split01", "_Colors", ...). Main thread only.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "client/ui/ui_changers.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace corva::ui {

// A fan of VertexCount axes around the centre: axis 0 points up, the rest follow clockwise;
// each rim vertex lies at its weight times Radius. n axes give n + 1 vertices and n
// triangles.
class RadarChart : public engine::Graphic {
  public:
    static constexpr std::string_view kTypeName = "RadarChart";
    std::string_view TypeName() const override { return kTypeName; }
    // The most axes a UI mesh holds (one vertex per axis and the centre).
    static constexpr int kMaxAxes = engine::Graphic::kMaxVertices - 1;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.RadarChart");
        d.template Base<engine::Graphic>();
        d.Stored("VertexCount", &RadarChart::VertexCount);
        d.Field("Radius", &RadarChart::Radius);
        d.Field("CenterColor", &RadarChart::CenterColor);
        d.Field("Weights", &RadarChart::Weights);
        d.Method("ChangeVertexCount", &RadarChart::ChangeVertexCount);
        d.Method("ValidateWeightsCount", &RadarChart::ValidateWeightsCount);
    }

    int VertexCount = 3;
    float Radius = 100;
    engine::Color CenterColor = engine::Color::white();
    std::vector<float> Weights;

    // Stores the count (a negative one is 0, more than kMaxAxes is refused; both logged) and
    // fits the weights to it. Neither this nor ValidateWeightsCount rebuilds the mesh.
    void ChangeVertexCount(int count);
    // A weights array of another length than VertexCount becomes VertexCount ones.
    void ValidateWeightsCount();

    void Awake() override { ValidateWeightsCount(); }

  protected:
    // Fewer than 3 axes, a negative or NaN radius: empty. Weights the array lacks count as 1,
    // a NaN weight as 0, so a script's short array never reads past its end.
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A graphic that draws the line renderer on its object through the canvas: when created it
// switches the renderer off and gives it its colours and width; each rebuild bakes the
// renderer's strip, seen from the canvas's camera, into the graphic's mesh. Without a line
// renderer (or off any canvas) the mesh is empty.
class LineDrawer : public engine::Graphic {
  public:
    static constexpr std::string_view kTypeName = "LineDrawer";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.LineDrawer");
        d.template Base<engine::Graphic>();
        d.Stored("m_lineWidth", &LineDrawer::m_lineWidth);
        d.Field("m_startColor", &LineDrawer::m_startColor);
        d.Field("m_endColor", &LineDrawer::m_endColor);
        d.ScriptProperty("lineWidthget", &LineDrawer::lineWidth, &LineDrawer::SetLineWidth);
        d.ScriptProperty("startColor", &LineDrawer::startColor, &LineDrawer::SetStartColor);
        d.ScriptProperty("endColor", &LineDrawer::endColor, &LineDrawer::SetEndColor);
        d.Method("SetPositions", [](LineDrawer& l, const std::vector<engine::Vector3>& points) {
            l.SetPositions(points);
        });
        d.Method("SetPosition", &LineDrawer::SetPosition);
        d.Method("SetLineRenderer", &LineDrawer::SetLineRenderer);
    }

    float m_lineWidth = 5;
    engine::Color m_startColor{0, 1, 1, 1};
    engine::Color m_endColor{0, 1, 1, 1};
    engine::Ref<engine::LineRenderer> lineRenderer;

    // Each setter stores a changed value and applies the settings again.
    float lineWidth() const { return m_lineWidth; }
    void SetLineWidth(float w);
    engine::Color startColor() const { return m_startColor; }
    void SetStartColor(engine::Color c);
    engine::Color endColor() const { return m_endColor; }
    void SetEndColor(engine::Color c);

    // All the line's points at once; the settings are applied again.
    void SetPositions(std::span<const engine::Vector3> points);
    // One point; the canvas mesh follows at the next rebuild.
    void SetPosition(int index, engine::Vector3 point);
    // Colours and both widths onto the line renderer, and a rebuild.
    void SetLineRenderer();

    void Awake() override;

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A quadratic Bezier curve from src through ctrl to dest (their anchored positions) as a
// line of `count` points; the start point itself is not among them.
class BezierLineDrawer : public LineDrawer {
  public:
    static constexpr std::string_view kTypeName = "BezierLineDrawer";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<LineDrawer>();
        d.Stored("src", &BezierLineDrawer::src);
        d.Stored("dest", &BezierLineDrawer::dest);
        d.Stored("ctrl", &BezierLineDrawer::ctrl);
        d.Stored("count", &BezierLineDrawer::count);
    }

    engine::Ref<engine::RectTransform> src, dest, ctrl;
    int count = 0;

    // Nothing unless all three rectangles are set.
    void CreateBezier();
};

// A line through the children of its rectangle, at their local positions in child order.
class TalentLineDrawer : public engine::Graphic {
  public:
    static constexpr std::string_view kTypeName = "TalentLineDrawer";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Graphic>();
        d.Stored("LineWidth", &TalentLineDrawer::LineWidth);
        d.Stored("StartColor", &TalentLineDrawer::StartColor);
        d.Stored("EndColor", &TalentLineDrawer::EndColor);
    }

    float LineWidth = 5;
    engine::Color StartColor{0, 1, 1, 1};
    engine::Color EndColor{0, 1, 1, 1};
    engine::Ref<engine::LineRenderer> lineRenderer;

    void Awake() override;

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// Keeps the two points of the line renderer on its object at two transforms' positions, at
// start and after every frame.
class LineController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LineController";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("source", &LineController::source);
        d.Field("target", &LineController::target);
    }

    engine::Ref<engine::Transform> source, target;
    engine::Ref<engine::LineRenderer> lineRenderer;

    void Start() override;
    void LateUpdate() override { Follow(); }

  private:
    void Follow();
};

// Several two-point lines between source and target (both moved by `offset`), with optional
// markers on the two ends; the lines are the editor's list or, with FromChildren, every line
// renderer under the group.
class LineControllerGroup : public UIGroupBase {
  public:
    static constexpr std::string_view kTypeName = "LineControllerGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<UIGroupBase>();
        d.Stored("source", &LineControllerGroup::source);
        d.Stored("target", &LineControllerGroup::target);
        d.Stored("startPoint", &LineControllerGroup::startPoint);
        d.Stored("endPoint", &LineControllerGroup::endPoint);
        d.Stored("offset", &LineControllerGroup::offset);
        d.Stored("lineRenderers", &LineControllerGroup::lineRenderers);
    }

    engine::Ref<engine::Transform> source, target, startPoint, endPoint;
    engine::Vector3 offset;
    std::vector<engine::Ref<engine::LineRenderer>> lineRenderers;
    engine::Vector3 sourcePos, targetPos;

    void Start() override;
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

  private:
    void Refresh();
};

// A bar of several colours: the sprite's place in its texture and the colours go to `mat`.
class SliderColor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SliderColor";
    std::string_view TypeName() const override { return kTypeName; }
    // The engine's limit on a shader's array property.
    static constexpr int kMaxColors = 1023;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.SliderColor");
        d.template Base<engine::Component>();
        d.Field("mat", &SliderColor::mat);
        d.Field("count", &SliderColor::count);
        d.Field("image", &SliderColor::image);
        d.Field("widthRate", &SliderColor::widthRate);
        d.Field("heightRate", &SliderColor::heightRate);
        d.Field("xOffsetRate", &SliderColor::xOffsetRate);
        d.Field("yOffsetRate", &SliderColor::yOffsetRate);
        d.Method("SetColors", [](SliderColor& s, std::optional<std::vector<engine::Color>> colors) {
            if (colors)
                s.SetColors(*colors);
            else
                s.SetColors();
        });
    }

    engine::Ref<engine::Material> mat;
    int count = 3;
    engine::Ref<engine::Image> image;
    float widthRate = 1, heightRate = 1, xOffsetRate = 0, yOffsetRate = 0;

    // "_WidthRate", "_HeightRate", "_XOffset", "_YOffset", then "_ColorCount" and "_Colors".
    // More than kMaxColors colours are refused with an error.
    void SetColors(std::span<const engine::Color> colors);
    // `count` colours of random hue, saturation and value, the first pure red.
    void SetColors();

    // Reads the sprite's rectangle in its texture into the four rates.
    void Awake() override;
    // The four rates onto the material.
    void Start() override { SetRates(); }

  private:
    void SetRates();
};

// A progress bar of four parts on a raw image's own material (changed in place, so every
// image sharing that material follows).
class SplitProgressController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SplitProgressController";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("targetImage", &SplitProgressController::targetImage);
        d.Method("SetSplitProgress", &SplitProgressController::SetSplitProgress);
        d.Method("SetSplitColor", &SplitProgressController::SetSplitColor);
    }

    engine::Ref<engine::RawImage> targetImage;

    // "_Split01" .. "_Split04".
    void SetSplitProgress(float r, float g, float b, float a);
    // "_Color01" .. "_Color04".
    void SetSplitColor(engine::Color r, engine::Color g, engine::Color b, engine::Color a);

  private:
    // The image's own material; an image without one is refused with an error, so the
    // canvas's default material, which every other graphic draws with, is never changed.
    engine::Material* Target(const char* what);
};

// A ring drawn by a shader: colour, covered degrees and size go onto the mesh renderer's own
// material every frame ("_Size" is the size less 1).
class RingControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "RingControl";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("mesh", &RingControl::mesh);
        d.Field("color", &RingControl::color);
        d.Field("degree", &RingControl::degree);
        d.Field("size", &RingControl::size);
        d.Method("SetColor", &RingControl::SetColor);
        d.Method("SetDegree", &RingControl::SetDegree);
        d.Method("SetSize", &RingControl::SetSize);
    }

    engine::Ref<engine::MeshRenderer> mesh;
    engine::Color color = engine::Color::white();
    float degree = 360;
    float size = 1;

    // Only store the value; the next frame applies it.
    void SetColor(engine::Color c) { color = c; }
    void SetDegree(float d) { degree = d; }
    void SetSize(float s) { size = s; }

    void Update() override;
};

}  // namespace corva::ui
