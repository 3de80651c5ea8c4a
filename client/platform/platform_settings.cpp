/*
 * Fills the static strings of PlatformSettings from a JSON file and clears them again. One table
 * pairs a JSON member name with the address of its string, and loading and clearing both walk it,
 * so a string setting without a row is neither read nor reset. The optional desktopObbFolder has
 * no row and is handled by name.
 */
#include "client/platform/platform_settings.h"

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/log.h"

namespace corva {

namespace {

struct Field {
    const char* name;
    std::string* value;
};

const Field kFields[] = {
    {"ipLocationHost", &PlatformSettings::ipLocationHost},
    {"publicIpHost", &PlatformSettings::publicIpHost},
    {"crashReportAppId", &PlatformSettings::crashReportAppId},
    {"eventAnalyticsProjectId", &PlatformSettings::eventAnalyticsProjectId},
    {"eventAnalyticsNtpServer", &PlatformSettings::eventAnalyticsNtpServer},
    {"attributionDevKey", &PlatformSettings::attributionDevKey},
    {"attributionIosStoreIdMain", &PlatformSettings::attributionIosStoreIdMain},
    {"attributionIosStoreIdAsia", &PlatformSettings::attributionIosStoreIdAsia},
    {"mainAppIdentifier", &PlatformSettings::mainAppIdentifier},
    {"asiaAppIdentifier", &PlatformSettings::asiaAppIdentifier},
    {"regionalVariantAppIdentifier", &PlatformSettings::regionalVariantAppIdentifier},
    {"customerServiceAppId", &PlatformSettings::customerServiceAppId},
    {"customerServiceDomain", &PlatformSettings::customerServiceDomain},
    {"customerServiceAppKey", &PlatformSettings::customerServiceAppKey},
};

}  // namespace

bool PlatformSettings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::Error("platform settings: cannot read " + path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::Log::Error("platform settings: " + path + " is not a JSON object");
        return false;
    }
    // Values wait here until the whole file has been checked, so a non-string member halfway
    // through returns false with the settings untouched.
    std::vector<std::pair<std::string*, std::string>> found;
    // Starts from the current value, so a file without this member leaves the folder alone. An
    // empty string in the file still counts as set.
    std::optional<std::string> obb = desktopObbFolder;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        std::string name = it->name.GetString();
        if (!it->value.IsString()) {
            engine::Log::Error("platform settings: " + name + " is not a string");
            return false;
        }
        std::string value = it->value.GetString();
        if (name == "desktopObbFolder") {
            obb = value;
            continue;
        }
        bool known = false;
        for (const Field& f : kFields) {
            if (name == f.name) {
                found.emplace_back(f.value, value);
                known = true;
            }
        }
        if (!known) engine::Log::Warning("platform settings: unknown setting " + name);
    }
    // Settings absent from the file keep their value. A name that occurs twice is stored twice in
    // file order, so the later one wins.
    for (auto& [field, value] : found) *field = std::move(value);
    desktopObbFolder = obb;
    return true;
}

void PlatformSettings::Reset() {
    for (const Field& f : kFields) f.value->clear();
    desktopObbFolder.reset();
}

// Shows the length alone, so an empty secret reads "<hidden, 0 chars>" and can be told from one
// that is set.
std::string RedactSecret(std::string_view secret) {
    return "<hidden, " + std::to_string(secret.size()) + " chars>";
}

}  // namespace corva
