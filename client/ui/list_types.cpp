/*
 * Makes the list view components known to the engine's type registry and exposes a subset of them,
 * with their enums, to Lua. The two steps are separate functions, so the types can be registered
 * without a script module.
 */
#include "client/ui/list_types.h"

#include "client/ui/infinity_grid.h"
#include "client/ui/nested_scroll.h"
#include "client/ui/table_view.h"
#include "client/ui/table_view_cell.h"
#include "client/ui/unfixed_table_view.h"
#include "client/ui/wheel_controls.h"
#include "engine/assets/component_types.h"
#include "engine/ui/recycling_list_view.h"
#include "lua/describe.h"

namespace corva::ui {

// NestedScrollRect, EventForward and RecyclingListView are registered here but not bound by
// BindListTypes, so a type added to one list does not appear in the other by itself.
void RegisterListTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<TableViewCell>();
    ComponentTypes::Register<TableView>();
    ComponentTypes::Register<UnfixedTableView>();
    ComponentTypes::Register<InfinityGridLayoutGroup>();
    ComponentTypes::Register<UIVerticalScroller>();
    ComponentTypes::Register<ScaleableScrollRect>();
    ComponentTypes::Register<NestedTableView>();
    ComponentTypes::Register<NestedScrollRect>();
    ComponentTypes::Register<EventForward>();
    ComponentTypes::Register<engine::RecyclingListView>();
}

void BindListTypes(lua::Module& m) {
    // Scripts see the quoted names, not the C++ enumerators, so renaming an enumerator leaves
    // scripts working while changing a string breaks those that use it.
    lua::Enum(m, "ListOrder",
              {{"None", ListOrder::None},
               {"Positive", ListOrder::Positive},
               {"Reverse", ListOrder::Reverse}});
    lua::Enum(m, "CreateSequence",
              {{"TopToBottom", CreateSequence::TopToBottom},
               {"BottomToTop", CreateSequence::BottomToTop}});
    lua::Enum(m, "ScaleType",
              {{"DISTANCE_TYPE", ScaleType::DISTANCE_TYPE}, {"SIN_TYPE", ScaleType::SIN_TYPE}});
    lua::BindType<TableViewCell>(m);
    lua::BindType<TableView>(m);
    lua::BindType<UnfixedTableView>(m);
    lua::BindType<InfinityGridLayoutGroup>(m);
    lua::BindType<UIVerticalScroller>(m);
    lua::BindType<ScaleableScrollRect>(m);
    lua::BindType<NestedTableView>(m);
}

}  // namespace corva::ui
