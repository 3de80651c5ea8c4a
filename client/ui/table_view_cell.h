#pragma once
// One cell of a list view: its rectangle, the index it shows, a slot for the scripts, and how
// it hides (through its canvas group, or by deactivating its object).

#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "lua/value.h"

namespace corva::ui {

class TableViewCell : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TableViewCell";
    std::string_view TypeName() const override { return kTypeName; }

    TableViewCell() = default;
    TableViewCell(const TableViewCell& o);

    engine::Ref<engine::RectTransform> _rectTransform;
    bool useAlpha = true;
    int index = 0;
    lua::Value UserData;
    engine::Ref<engine::CanvasGroup> _canvasGroup;

    void InitRect();
    int GetIndex() const { return index; }
    void SetIndex(int i) { index = i; }
    // Width and height times the local scale on each axis.
    engine::Vector2 GetCellSize() const;
    void SetVisible(bool visible);
    float GetHeight() const;
    void SetHeight(float height);
    void SetOffsetY(float offset);
    // Added when missing.
    engine::CanvasGroup* canvasGroup();
    engine::RectTransform* rect() const { return _rectTransform.get(); }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("useAlpha", &TableViewCell::useAlpha);
        d.ScriptField("_rectTransform", &TableViewCell::_rectTransform);
        d.ScriptField("UserData", &TableViewCell::UserData);
        d.Method("InitRect", &TableViewCell::InitRect);
        d.Method("GetIndex", &TableViewCell::GetIndex);
        d.Method("SetIndex", &TableViewCell::SetIndex);
        d.Method("GetCellSize", &TableViewCell::GetCellSize);
        d.Method("SetVisible", &TableViewCell::SetVisible);
        d.Method("GetHeight", &TableViewCell::GetHeight);
        d.Method("SetHeight", &TableViewCell::SetHeight);
        d.Method("SetOffsetY", &TableViewCell::SetOffsetY);
        d.Property("canvasGroup", &TableViewCell::canvasGroup);
    }

  protected:
    void Awake() override;
};

}  // namespace corva::ui
