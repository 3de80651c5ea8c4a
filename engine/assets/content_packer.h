#pragma once
// Builds a bundle root from a source folder: every bundle file, the manifest bundle
// "AssetBundle" and "ResourceMap.json". The source folder holds "content.json" (the
// description, see README.md) and the raw files it names.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

struct PackResult {
    bool ok = false;
    std::string error;                 // first error when !ok
    std::vector<std::string> bundles;  // bundle names written, sorted
    std::vector<std::string> warnings;
};

struct PackOptions {
    // The component types templates and scenes may name (ComponentTypes::Names() of the
    // client); empty: any name.
    std::vector<std::string> componentTypes;
};

// Reads `sourceDir`/content.json; raw files are relative to `sourceDir`.
PackResult PackContent(const std::string& sourceDir, const std::string& outDir,
                       const PackOptions& options = {});
// The same from a description in memory (tests).
PackResult PackContent(const nlohmann::json& description, const std::string& sourceDir,
                       const std::string& outDir, const PackOptions& options = {});

}  // namespace engine
