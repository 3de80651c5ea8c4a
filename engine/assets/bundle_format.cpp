/*
 * Turns container bytes into an index and builds containers from a header and blobs. Parse works
 * from the outside in: length, magic, version, header size, checksum, then the JSON header, so no
 * step reads bytes that an earlier one has not shown to exist. Entries hold offsets into the blob
 * area and no blob bytes, so the input must be kept for as long as blobs are wanted. The first
 * fault ends the parse with a reason and no partial result. Assemble writes the same layout with
 * the same byte order.
 */
#include "engine/assets/bundle_format.h"

#include <zlib.h>

#include <cstring>

namespace engine::bundle_format {

namespace {

// Least significant byte first, whatever the host's own order. Each byte is widened before the
// shift, since a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of ReadU32: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The result is false in every case, so a bool helper can report and return in one statement. A
// null `error` drops the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A null value counts as absent. An absent optional key succeeds and leaves `out` as it was; an
// empty string also succeeds, so callers that need text test for it themselves.
bool ReadString(const nlohmann::json& obj, const char* key, std::string& out, bool required,
                const std::string& where, std::string* error) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required) return Fail(error, where + ": missing \"" + key + "\"");
        return true;
    }
    if (!it->is_string()) return Fail(error, where + ": \"" + key + "\" is not a string");
    out = it->get<std::string>();
    return true;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths; feed large inputs in pieces.
    size_t done = 0;
    while (done < data.size()) {
        size_t n = std::min<size_t>(data.size() - done, 1u << 30);
        crc = crc32(crc, data.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

std::optional<Contents> Parse(std::span<const uint8_t> data, std::string* error) {
    // At least 16 bytes must be present, which keeps the fixed reads at offsets 0, 4 and 8 and the
    // trailer read in bounds.
    if (data.size() < kPrefixSize + kTrailerSize) {
        Fail(error, "truncated (" + std::to_string(data.size()) + " bytes)");
        return std::nullopt;
    }
    if (std::memcmp(data.data(), kMagic, 4) != 0) {
        Fail(error, "not a bundle file (bad magic)");
        return std::nullopt;
    }
    uint32_t version = ReadU32(data.data() + 4);
    if (version != kVersion) {
        Fail(error, "unsupported format version " + std::to_string(version));
        return std::nullopt;
    }
    uint32_t headerSize = ReadU32(data.data() + 8);
    // The cap is tested first, so the sum on the right is formed only from a bounded length. A
    // header that exactly fills the space before the trailer is accepted and leaves an empty blob
    // area.
    if (headerSize > kMaxHeaderSize || kPrefixSize + headerSize + kTrailerSize > data.size()) {
        Fail(error, "truncated (header of " + std::to_string(headerSize) + " bytes does not fit)");
        return std::nullopt;
    }
    size_t body = data.size() - kTrailerSize;
    uint32_t stored = ReadU32(data.data() + body);
    // Checked before the JSON is read, so damage is reported as such and not as a confusing header
    // error.
    if (Crc32(data.first(body)) != stored) {
        Fail(error, "checksum mismatch (damaged or truncated)");
        return std::nullopt;
    }

    // Copying and printing JSON recurse per level, so deep nesting is refused while parsing.
    bool tooDeep = false;
    // Once the flag is set, every later callback also returns false and its value is discarded.
    // The flag therefore has to be tested before the result, or deep nesting would be reported as
    // a header that is no JSON object.
    nlohmann::json::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                         nlohmann::json&) {
        if (depth > kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json header =
        nlohmann::json::parse(data.begin() + kPrefixSize, data.begin() + kPrefixSize + headerSize,
                              limit, /*allow_exceptions=*/false);
    if (tooDeep) {
        Fail(error, "bad header (nested deeper than " + std::to_string(kMaxJsonDepth) + ")");
        return std::nullopt;
    }
    if (header.is_discarded() || !header.is_object()) {
        Fail(error, "bad header (not a JSON object)");
        return std::nullopt;
    }

    Contents c;
    c.blobStart = kPrefixSize + headerSize;
    // For a 516-byte container with a 100-byte header, the blob area starts at 112, the body ends
    // at 512 and the area holds 400 bytes.
    c.blobSize = body - c.blobStart;
    if (!ReadString(header, "name", c.name, true, "header", error)) return std::nullopt;
    if (c.name.empty()) {
        Fail(error, "header: empty bundle name");
        return std::nullopt;
    }

    if (auto it = header.find("assets"); it != header.end() && !it->is_null()) {
        if (!it->is_array()) {
            Fail(error, "header: \"assets\" is not an array");
            return std::nullopt;
        }
        c.assets.reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& a = (*it)[i];
            std::string where = "assets[" + std::to_string(i) + "]";
            if (!a.is_object()) {
                Fail(error, where + ": not an object");
                return std::nullopt;
            }
            AssetEntry e;
            if (!ReadString(a, "path", e.path, true, where, error) ||
                !ReadString(a, "name", e.name, true, where, error) ||
                !ReadString(a, "type", e.type, true, where, error))
                return std::nullopt;
            if (e.path.empty() || e.type.empty()) {
                Fail(error, where + ": empty path or type");
                return std::nullopt;
            }
            // Absent and null both become an empty object, which keeps the promise that `fields`
            // is an object in every entry.
            if (auto f = a.find("fields"); f != a.end() && !f->is_null()) {
                if (!f->is_object()) {
                    Fail(error, where + ": \"fields\" is not an object");
                    return std::nullopt;
                }
                e.fields = *f;
            } else {
                e.fields = nlohmann::json::object();
            }
            if (auto b = a.find("blob"); b != a.end() && !b->is_null()) {
                // The unsigned test refuses negative and fractional numbers, so both reads below
                // are exact.
                if (!b->is_array() || b->size() != 2 || !(*b)[0].is_number_unsigned() ||
                    !(*b)[1].is_number_unsigned()) {
                    Fail(error, where + ": \"blob\" is not [offset, length]");
                    return std::nullopt;
                }
                e.blobOffset = (*b)[0].get<uint64_t>();
                e.blobSize = (*b)[1].get<uint64_t>();
                // Compared by subtraction because offset plus length could wrap round in 64 bits.
                // With an area of 400 bytes, [300, 100] passes and [300, 101] fails; the first
                // test keeps the subtraction from going below zero.
                if (e.blobOffset > c.blobSize || e.blobSize > c.blobSize - e.blobOffset) {
                    Fail(error, where + ": blob outside the blob area");
                    return std::nullopt;
                }
                e.hasBlob = true;
            }
            c.assets.push_back(std::move(e));
        }
    }

    if (auto it = header.find("scenes"); it != header.end() && !it->is_null()) {
        if (!it->is_array()) {
            Fail(error, "header: \"scenes\" is not an array");
            return std::nullopt;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& s = (*it)[i];
            std::string where = "scenes[" + std::to_string(i) + "]";
            if (!s.is_object()) {
                Fail(error, where + ": not an object");
                return std::nullopt;
            }
            SceneEntry e;
            // Only the name is required here; a scene without a path keeps an empty one.
            if (!ReadString(s, "name", e.name, true, where, error) ||
                !ReadString(s, "path", e.path, false, where, error))
                return std::nullopt;
            if (e.name.empty()) {
                Fail(error, where + ": empty name");
                return std::nullopt;
            }
            auto r = s.find("roots");
            if (r == s.end() || r->is_null()) {
                e.roots = nlohmann::json::array();
            } else if (!r->is_array()) {
                Fail(error, where + ": \"roots\" is not an array");
                return std::nullopt;
            } else {
                e.roots = *r;
            }
            c.scenes.push_back(std::move(e));
        }
    }
    return c;
}

// Blob offsets in the header count from the start of the blob area, so they hold whatever length
// the text takes. The header's strings must be valid UTF-8, as dump throws otherwise.
std::vector<uint8_t> Assemble(const nlohmann::json& header, std::span<const uint8_t> blobs) {
    std::string text = header.dump(1, '\t');
    std::vector<uint8_t> out;
    out.reserve(kPrefixSize + text.size() + blobs.size() + kTrailerSize);
    out.insert(out.end(), kMagic, kMagic + 4);
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), blobs.begin(), blobs.end());
    // The checksum is computed before PutU32 appends, so it covers everything up to but not
    // including itself.
    PutU32(out, Crc32(out));
    return out;
}

}  // namespace engine::bundle_format
