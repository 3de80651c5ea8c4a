#pragma once
// The identifiers and hosts of the outside services. They belong to the build, not to the
// code: the start-up or a settings file sets them; nothing here logs them.

#include <optional>
#include <string>
#include <string_view>

namespace corva {

struct PlatformSettings {
    // "https://host" of the IP-location service (answers JSON at "/en?json") and of the
    // public-IP service (answers the address as text at "/").
    static inline std::string ipLocationHost;
    static inline std::string publicIpHost;
    static inline std::string crashReportAppId;
    static inline std::string eventAnalyticsProjectId;
    static inline std::string eventAnalyticsNtpServer;
    static inline std::string attributionDevKey;
    static inline std::string attributionIosStoreIdMain;
    static inline std::string attributionIosStoreIdAsia;
    // The application identifiers of the main edition (European consent handling) and of
    // the Asia edition.
    static inline std::string mainAppIdentifier;
    static inline std::string asiaAppIdentifier;
    // The application identifier of the regional edition that shows no 3D stage in its
    // windows (empty: every build shows it).
    static inline std::string regionalVariantAppIdentifier;
    static inline std::string customerServiceAppId;
    static inline std::string customerServiceDomain;
    static inline std::string customerServiceAppKey;
    // What the desktop's missing native side answers for the expansion-file folder; unset,
    // it answers the shipped content folder.
    static inline std::optional<std::string> desktopObbFolder;

    // Reads a JSON object whose members name the fields above ("ipLocationHost", ...).
    // Unknown members are reported; a bad file changes nothing. Returns success.
    static bool LoadFile(const std::string& path);
    static void Reset();
};

// "<hidden, 42 chars>": how tokens, keys and device identifiers appear in log lines.
std::string RedactSecret(std::string_view secret);

}  // namespace corva
