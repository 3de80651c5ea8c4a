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
    static constexpr std::string_view kTypeName = "SDKListener";
    std::string_view TypeName() const override { return kTypeName; }

    SDKListener();
    void SDKCallBack(const std::string& json);

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("SDKCallBack", &SDKListener::SDKCallBack);
    }
    static void Bind(lua::Module& m);
};

}  // namespace corva
