/*
 * Exposes the UI module to Lua: the event data scripts get in callbacks, the component classes,
 * and the VertexHelper mesh builder. BindUiTypes is the entry point and fills the one module it is
 * given, event data first. Event data and VertexHelper are written out member by member here,
 * while the components go through lua::BindType. Small lambdas adapt members whose C++ form
 * differs from what a script gets, such as an enum, held object references and 8-bit colours.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/nine_slice_fill_image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "lua/describe.h"

namespace engine {

namespace {

// What the scripts receive in their event callbacks.
void BindEventData(lua::Module& m) {
    lua::Class<BaseEventData>(m, "BaseEventData")
        .Property("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Property("selectedObject", &BaseEventData::selectedObject);
    // A member added to PointerEventData reaches scripts once it is listed here. The button enum
    // goes out as its integer value, so renumbering the enum changes what scripts compare against.
    // Members that hold an object through a wrapper are unwrapped with get().
    lua::Class<PointerEventData>(m, "PointerEventData")
        .Base<BaseEventData>()
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("button", [](const PointerEventData& e) { return static_cast<int>(e.button); })
        .Property("pointerPress", &PointerEventData::pointerPress)
        .Property("lastPress", &PointerEventData::lastPress)
        .Property("pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.get(); })
        .Property("pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.get(); })
        .Property("pointerCurrentRaycastObject", [](const PointerEventData& e) {
            return e.pointerCurrentRaycast.gameObject.get();
        });
}

}  // namespace

void BindUiTypes(lua::Module& m) {
    BindEventData(m);
    // This list is separate from the one in RegisterUiTypes: Slider and LayoutElement, for
    // instance, are registered there but not bound here.
    lua::BindType<Canvas>(m);
    lua::BindType<Graphic>(m);
    lua::BindType<Text>(m);
    lua::BindType<MeshText>(m);
    lua::BindType<Image>(m);
    lua::BindType<RawImage>(m);
    lua::BindType<Canvas>(m);
    lua::BindType<CanvasScaler>(m);
    // A graphic's mesh under construction, as mesh effects take it.
    lua::Class<VertexHelper>(m, "VertexHelper")
        .Ctor<>()
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method("Clear", &VertexHelper::Clear)
        .Method("AddVert", [](VertexHelper& vh, Vector3 position, Color color,
                              Vector2 uv) { vh.AddVert(position, Color32::From(color), uv); })
        .Method("AddTriangle", &VertexHelper::AddTriangle)
        .Method("GetPosition",
                [](const VertexHelper& vh, int i) {
                    // For an index out of range PopulateUIVertex logs an error and leaves v alone,
                    // so the script gets the position of a default UIVertex.
                    UIVertex v;
                    vh.PopulateUIVertex(v, i);
                    return v.position;
                })
        .Method("GetColor", [](const VertexHelper& vh, int i) {
            // As in GetPosition, a bad index falls back to the default vertex, whose colour is
            // opaque white.
            UIVertex v;
            vh.PopulateUIVertex(v, i);
            return Color(v.color);
        });
    lua::BindType<NineSliceFillImage>(m);
    lua::BindType<EventTrigger>(m);
    lua::BindType<Selectable>(m);
    lua::BindType<Button>(m);
    lua::BindType<InputField>(m);
    lua::BindType<MeshTextInputField>(m);
    lua::BindType<MeshTextDropdown>(m);
    lua::BindType<Toggle>(m);
    lua::BindType<ToggleGroup>(m);
    lua::BindType<ScrollRect>(m);
    lua::BindType<CanvasGroup>(m);
}

}  // namespace engine
