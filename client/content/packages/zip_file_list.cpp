/*
 * Converts the package list to and from JSON and exposes it to Lua. FromJson reads each known key
 * on its own, so unknown keys are ignored, and TryFromJson turns its exceptions into an empty
 * result. ToJson writes the same keys that FromJson reads, so a new field has to be added to both,
 * and to Bind if scripts need it.
 */
#include "client/content/packages/zip_file_list.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "lua/binder.h"

namespace corva {

namespace {

template <class T>
void ReadKey(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    // An explicit null is treated like an absent key: the field keeps its default.
    if (it == j.end() || it->is_null()) return;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A size written as a float converts only when it fits: a huge one is a damaged list.
        if (it->is_number_float()) {
            const double d = it->get<double>();
            // For int64_t digits is 63, so the limit is 2^63, which a double holds exactly, while
            // the type's maximum, 2^63 - 1, would be rounded. Hence the upper bound is exclusive:
            // 1e19 throws, and -2^63 still passes. Converting an out-of-range double would be
            // undefined behaviour.
            const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lo = std::is_signed_v<T> ? -hi : 0.0;
            if (!(d >= lo && d < hi))
                throw std::runtime_error(std::string("zip.json: ") + key + " is out of range");
        }
    }
    out = it->get<T>();
}

}  // namespace

ZipFileList ZipFileList::FromJson(std::string_view text) {
    // A byte-order mark in front is tolerated: some editors write one.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("zip.json: not a JSON object");
        ZipFileList list;
        ReadKey(j, "zipFiles", list.zipFiles);
        ReadKey(j, "allSize", list.allSize);
        ReadKey(j, "allCompressSize", list.allCompressSize);
        ReadKey(j, "md5", list.md5);
        ReadKey(j, "obbName", list.obbName);
        ReadKey(j, "obbUrl", list.obbUrl);
        ReadKey(j, "shouldUpdateBaseRes", list.shouldUpdateBaseRes);
        return list;
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and values of the wrong type both arrive here and gain the file name. The
        // runtime_errors thrown above are not JSON exceptions, so they pass through with the
        // prefix they already have.
        throw std::runtime_error(std::string("zip.json: ") + e.what());
    }
}

std::optional<ZipFileList> ZipFileList::TryFromJson(std::string_view text, std::string* why) {
    try {
        return FromJson(text);
    } catch (const std::exception& e) {
        // The reason is written on failure only; after a success `why` keeps its old content.
        if (why) *why = e.what();
        return std::nullopt;
    }
}

std::string ZipFileList::ToJson() const {
    nlohmann::json j = {
        {"zipFiles", zipFiles},
        {"allSize", allSize},
        {"allCompressSize", allCompressSize},
        {"md5", md5},
        {"obbName", obbName},
        {"obbUrl", obbUrl},
        {"shouldUpdateBaseRes", shouldUpdateBaseRes},
    };
    // Names that are not valid UTF-8 are replaced rather than fail the write.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ZipFileList::Bind(lua::Module& m) {
    lua::Class<ZipFileList>(m, "Zip.ZipFileList")
        .Ctor<>()
        .Field("zipFiles", &ZipFileList::zipFiles)
        .Field("allSize", &ZipFileList::allSize)
        .Field("allCompressSize", &ZipFileList::allCompressSize)
        .Field("md5", &ZipFileList::md5)
        .Field("obbName", &ZipFileList::obbName)
        .Field("obbUrl", &ZipFileList::obbUrl)
        .Field("shouldUpdateBaseRes", &ZipFileList::shouldUpdateBaseRes)
        .Method("ToJson", &ZipFileList::ToJson);
}

}  // namespace corva
