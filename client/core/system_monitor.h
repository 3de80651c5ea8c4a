#pragma once
// The system monitor on its own persistent object "SystemMonitor": an "On"/"Off" button that
// shows the device and screen facts and the client's frame rates. The console enables it
// only while its panel is open. Not visible to the scripts.

#include <string>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva::Core::Corva {

class SystemMonitor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SystemMonitor";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    // The first call creates the persistent object with the component.
    static SystemMonitor* Instance();
    // The facts shown while the facts view is open.
    static std::string FactsText();
    static std::string FpsText();

    void OnEnable() override;
    void OnDisable() override;
    void OnGUI();

    bool isShowSys = false;
    engine::Vector2 _ScrollPosition{};

    static inline engine::Ref<SystemMonitor> mInstance;
};

}  // namespace corva::Core::Corva
