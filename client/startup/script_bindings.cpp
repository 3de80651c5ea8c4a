#include "client/startup/script_bindings.h"

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/content/async_load_object_operation.h"
#include "client/content/packages/update_manager.h"
#include "client/content/packages/zip.h"
#include "client/content/packages/zip_file_list.h"
#include "client/content/path_utils.h"
#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/content/resource_node.h"
#include "client/core/bh_log.h"
#include "client/core/key_value_store.h"
#include "client/net/http_request.h"
#include "client/net/network_manager.h"
#include "client/net/proto_message.h"
#include "client/platform/app_tracking_auth.h"
#include "client/platform/chat_sdk.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/facebook_helper.h"
#include "client/platform/ios_sign_in.h"
#include "client/platform/private_tools.h"
#include "client/platform/sdk_interface.h"
#include "client/platform/sdk_listener.h"
#include "client/platform/sign_in_helpers.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/log_util.h"
#include "client/scripting/lua_const.h"
#include "client/startup/game_main.h"
#include "client/startup/game_manager.h"
#include "client/startup/launcher.h"
#include "client/units/controller_manager.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva::startup {

namespace {
// The few engine-object members the scripts read so far; the engine's own bindings take
// over when they exist (a class opened again only gains members).
void BindEngineObjects(lua::Module& m) {
    lua::Class<engine::GameObject>(m, "GameObject")
        .Property("name", [](const engine::GameObject& go) { return go.name(); })
        .Property("activeSelf", [](const engine::GameObject& go) { return go.activeSelf(); })
        .Property("childCount",
                  [](const engine::GameObject& go) { return go.transform()->childCount(); })
        .Method("SetActive", &engine::GameObject::SetActive)
        .Static("Find", [](const std::string& path) { return engine::GameObject::Find(path); });
}
}  // namespace

void BindClientClasses(lua::Module& m) {
    BindEngineObjects(m);
    // Core and script bridge.
    BrightHarborFramework::BHLog::Bind(m);
    JSLib::KeyValueStore::Bind(m);
    LuaConst::Bind(m);
    GameHelper::Bind(m);
    LogUtil::Bind(m);
    ClientLuaProfiler::Bind(m);
    // Start-up.
    GameMain::Bind(m);
    GameManager::Bind(m);
    Launcher::Bind(m);
    // Content.
    PathUtils::Bind(m);
    ResourceCache::Bind(m);
    ResourceNode::Bind(m);
    AsyncLoadObjectOperation::Bind(m);
    ResourceHelper::Bind(m);
    ZipFileList::Bind(m);
    Zip::Bind(m);
    UpdateManager::Bind(m);
    // Network and platform.
    Network::ProtoMessage::Bind(m);
    NetworkManager::Bind(m);
    HttpRequest::Bind(m);
    SDKInterface::Bind(m);
    SDKListener::Bind(m);
    PrivateTools::Bind(m);
    DataReportUtils::Bind(m);
    GameUtil::Device::Bind(m);
    ChatSDKModule::Bind(m);
    GoogleSignInHelper::Bind(m);
    WechatHelper::Bind(m);
    FacebookHelper::Bind(m);
    AppTrackingAuth::Bind(m);
    AppTrackingAuthHelper::Bind(m);
    GoogleSignature::Bind(m);
    AppleIdSignature::Bind(m);
    GameCenterSignature::Bind(m);
    GoogleSignHelper::Bind(m);
    AppleSignHelper::Bind(m);
    GameCenterHelper::Bind(m);
    // Units, combat, audio.
    BaseController::Bind(m);
    ControllerManager::Bind(m);
    SkillManager::Bind(m);
    AudioManager::Bind(m);
}

}  // namespace corva::startup
