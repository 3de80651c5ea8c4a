#pragma once
// Install attribution: set-up, consent data, start, events and additional data, the
// uninstall token and the device's attribution id.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/device/service.h"

namespace engine::device {

struct AttributionConsent {
    bool subjectToGdpr = false;
    bool dataUsage = false;
    bool adPersonalization = false;
    static AttributionConsent ForGdprUser(bool dataUsage, bool adPersonalization) {
        return {true, dataUsage, adPersonalization};
    }
    static AttributionConsent ForNonGdprUser() { return {false, false, false}; }
    friend bool operator==(const AttributionConsent&, const AttributionConsent&) = default;
};

class AttributionService : public Service<AttributionService> {
  public:
    using Values = std::map<std::string, std::string>;
    virtual ~AttributionService() = default;
    virtual void SetIsDebug(bool debug) = 0;
    virtual void Init(std::string_view devKey, std::string_view appId) = 0;
    virtual void SetConsentData(const AttributionConsent& consent) = 0;
    virtual void Start() = 0;
    virtual void SendEvent(std::string_view name, const Values& values) = 0;
    virtual void SetAdditionalData(const Values& data) = 0;
    virtual void SetAndroidId(std::string_view androidId) = 0;
    virtual void UpdateServerUninstallToken(std::string_view token) = 0;
    // May throw when the SDK is not ready.
    virtual std::string GetId() = 0;

    static std::shared_ptr<AttributionService> MakeDesktop();
};

}  // namespace engine::device
