/*
 * Gathers the platform layer's two registrations in one place. BindPlatform makes classes visible
 * to the Lua module it is given, while RegisterPlatformTypes enters component classes in the
 * engine's type table. The two lists are separate, and a class may need one or both.
 */
#include "client/platform/platform_bindings.h"

#include "client/platform/app_tracking_auth.h"
#include "client/platform/ar_placement.h"
#include "client/platform/chat_sdk.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/facebook_helper.h"
#include "client/platform/ios_sign_in.h"
#include "client/platform/private_tools.h"
#include "client/platform/private_tools_com.h"
#include "client/platform/sdk_interface.h"
#include "client/platform/sdk_listener.h"
#include "client/platform/sign_in_helpers.h"
#include "client/platform/video_player_controller.h"
#include "engine/assets/component_types.h"
#include "engine/device/media_player.h"
#include "lua/binder.h"

namespace corva {

// Each class describes its own script interface in its Bind; this only calls them on the same
// module. Some calls bind more than their own class: FacebookHelper also adds SocialLoginResult.
void BindPlatform(lua::Module& m) {
    SDKInterface::Bind(m);
    SDKListener::Bind(m);
    GameUtil::Device::Bind(m);
    PrivateTools::Bind(m);
    SignInReceiver::Bind(m);
    GoogleSignInHelper::Bind(m);
    WechatHelper::Bind(m);
    GoogleSignature::Bind(m);
    AppleIdSignature::Bind(m);
    GameCenterSignature::Bind(m);
    GoogleSignHelper::Bind(m);
    AppleSignHelper::Bind(m);
    GameCenterHelper::Bind(m);
    FacebookHelper::Bind(m);
    DataReportUtils::Bind(m);
    AppTrackingAuth::Bind(m);
    AppTrackingAuthHelper::Bind(m);
    ChatSDKModule::Bind(m);
    ArCameraHelper::Bind(m);
}

// SDKListener, GoogleSignInHelper and WechatHelper are also bound above, so renaming or removing
// one touches both lists. Others, such as PrivateToolsCom and VideoPlayerController, are only
// registered here.
void RegisterPlatformTypes() {
    engine::ComponentTypes::Register<SDKListener>();
    engine::ComponentTypes::Register<PrivateToolsCom>();
    engine::ComponentTypes::Register<IOSAlbumCameraCom>();
    engine::ComponentTypes::Register<GoogleSignInHelper>();
    engine::ComponentTypes::Register<WechatHelper>();
    // Components from the engine's device layer are registered here too, next to the client's own
    // that belong to the same area.
    engine::ComponentTypes::Register<engine::device::ArRaycastManager>();
    engine::ComponentTypes::Register<engine::device::ArPlaneManager>();
    engine::ComponentTypes::Register<PlaceObjectsOnPlane>();
    engine::ComponentTypes::Register<ArPlaneDetectionController>();
    engine::ComponentTypes::Register<engine::device::MediaPlayer>();
    engine::ComponentTypes::Register<engine::device::DisplayUGUI>();
    engine::ComponentTypes::Register<engine::device::DisplayIMGUI>();
    engine::ComponentTypes::Register<engine::device::ApplyToMesh>();
    engine::ComponentTypes::Register<engine::device::ApplyToMaterial>();
    engine::ComponentTypes::Register<VideoPlayerController>();
}

}  // namespace corva
