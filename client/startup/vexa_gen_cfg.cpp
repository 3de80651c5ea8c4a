/*
 * Holds the scripting interface as constant tables of names and compares a filled VM with them.
 * CheckBindings works in both directions: it looks up each bound client class in the tables, then
 * looks for each kOwnClasses row in the VM. The smaller tables are exceptions to these two passes:
 * names that may be bound without being required, names that must not be bound, and names bound
 * under a shorter form. The check only reads and logs, so a mismatch changes nothing in the VM.
 * The accessors hand the same tables to other code.
 */
#include "client/startup/vexa_gen_cfg.h"

#include <algorithm>
#include <string>
#include <typeindex>
#include <typeinfo>

#include <lua.hpp>

#include "engine/core/log.h"
#include "lua/state.h"
#include "lua/vm.h"

namespace corva::startup {

namespace {

// By subsystem; the mesh-based text renderer's link handler and typewriter effect close the
// user interface's list.
constexpr VexaGenCfg::OwnClass kOwnClasses[] = {
    {"BrightHarborFramework.BHLog", 1},
    {"ClientLuaProfiler", 1},
    {"CorvaEngineObjectEx", 1},
    {"CorvaExtends", 1},
    {"GameObjectPool", 1},
    {"LogUtil", 1},
    {"ObjectPoolManager", 1},
    {"JSLib.KeyValueStore", 1},
    {"PoolGameObject", 1},
    {"GameHelper", 2},
    {"GameMain", 2},
    {"GameManager", 2},
    {"LuaConst", 2},
    {"PathUtils", 3},
    {"PrefabLightmapData", 3},
    {"ResourceCache", 3},
    {"ResourceHelper", 3},
    {"ResourceNode", 3},
    {"SceneLoader", 3},
    {"SceneViewBase", 3},
    {"UpdateManager", 3},
    {"Zip", 3},
    {"AppleIdSignature", 4},
    {"AppleSignHelper", 4},
    {"AppTrackingAuth", 4},
    {"AppTrackingAuthHelper", 4},
    {"ArCameraHelper", 4},
    {"ChatSDKModule", 4},
    {"DataReportUtils", 4},
    {"GameUtil.Device", 4},
    {"DisType", 4},
    {"FacebookHelper", 4},
    {"GameCenterHelper", 4},
    {"GameCenterSignature", 4},
    {"GoogleSignature", 4},
    {"GoogleSignHelper", 4},
    {"GoogleSignInHelper", 4},
    {"HttpRequest", 4},
    {"NetworkManager", 4},
    {"PrivateTools", 4},
    {"Network.ProtoMessage", 4},
    {"SDKInterface", 4},
    {"SDKListener", 4},
    {"WechatHelper", 4},
    {"ButtonEx", 5},
    {"UIExpand.ButtonExChanger", 5},
    {"ChineseConvertLetter", 5},
    {"ColliderButton", 5},
    {"UIExpand.ColorChanger", 5},
    {"DragButtonEx", 5},
    {"DragButtonEx1", 5},
    {"DropdownEx", 5},
    {"EmojiText", 5},
    {"EventTriggerListener", 5},
    {"UIExpand.Gradient", 5},
    {"UIExpand.GrayImage", 5},
    {"UIExpand.GrayText", 5},
    {"IllegalWords", 5},
    {"InfinityGridLayoutGroup", 5},
    {"InputFieldEx", 5},
    {"LanguageText", 5},
    {"LineController", 5},
    {"UIExpand.LineDrawer", 5},
    {"LongPressButtonEx", 5},
    {"UIExpand.MaterialChanger", 5},
    {"UIExpand.MixText", 5},
    {"NestedTableView", 5},
    {"PassUIEvent", 5},
    {"PositionFollow", 5},
    {"UIExpand.RadarChart", 5},
    {"UIExpand.RectSizeChanger", 5},
    {"RingControl", 5},
    {"UIExpand.ScaleableScrollRect", 5},
    {"UIExpand.ShrinkText", 5},
    {"UIExpand.SliderColor", 5},
    {"UIExpand.SliderEx", 5},
    {"SplitProgressController", 5},
    {"UIExpand.SpriteChanger", 5},
    {"UIExpand.SpriteGraphic", 5},
    {"UIExpand.TableView", 5},
    {"UIExpand.TableViewCell", 5},
    {"UIExpand.TextFit", 5},
    {"UIExpand.TextSwitch", 5},
    {"UIExpand.TextureChanger", 5},
    {"UIExpand.TextWidthRange", 5},
    {"UIExpand.TimelineChanger", 5},
    {"ToggleEx", 5},
    {"ToggleGroupEx", 5},
    {"TransformRectFollow", 5},
    {"TypeTextComponent", 5},
    {"TypewriterEffect", 5},
    {"UIExpand.UIChangerGroup", 5},
    {"UIExpand.UIGraphicGroup", 5},
    {"UIExpand.UIGrayGroup", 5},
    {"UIExpand.UIMask", 5},
    {"UIExpand.UIPrefab", 5},
    {"UIVerticalScroller", 5},
    {"UIExpand.UnfixedTableView", 5},
    {"OrvaneLinkHandler", 5},
    {"ORVTypewriterEffect", 5},
    {"BuildingNode", 6},
    {"CameraController", 6},
    {"CityPeopleController", 6},
    {"ComputeInstancingGrass", 6},
    {"ComputeInstancingGrassMgr", 6},
    {"CTerritoryHelper", 6},
    {"ImageEffects.DayAndNightEffect", 6},
    {"FogMath", 6},
    {"FOWLogicMgr", 6},
    {"GridMeshRenderer", 6},
    {"HudBind", 6},
    {"LightChanger", 6},
    {"LodScaleManager", 6},
    {"MapInstanceGrass", 6},
    {"MaterialParamSetter", 6},
    {"PlacePointInfo", 6},
    {"PolygonSprite", 6},
    {"SceneEffectManager", 6},
    {"SceneObjectTree", 6},
    {"SectorControl", 6},
    {"SortMark", 6},
    {"AnimationClipEvent", 7},
    {"AnimationEventListener", 7},
    {"AnimationEventMgr", 7},
    {"AnimatorEventConnector", 7},
    {"AutoDestroyer", 7},
    {"BaziserLine", 7},
    {"BezierLine", 7},
    {"BezierPath", 7},
    {"BezierUtils", 7},
    {"BoneAnimController", 7},
    {"CollisionListener", 7},
    {"ControllerManager", 7},
    {"FindWayMap", 7},
    {"FindWayPathLine", 7},
    {"FindWayPoint", 7},
    {"FindWayPos", 7},
    {"ModelBaseMoveSpeed", 7},
    {"ModelBaseParam", 7},
    {"ModelController", 7},
    {"MoveAgentController", 7},
    {"MoveAgentGroupController", 7},
    {"NodeTag", 7},
    {"ObjController", 7},
    {"PhysicEventConnector", 7},
    {"PointFindWay", 7},
    {"PointToPointPath", 7},
    {"RandomSequenceManager", 7},
    {"RoleControl", 7},
    {"RoleController", 7},
    {"SoldierController", 7},
    {"StepDrivenAnimatorController", 7},
    {"StepDrivenParticleSystemController", 7},
    {"TroopController", 7},
    {"AudioManager", 8},
    {"BuffBar", 8},
    {"ColorCurveParam", 8},
    {"CustomCurveCfg", 8},
    {"CustomTrackMgr", 8},
    {"EffectBaseParam", 8},
    {"EffectMaskContoller", 8},
    {"EffectSyncAnimatorSpeed", 8},
    {"FadeParamConfig", 8},
    {"FTETrack", 8},
    {"FTETrackBehaviour", 8},
    {"FTETrackClip", 8},
    {"HurtTag", 8},
    {"MoveCurveParam", 8},
    {"MoveSpriteEmitter", 8},
    {"NodeMoveCurveParam", 8},
    {"ParticleColorModify", 8},
    {"SkillEffectPool", 8},
    {"SkillHurtPoint", 8},
    {"SkillManager", 8},
    {"SkillRangeArea", 8},
    {"SkillRangeController", 8},
    {"SkillTimeLine", 8},
    {"SkillUpdateMode", 8},
    {"TrailRenderControl", 8},
    {"TurnBattleSkillParam", 8},
    {"WarningArea", 8},
    {"BarrageShotBullet", 9},
    {"BarrageShotCircleEject", 9},
    {"BarrageShotColliderController", 9},
    {"BarrageShotColliderType", 9},
    {"BarrageShotExp", 9},
    {"BarrageShotExpMagnet", 9},
    {"BarrageShotFlurryBoost", 9},
    {"BarrageShotFly", 9},
    {"BarrageShotFlyToTarget", 9},
    {"BarrageShotFollowBullet", 9},
    {"BarrageShotParabolaStone", 9},
    {"BarrageShotTargetFollow", 9},
    {"BuildInfo", 9},
    {"BuildTypeEnum", 9},
    {"HandShankControl", 9},
    {"HexMazeCreator", 9},
    {"KeyBoardControler", 9},
    {"ParkourColliderType", 9},
    {"ParkourGameActorAgent", 9},
    {"ParkourGameBirthRule", 9},
    {"ParkourGameCameraFollow", 9},
    {"ParkourGameColliderController", 9},
    {"ParkourGameColliderTag", 9},
    {"ParkourGameDampingWall", 9},
    {"ParkourGameLookAtCamera", 9},
    {"ParkourGameSunEffect", 9},
    {"ParkourGameTrigger", 9},
    {"RockerController", 9},
    {"TDHPBar", 9},
    {"TDProgressBar", 9},
    {"VornWarBuildMarchLine", 9},
    {"VornWarBuildMarchLinePoint", 9},
    {"VornWarCollision", 9},
    {"VornWarLevelData", 9},
    {"VornWarLevelInfo", 9},
    {"VornWarPassAttackBuild", 9},
    {"VornWarThreadPool", 9},
    {"VornWarTrfInfo", 9},
    {"VornWarTroopGroup", 9},
};

// Names that also have a row in kOwnClasses but are excused from being bound. The excuse works
// both ways: CheckBindings skips the missing class, and reports it once it is bound under exactly
// this name. Whoever binds the class therefore removes its entry here. Bound as plain
// TimelineChanger it would be reported too, as not in the interface, until kUnderGlobalName has a
// row for it.
constexpr std::string_view kNotBuiltYet[] = {
    "UIExpand.TimelineChanger",
};

// Names that may be bound but need not be. Only the first pass of CheckBindings reads this table,
// to accept a bound class that has no row in kOwnClasses; an entry that is not bound goes
// unreported. Moving a name from here to kOwnClasses makes its binding compulsory.
constexpr std::string_view kReflectionOnly[] = {
    "AnimationClipAudioEvent",
    "AnimationEx",
    "AnimationTrigger",
    "AnimatorBoolParameterTransfer",
    "AnimatorFloatParameterTransfer",
    "AnimatorHashID",
    "AnimatorParameterTransfer",
    "ArPlaneDetectionController",
    "AsyncLoadObjectOperation",
    "AutoRotate",
    "BaseController",
    "ButtonExConfigManager",
    "ColorCurveTrack",
    "ColorCurveTrackClip",
    "CurveContainer",
    "EnvironmentLight",
    "FindWayPathPair",
    "ForceEvaluateTrack",
    "ForceEvaluateTrackClip",
    "HudBindMgr",
    "Launcher",
    "LuaInvokeTrack",
    "LuaInvokeTrackClip",
    "MazeHexImage",
    "Modules.GamePlay.Manager.Audio3DSource",
    "MoveCurveTrack",
    "NavMesh",
    "NodeMoveCurveTrack",
    "NodeMoveCurveTrackClip",
    "ParkourGameBarrierAlpha",
    "ParkourGameEffectTrigger",
    "ParkourGameFogController",
    "ParkourGameFreezeRotate",
    "ParkourGameGimosCube",
    "ParkourGameHide",
    "ParkourGameLockY",
    "ParkourGameMonsterGenerate",
    "PathPointPair",
    "PlaceObjectsOnPlane",
    "RandomAnimation",
    "RandomSequence",
    "ResourceCache.BundleCache",
    "RotationCurveTrack",
    "ShaderSwitch",
    "SignInReceiver",
    "SkillPreviewManager",
    "SkinnedMeshCollider",
    "SoldierController.MoveTarget",
    "StateLengthItem",
    "StepDrivenController",
    "TDMoveToEndPoint",
    "TextureAnimInfo",
    "ToggleTextEx",
    "TowerDelay",
    "TransformTrack",
    "UIChangerBase",
    "UIElementInfo",
    "UIGroupBase",
    "VirtualCamera",
    "VirtualCameraAim",
    "VirtualCameraBody",
    "VornWarBlockInfo",
    "VornWarBuildEd",
    "VornWarControlLine",
    "VornWarGrid",
    "VornWarPen",
    "VornWarThreadBody",
    "VornWarTroopRow",
    "Zip.ZipFileList",
};

// Listed under the "UIExpand" namespace but bound today under the bare class name, which is
// what the scripts on this client call; moving them is a change of the scripts too.
constexpr VexaGenCfg::GlobalName kUnderGlobalName[] = {
    {"ImageEffects.DayAndNightEffect", "DayAndNightEffect"},
    {"UIExpand.ButtonExChanger", "ButtonExChanger"},
    {"UIExpand.ColorChanger", "ColorChanger"},
    {"UIExpand.GrayImage", "GrayImage"},
    {"UIExpand.GrayText", "GrayText"},
    {"UIExpand.MaterialChanger", "MaterialChanger"},
    {"UIExpand.RectSizeChanger", "RectSizeChanger"},
    {"UIExpand.ScaleableScrollRect", "ScaleableScrollRect"},
    {"UIExpand.SpriteChanger", "SpriteChanger"},
    {"UIExpand.TableView", "TableView"},
    {"UIExpand.TableViewCell", "TableViewCell"},
    {"UIExpand.TextureChanger", "TextureChanger"},
    {"UIExpand.UIChangerGroup", "UIChangerGroup"},
    {"UIExpand.UIGraphicGroup", "UIGraphicGroup"},
    {"UIExpand.UIGrayGroup", "UIGrayGroup"},
    {"UIExpand.UIPrefab", "UIPrefab"},
    {"UIExpand.UnfixedTableView", "UnfixedTableView"},
};

// Tested before the other tables, so an entry here wins: a client class bound under one of these
// names is reported even if another table lists it too.
constexpr std::string_view kHidden[] = {"LuaHelper", "GameObectExtends"};

// Platform callback types are named by kind; the signature is the form this client gives
// them (its stand-ins for the engine's and the packages' types).
constexpr VexaGenCfg::CallbackType kCallbackTypes[] = {
    {"no arguments", "void()"},
    {"the engine's parameterless UI action", "void()"},
    {"predicate on an int", "bool(int)"},
    {"(int)", "void(int)"},
    {"(bool)", "void(bool)"},
    {"(int, bool)", "void(int, bool)"},
    {"(int, int)", "void(int, int)"},
    {"(int, int, bool)", "void(int, int, bool)"},
    {"(int, string, bool)", "void(int, std::string, bool)"},
    {"(string, int, char)", "void(std::string, int, char)"},
    {"(string)", "void(std::string)"},
    {"(2D vector)", "void(engine::Vector2)"},
    {"(3D vector)", "void(engine::Vector3)"},
    {"(int, byte array, bool)", "void(int, std::string, bool)"},
    {"(int, byte array, bool, 64-bit int)", "void(int, std::string, bool, int64_t)"},
    {"(string, int)", "void(std::string, int)"},
    {"(int, string)", "void(int, std::string)"},
    {"comparison of two ints", "int(int, int)"},
    {"(int, string, string)", "void(int, std::string, std::string)"},
    {"(float)", "void(float)"},
    {"(bool, string)", "void(bool, std::string)"},
    {"(float, float)", "void(float, float)"},
    {"(float, float, float)", "void(float, float, float)"},
    {"(string, int, DisType, string)", "void(std::string, int, DisType, std::string)"},
    {"function from int to int", "int(int)"},
    {"the tween engine's completion callback", "void()"},
    {"the skeletal-animation runtime's track-entry callback", "void(engine::Object*)"},
    {"the customer-service SDK's unread-message-count callback", "void(int)"},
    {"the enumerator interface", "bool()"},
    {"(int, int, int, int, native pointer)", "void(int, int, int, int, void*)"},
    {"InfinityGridLayoutGroup.UpdateChildrenCallbackDelegate", "void(int, engine::Transform*)"},
    {"InfinityGridLayoutGroup.UpdateOverCallbackDelegate", "void(engine::Transform*)"},
    {"DragButtonEx.dragEvent over the engine's pointer-event data",
     "bool(engine::PointerEventData*)"},
    {"UIExpand.TableView.CellCall", "void(ui::TableView*, ui::TableViewCell*)"},
    {"UIExpand.TableView.SizeCall", "engine::Vector2(int, ui::TableViewCell*)"},
    {"the engine video player's event handler", "void(engine::Object*)"},
    {"its time event handler", "void(engine::Object*, double)"},
    {"(scene object)", "void(engine::GameObject*)"},
    {"(int, scene object)", "void(int, engine::GameObject*)"},
    {"(GameCenterSignature)", "void(GameCenterSignature)"},
    {"(AppleIdSignature)", "void(AppleIdSignature)"},
    {"(GoogleSignature)", "void(GoogleSignature)"},
    {"(AppTrackingAuth)", "void(AppTrackingAuth)"},
    {"(PhysicEventConnector, collider)", "void(PhysicEventConnector*, engine::Collider*)"},
    {"(collider)", "void(engine::Collider*)"},
    {"(collision)", "void(engine::Collision)"},
    {"(colour)", "void(engine::Color)"},
    {"(BarrageShotExp)", "void(engine::Component*)"},
    {"(character-controller hit)", "void(engine::Collider*)"},
    {"the tween engine's float getter", "float()"},
    {"its 3D-vector getter", "engine::Vector3()"},
    {"the recycling list view's item getter (list view, index) returning an item",
     "engine::GameObject*(engine::Object*, int)"},
    {"the video-playback package's event callback (player, event type, error code)",
     "void(engine::Object*, int, int)"},
    {"the engine's on-screen-keyboard status callback", "void(int)"},
    {"the engine input field's character-validation callback", "char(std::string, int, char)"},
    {"a callback taking the Google Sign-In SDK's task of a signed-in user",
     "void(std::shared_ptr<SignInTask>)"},
    {"default: no arguments", "void()"},
    {"default: (double)", "void(double)"},
    {"default: (int, int, int, native pointer)", "void(int, int, int, void*)"},
    {"default: a function of two doubles returning a double", "double(double, double)"},
    {"default: the engine's parameterless UI action", "void()"},
    {"default: the enumerator interface", "bool()"},
};

}  // namespace

// The span looks at a constant with static storage, so it stays valid for the whole run. Rows are
// grouped by their number and not sorted by name, so finding a name takes a linear search.
// CheckBindings reads the name of a row and not its number.
std::span<const VexaGenCfg::OwnClass> VexaGenCfg::OwnClasses() {
    return kOwnClasses;
}

// Rows are told apart by their description, not by their signature: void() and void(int), for
// example, stand in several rows. CheckBindings does not look at this table.
std::span<const VexaGenCfg::CallbackType> VexaGenCfg::CallbackTypes() {
    return kCallbackTypes;
}

// An entry here is expected to have its row in kOwnClasses as well; the second pass walks only
// that table, so without the row there would be nothing to excuse.
std::span<const std::string_view> VexaGenCfg::NotBuiltYet() {
    return kNotBuiltYet;
}

// These names are kept apart from OwnClasses, so a caller that wants each name the check accepts
// has to join both lists and add the bound names of UnderGlobalName.
std::span<const std::string_view> VexaGenCfg::ReflectionOnly() {
    return kReflectionOnly;
}

// Each row pairs the listed name with the name in the VM. GlobalNameOf searches it by the first
// and BoundGlobally by the second, so a new row serves both passes of the check.
std::span<const VexaGenCfg::GlobalName> VexaGenCfg::UnderGlobalName() {
    return kUnderGlobalName;
}

// Names are matched whole, with their case, against the name a class was bound under. A dotted
// form of the same class would need an entry of its own.
std::span<const std::string_view> VexaGenCfg::Hidden() {
    return kHidden;
}

// Built anew on each call and owned by the caller. The views inside point at string literals, so
// they stay valid after the vector is gone.
std::vector<std::string_view> VexaGenCfg::GCOptimize() {
    return {"Rect", "RectInt", "NavMeshHit", "NavMeshQueryFilter"};
}

// Pairs a type name with the names of its fields. Only two of the four types in GCOptimize appear
// here; RectInt and NavMeshQueryFilter have no field list.
std::vector<VexaGenCfg::ValueType> VexaGenCfg::AdditionalProperties() {
    return {{"Rect", {"x", "y", "width", "height"}},
            {"NavMeshHit", {"position", "normal", "distance", "mask", "hit"}}};
}

namespace {

// A class of the client itself, not of the engine stand-in or the binder: its type lies in
// the client's namespace.
bool IsOwn(const std::type_index& type) {
    // Relies on the mangled names that GCC and Clang return from type_info: N opens a nested name
    // and 5 is the length of "corva". So corva::Launcher gives N5corva8LauncherE and matches,
    // while engine::GameObject gives N6engine10GameObjectE and does not. Renaming the namespace
    // means changing this prefix, length included; otherwise the first pass would skip the
    // client's classes without a word.
    return std::string_view(type.name()).starts_with("N5corva");
}

// A global table under the dotted name (classes, and enumerations, which are plain tables).
bool Reachable(lua_State* L, std::string_view dotted) {
    // The stack height is kept so that one lua_settop can undo whatever the walk has pushed,
    // however it ends.
    const int top = lua_gettop(L);
    // The walk starts at the table of globals, reached through the pseudo-index of the Lua 5.1
    // interface. From here on exactly one value of the walk lies on the stack between two rounds.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    bool ok = true;
    // The comparison includes equality so that an empty part after a trailing dot is still looked
    // up: "Zip." asks for the key "" inside Zip instead of passing as Zip.
    while (ok && start <= dotted.size()) {
        // When no dot is left, find returns npos and min turns it into the length.
        // "UIExpand.TableView" has 18 characters: the first round ends at 8 and takes "UIExpand",
        // the second starts at 9, ends at 18 and takes "TableView", and start becomes 19, which
        // ends the loop.
        const size_t dot = std::min(dotted.find('.', start), dotted.size());
        // Copied into a string because lua_getfield needs a terminated key, and a view into the
        // middle of the name has no terminator.
        const std::string part(dotted.substr(start, dot - start));
        // Tested before the access, since indexing nil or a number raises a Lua error, and nothing
        // here catches one. A missing outer table such as UIExpand thus simply gives false.
        if (!lua_istable(L, -1)) {
            ok = false;
            break;
        }
        lua_getfield(L, -1, part.c_str());
        // Drops the parent table from under the value just read, so that index -1 is the parent
        // for the next part.
        lua_remove(L, -2);
        start = dot + 1;
    }
    // The loop tests only the values it indexes, so the last one is tested here. A function, a
    // number or nil under the full name does not count as reachable.
    ok = ok && lua_istable(L, -1);
    lua_settop(L, top);
    return ok;
}

// Exact comparison over the whole list; an empty list gives false. The tables are short and the
// check runs once for each filled VM, so they need no sorting.
bool In(std::span<const std::string_view> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// Leads from the listed name to the bound one. "UIExpand.TableView" gives "TableView";
// "UIExpand.Gradient" has no row and gives an empty view, which callers must test before using it
// as a name. The result points into the constant table, so it can be kept.
std::string_view VexaGenCfg::GlobalNameOf(std::string_view listedName) {
    for (const GlobalName& g : kUnderGlobalName)
        if (g.listed == listedName) return g.bound;
    return {};
}

namespace {
// The opposite question to GlobalNameOf, for a name found in the VM: "TableView" gives true,
// "UIExpand.TableView" gives false because that form is matched through kOwnClasses instead.
bool BoundGlobally(std::string_view bound) {
    return std::any_of(std::begin(kUnderGlobalName), std::end(kUnderGlobalName),
                       [bound](const VexaGenCfg::GlobalName& g) { return g.bound == bound; });
}
}  // namespace

// Returns the number of mismatches, 0 when VM and tables agree, and logs each one. It has to run
// after the last binding. One mistake can count twice: if UIExpand.Gradient were bound as plain
// Gradient, the first pass would report Gradient as not in the interface and the second
// UIExpand.Gradient as listed but not bound.
int VexaGenCfg::CheckBindings(lua::State& state) {
    const lua::detail::Vm& vm = state.vm();
    auto listed = [](std::string_view name) {
        return std::any_of(std::begin(kOwnClasses), std::end(kOwnClasses),
                           [name](const OwnClass& c) { return c.name == name; });
    };
    int problems = 0;
    for (const auto& cls : vm.classes) {
        // Engine and binder types have no place in these tables, so without this filter they would
        // be reported as not in the interface.
        if (!IsOwn(cls->type)) continue;
        const std::string& name = cls->name;
        // The tests form one chain, so a class adds at most one problem, and the order decides
        // which message it gets: hidden first, then not built, then unknown.
        if (In(kHidden, name)) {
            engine::Log::Error("Bindings: " + name + " must not be visible to the scripts");
            ++problems;
        } else if (In(kNotBuiltYet, name)) {
            engine::Log::Error("Bindings: " + name + " is bound but still marked as not built");
            ++problems;
        } else if (!listed(name) && !In(kReflectionOnly, name) && !BoundGlobally(name)) {
            // Reached when the name has no row in kOwnClasses, no entry in kReflectionOnly and is
            // not the short form of a row in kUnderGlobalName. The remedy is an entry in the table
            // that fits, or binding the class under its listed name.
            engine::Log::Error("Bindings: " + name + " is not in the scripting interface");
            ++problems;
        }
    }
    // The second pass starts from the table, because a class that was never bound leaves nothing
    // in vm.classes for the first pass to find.
    for (const OwnClass& c : kOwnClasses) {
        if (vm.byName.count(std::string(c.name)) || In(kNotBuiltYet, c.name)) continue;
        // Tries the short form next: the row UIExpand.TableView is met by a class bound as
        // TableView. The test for an empty name keeps rows without a short form from being looked
        // up as "".
        if (const std::string_view bare = GlobalNameOf(c.name);
            !bare.empty() && vm.byName.count(std::string(bare)))
            continue;
        // Only the listed name is tried here, not the short form, so an enumeration has to stand
        // in the globals under the exact name of its row.
        if (Reachable(state.L(), c.name)) continue;  // an enumeration's table
        engine::Log::Error("Bindings: " + std::string(c.name) + " is listed but not bound");
        ++problems;
    }
    return problems;
}

}  // namespace corva::startup
