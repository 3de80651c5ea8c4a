/*
 * Fills a new VM with the client's classes in one fixed pass and then compares the result with the
 * tables of VexaGenCfg. The steps all write through the same module, and the closing check reads
 * back what has gathered in its state. A class the scripts newly need takes two changes: a Bind
 * call ahead of that check and an entry in the matching table, or the check logs an error.
 */
#include "client/startup/script_bindings.h"

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/content/async_load_object_operation.h"
#include "client/content/async_loader.h"
#include "client/content/object_pool_manager.h"
#include "client/content/packages/update_manager.h"
#include "client/content/packages/zip.h"
#include "client/content/packages/zip_file_list.h"
#include "client/content/path_utils.h"
#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/content/resource_node.h"
#include "client/content/scene_loader.h"
#include "client/content/scene_views.h"
#include "client/content/sprite_cache.h"
#include "client/content/text_maps.h"
#include "client/core/bh_log.h"
#include "client/core/corva_extends.h"
#include "client/core/game_object_pool.h"
#include "client/core/key_value_store.h"
#include "client/core/lua_const.h"
#include "client/map/map_types.h"
#include "client/minigames/minigames_types.h"
#include "client/minigames/runner_shooter_types.h"
#include "client/net/http_request.h"
#include "client/net/network_manager.h"
#include "client/net/proto_message.h"
#include "client/platform/platform_bindings.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/log_util.h"
#include "client/startup/game_main.h"
#include "client/startup/game_manager.h"
#include "client/startup/launcher.h"
#include "client/startup/vexa_gen_cfg.h"
#include "client/ui/ui_types.h"
#include "client/units/units_types.h"
#include "lua/binder.h"

namespace corva::startup {

void BindClientClasses(lua::Module& m) {
    // The engine's types first: client components name Component as their base.
    BindEngine(m);
    // The check compares names only for classes whose C++ type lies in the client's namespace;
    // engine types bound above are passed over.
    CorvaEngineObjectEx::Bind(m);
    CorvaExtends::Bind(m);
    // Core and script bridge.
    BrightHarborFramework::BHLog::Bind(m);
    JSLib::KeyValueStore::Bind(m);
    LuaConst::Bind(m);
    GameHelper::Bind(m);
    LogUtil::Bind(m);
    ClientLuaProfiler::Bind(m);
    // User interface.
    ui::BindUi(m);
    // Start-up.
    GameMain::Bind(m);
    GameManager::Bind(m);
    // Launcher stands in kReflectionOnly, not in kOwnClasses, so the check accepts it when bound
    // but would not miss it if this call went.
    Launcher::Bind(m);
    // Content.
    PathUtils::Bind(m);
    ResourceCache::Bind(m);
    ResourceNode::Bind(m);
    AsyncLoadObjectOperation::Bind(m);
    ResourceHelper::Bind(m);
    SpriteCache::Bind(m);
    TextMaps::Bind(m);
    PoolGameObject::Bind(m);
    GameObjectPool::Bind(m);
    ObjectPoolManager::Bind(m);
    SceneLoader::Bind(m);
    SceneViewBase::Bind(m);
    PrefabLightmapData::Bind(m);
    ZipFileList::Bind(m);
    Zip::Bind(m);
    UpdateManager::Bind(m);
    // Network and platform.
    Network::ProtoMessage::Bind(m);
    NetworkManager::Bind(m);
    HttpRequest::Bind(m);
    BindPlatform(m);
    // Units, combat, audio.
    BindUnitsTypes(m);
    BindAudio(m);
    BindCombat(m);
    // World map.
    BindMap(m);
    // Mini-games.
    BindMinigames(m);
    // Class bindings have to end here. One added after the check would not be compared, and if it
    // has a row in kOwnClasses it would be logged as listed but not bound.
    BindRunnerShooter(m);
    // What was bound is held to the scripting interface's list.
    VexaGenCfg::CheckBindings(m.state());
}

}  // namespace corva::startup
