#pragma once
// The pack battle's authoring components: building markers, control lines with their rows of
// member markers, the block-mask grid and its pen, and the one that also runs in play, the
// trigger relay between pack-battle bodies of different kinds. The editor drawing hooks do
// nothing here. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/combat/indicators.h"
#include "client/minigames/vorn_war_records.h"
#include "engine/math/color.h"
#include "engine/physics/contacts.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva {

class VornWarBuildEd : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarBuildEd";
    std::string_view TypeName() const override { return kTypeName; }

    std::string Value;
    engine::Ref<WarningArea> Area;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("Value", &VornWarBuildEd::Value);
        d.Field("Area", &VornWarBuildEd::Area);
    }
};

class VornWarTroopRow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarTroopRow";
    std::string_view TypeName() const override { return kTypeName; }

    // This row's world position; its children's local positions in child order.
    VornWarBuildMarchLinePoint GetTroopRowData() const;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("GetTroopRowData", &VornWarTroopRow::GetTroopRowData);
    }
};

class VornWarControlLine : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarControlLine";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::GameObject> start;
    engine::Ref<engine::GameObject> end;
    engine::Ref<engine::GameObject> ctrlPointPrefab;
    bool isDoubleDirection = true;
    float offsetLen = 1;
    std::vector<BuildInfo> attackBuilds;

    // The forward record, then the reverse one when both directions are made. Nothing (and
    // an error line) when a child has no row marker or an end building has no tag.
    std::vector<VornWarBuildMarchLine> GetLineData() const;
    // The distances of every child from the first, summed.
    float GetTotalLength() const;
    // The length counted inside the building's attack circle, on straight paths from the
    // first point to each later one.
    static float PassLength(const BuildInfo& info,
                            const std::vector<VornWarBuildMarchLinePoint>& points);
    bool IsDoubleDirection() const { return isDoubleDirection; }
    void SetIsDoubleDir(bool v) { isDoubleDirection = v; }
    void Remove();
    void AddCtrlPoint() {}
    void ArrayEndPoint() {}

    template <class D>
    static void Describe(D& d) {
        using C = VornWarControlLine;
        d.template Base<engine::Component>();
        d.Field("start", &C::start);
        d.Field("end", &C::end);
        d.Field("ctrlPointPrefab", &C::ctrlPointPrefab);
        d.Stored("isDoubleDirection", &C::isDoubleDirection);
        d.Field("offsetLen", &C::offsetLen);
        d.Field("attackBuilds", &C::attackBuilds);
        d.Method("GetLineData", &C::GetLineData);
        d.Method("GetTotalLength", &C::GetTotalLength);
        d.Static("PassLength", &C::PassLength);
        d.ScriptProperty("IsDoubleDirection", &C::IsDoubleDirection);
        d.Method("SetIsDoubleDir", &C::SetIsDoubleDir);
        d.Method("Remove", &C::Remove);
        d.Method("AddCtrlPoint", &C::AddCtrlPoint);
        d.Method("ArrayEndPoint", &C::ArrayEndPoint);
    }
};

class VornWarGrid : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarGrid";
    std::string_view TypeName() const override { return kTypeName; }

    int row = 10;
    int col = 10;
    float width = 0.5f;
    std::vector<int> maskMap;
    std::function<void()> attributeChange;

    void RefreshMaskMap();
    std::vector<uint8_t> GetMapBlockMask() const;
    void SetMapBlockMask(const std::vector<uint8_t>& mask);
    // Paints v into the square of cells of half-size s - 1 around pos, clipped to the grid.
    void SetMaskValue(int v, engine::Vector3 pos, int s);

    template <class D>
    static void Describe(D& d) {
        using C = VornWarGrid;
        d.template Base<engine::Component>();
        d.Field("row", &C::row);
        d.Field("col", &C::col);
        d.Field("width", &C::width);
        d.Field("maskMap", &C::maskMap);
        d.ScriptField("attributeChange", &C::attributeChange);
        d.Method("RefreshMaskMap", &C::RefreshMaskMap);
        d.Method("GetMapBlockMask", &C::GetMapBlockMask);
        d.Method("SetMapBlockMask", &C::SetMapBlockMask);
        d.Method("SetMaskValue", &C::SetMaskValue);
    }
};

class VornWarPen : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VornWarPen";
    std::string_view TypeName() const override { return kTypeName; }

    int penSize = 1;
    float cellWidth = 0.5f;
    engine::Color penColor = engine::Color::white();

    void SetPenSize(int v) { penSize = v; }
    void SetCellWidth(float v) { cellWidth = v; }
    void SetPenColor(engine::Color c) { penColor = c; }
    void RefreshPos() {}

    template <class D>
    static void Describe(D& d) {
        using C = VornWarPen;
        d.template Base<engine::Component>();
        d.Field("penSize", &C::penSize);
        d.Field("cellWidth", &C::cellWidth);
        d.Field("penColor", &C::penColor);
        d.Method("SetPenSize", &C::SetPenSize);
        d.Method("SetCellWidth", &C::SetCellWidth);
        d.Method("SetPenColor", &C::SetPenColor);
        d.Method("RefreshPos", &C::RefreshPos);
    }
};

// Tells the scripts, on trigger enter, the id of a pack-battle body of another kind.
class VornWarCollision : public engine::Component, public engine::ContactReceiver {
  public:
    static constexpr std::string_view kTypeName = "VornWarCollision";
    std::string_view TypeName() const override { return kTypeName; }
    VornWarCollision() = default;
    VornWarCollision(const VornWarCollision& other) : Component(), type(other.type), id(other.id) {}

    int type = 0;
    std::string id;
    std::function<void(const std::string&)> OnCollisionEnterCallBack;

    void OnTriggerEnter(engine::Collider& other) override;

    template <class D>
    static void Describe(D& d) {
        using C = VornWarCollision;
        d.template Base<engine::Component>();
        // A template's "type" key names the component, so the kind is stored apart.
        d.ScriptField("type", &C::type);
        d.Stored(
            "bodyType", [](const C& c) { return c.type; }, [](C& c, int v) { c.type = v; });
        d.Field("id", &C::id);
        d.ScriptField("OnCollisionEnterCallBack", &C::OnCollisionEnterCallBack);
    }

  protected:
    void OnDestroy() override { OnCollisionEnterCallBack = nullptr; }
};

}  // namespace corva
