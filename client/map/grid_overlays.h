/*
 * Turns cell values into a single quad mesh, pushes an angle into a material and holds plain
 * drawing data for the remaining overlays. Create runs Init, and Init calls BuildMesh only after
 * the size has been checked against the number of values, so a rejected size leaves the previous
 * grid in place. SectorControl fetches its material in Start, and Update writes to it from then
 * on. The zone, polygon, rectangle and grid components declare no Start or Update; callers fill
 * their fields.
 */
#pragma once
// Map-side overlays: a city's building grid as one quad per marked cell, a sector indicator
// that feeds its angle to its material, and the records scenes carry for drawing zones,
// polygons, rectangles and grids in the editor (the client only stores them).

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva {

// Cells run along x first, then z: index i is column i % sizeX, row i / sizeX. With sizeX 3 and a
// spacing of 2, index 7 is column 1, row 2, and its quad covers x 2 to 4 and z 4 to 6 in local
// space.
class GridMeshRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GridMeshRenderer";
    std::string_view TypeName() const override { return kTypeName; }
    GridMeshRenderer() = default;
    // A copy builds its own mesh on its first Init.
    GridMeshRenderer(const GridMeshRenderer& o)
        : Component(),
          sizeX_(o.sizeX_),
          sizeZ_(o.sizeZ_),
          spacing_(o.spacing_),
          gridProperty_(o.gridProperty_) {}

    // The renderer on `obj` (added when missing) after Init; null for a null object.
    static GridMeshRenderer* Create(engine::GameObject* obj, engine::Vector3 size,
                                    engine::Vector3 spacing, const std::vector<int>& property);
    // Centres the grid on the parent, 0.005 above it, and fills the mesh with one quad per
    // cell whose value is above 0. A size that does not match the values logs an error and
    // changes nothing.
    void Init(engine::Vector3 size, engine::Vector3 spacing, const std::vector<int>& property);

    int sizeX() const { return sizeX_; }
    int sizeZ() const { return sizeZ_; }
    // Null until an Init has passed its size check. Later calls refill this mesh instead of making
    // another one.
    engine::Mesh* mesh() const { return mesh_.get(); }

    // The strings are separate from the C++ names, so renaming a member does not change the name
    // that D receives.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Static("Create", &GridMeshRenderer::Create);
        d.Method("Init", &GridMeshRenderer::Init);
    }

  private:
    // Reads the stored size, spacing and values, so Init sets them first. Quads share no vertices,
    // which lets each one span the full 0 to 1 texture range: the second marked cell starts at
    // vertex 4 and adds triangles 6, 5, 4 and 6, 7, 5.
    void BuildMesh();

    // While this is 0 the mesh loop does not run, which also keeps it from dividing by zero.
    int sizeX_ = 0;
    int sizeZ_ = 0;
    engine::Vector3 spacing_;
    std::vector<int> gridProperty_;
    // Found or added on the first build, when mesh_ is still empty; it is the source of mesh_.
    engine::Ref<engine::MeshFilter> filter_;
    engine::Ref<engine::Mesh> mesh_;
};

class SectorControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SectorControl";
    std::string_view TypeName() const override { return kTypeName; }
    SectorControl() = default;
    // Copies only the angle. The material stays null, so the copy fetches one from its own
    // renderer in its own Start.
    SectorControl(const SectorControl& o) : Component(), degree(o.degree) {}

    // Fed to the material's "_Degree" every frame.
    float degree = 0;
    engine::Material* material() const { return m_.get(); }

    // Looks for the renderer once. One added after this call is not picked up, and without one the
    // material stays null and Update does nothing.
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("degree", &SectorControl::degree);
    }

  private:
    engine::Ref<engine::Material> m_;
};

// AddZoneInfo fills this by position, so the order of the first three fields matters.
struct ZoneInfo {
    std::string name;
    std::vector<engine::Vector3> points;
    engine::Color color;

    template <class D>
    static void Describe(D& d) {
        d.Field("name", &ZoneInfo::name);
        d.Field("points", &ZoneInfo::points);
        d.Field("color", &ZoneInfo::color);
    }
};

class GameZoneRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GameZoneRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<ZoneInfo> zoneList;
    // Appends without looking for an equal name, so adding the same zone twice stores two entries.
    void AddZoneInfo(const std::string& name, const std::vector<engine::Vector3>& points,
                     engine::Color color) {
        zoneList.push_back({name, points, color});
    }
    void Clear() { zoneList.clear(); }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("zoneList", &GameZoneRenderer::zoneList);
    }
};

class PolygonRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PolygonRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<std::vector<engine::Vector3>> m_polygonList;
    // Takes the list by value and moves it in, so a caller that passes a temporary pays for no
    // copy of the points. An empty list still adds an entry.
    void AddPolygon(std::vector<engine::Vector3> list) { m_polygonList.push_back(std::move(list)); }
    void ClearPolygons() { m_polygonList.clear(); }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("m_polygonList", &PolygonRenderer::m_polygonList);
    }
};

class RectRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "RectRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Rect m_rect;
    void SetRect(engine::Rect r) { m_rect = r; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("m_rect", &RectRenderer::m_rect);
    }
};

class AllianceGridRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AllianceGridRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    int mapGridSize = 64;
    engine::RectInt mapRect{0, 0, 40, 40};
    int gridSize = 16;
    engine::Color color{1, 0, 0, 1};
    bool enable = true;
    // Replaces the rectangle and gridSize together; mapGridSize, color and enable keep their
    // values.
    void SetRect(engine::RectInt rect, int size) {
        mapRect = rect;
        gridSize = size;
    }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("mapGridSize", &AllianceGridRenderer::mapGridSize);
        d.Stored("mapRect", &AllianceGridRenderer::mapRect);
        d.Stored("gridSize", &AllianceGridRenderer::gridSize);
        d.Stored("color", &AllianceGridRenderer::color);
        d.Stored("enable", &AllianceGridRenderer::enable);
    }
};

class EditorGridRenderer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EditorGridRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    int gridSize = 5;
    int gridCount = 10;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("gridSize", &EditorGridRenderer::gridSize);
        d.Stored("gridCount", &EditorGridRenderer::gridCount);
    }
};

}  // namespace corva
