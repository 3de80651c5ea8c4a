#pragma once
// The package list "zip.json": which packages the content travels in, their sizes and the
// content's version stamp. Shipped beside the packages; a copy in the content root says
// which content is already unpacked there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lua {
class Module;
}

namespace corva {

struct ZipFileList {
    std::vector<std::string> zipFiles;
    int64_t allSize = 0;
    int64_t allCompressSize = 0;
    std::string md5;
    std::string obbName;
    std::string obbUrl;
    bool shouldUpdateBaseRes = false;

    // Keys are read by name; an absent key keeps the field's initial value. Text that is not
    // such a JSON object throws std::runtime_error with the parser's message.
    static ZipFileList FromJson(std::string_view text);
    // Nothing when the text is not a list; the reason goes to `why`.
    static std::optional<ZipFileList> TryFromJson(std::string_view text,
                                                  std::string* why = nullptr);
    // Compact JSON, every field.
    std::string ToJson() const;

    bool operator==(const ZipFileList&) const = default;

    static void Bind(lua::Module& m);
};

}  // namespace corva
