/*
 * Registers its message handler at construction and passes the text on unparsed to the main
 * object's Notify, so interpreting the JSON is left to the subscribers.
 */
#include "client/platform/sdk_listener.h"

#include "client/core/corva_main.h"
#include "client/platform/platform_events.h"
#include "lua/describe.h"

namespace corva {

SDKListener::SDKListener() {
    RegisterMessage("SDKCallBack", [this](const std::string& json) { SDKCallBack(json); });
}

void SDKListener::SDKCallBack(const std::string& json) {
    CorvaMain::Instance()->Notify(HubEvents::SDK_CallBack, json);
}

void SDKListener::Bind(lua::Module& m) {
    lua::BindType<SDKListener>(m);
}

}  // namespace corva
