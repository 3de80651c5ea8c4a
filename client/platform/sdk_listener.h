#pragma once
// Receives the native SDK's own messages ("SDKCallBack", one text) on the object the native
// side addresses, and publishes each as "SDK_CallBack" on the hub. The scripts or a scene
// template place it.

#include <string>

#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

class SDKListener final : public engine::Component {
  public:
    SDKListener();
    void SDKCallBack(const std::string& json);
    static void Bind(lua::Module& m);
};

}  // namespace corva
