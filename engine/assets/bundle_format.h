#pragma once
// Reading and writing the bundle container (see README.md): magic, version, header length,
// the JSON header, the blob area and a CRC-32 of everything before it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::bundle_format {

inline constexpr char kMagic[4] = {'C', 'V', 'A', 'B'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kPrefixSize = 12;  // magic, version, header length
inline constexpr size_t kTrailerSize = 4;  // CRC-32
// Refused beyond this, so a damaged length cannot make the reader allocate without bound.
inline constexpr uint32_t kMaxHeaderSize = 64u * 1024 * 1024;
inline constexpr int kMaxTemplateDepth = 64;
// JSON nesting of the header; a template of the deepest kind stays well inside it.
inline constexpr int kMaxJsonDepth = 256;

struct AssetEntry {
    std::string path;
    std::string name;
    std::string type;
    nlohmann::json fields;  // always an object
    uint64_t blobOffset = 0;
    uint64_t blobSize = 0;
    bool hasBlob = false;
};

struct SceneEntry {
    std::string name;
    std::string path;
    nlohmann::json roots;  // array of template nodes
};

struct Contents {
    std::string name;
    std::vector<AssetEntry> assets;
    std::vector<SceneEntry> scenes;
    size_t blobStart = 0;  // offset of the blob area in the container
    size_t blobSize = 0;
};

// Checks the container and the index; never throws. Fields are not checked here (the asset
// loaders check them when an asset is loaded).
std::optional<Contents> Parse(std::span<const uint8_t> data, std::string* error);

// Assembles a container from a header object (with "name", "assets" and "scenes") and the
// blob area.
std::vector<uint8_t> Assemble(const nlohmann::json& header, std::span<const uint8_t> blobs);

uint32_t Crc32(std::span<const uint8_t> data);

}  // namespace engine::bundle_format
