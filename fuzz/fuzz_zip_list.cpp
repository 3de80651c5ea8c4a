// The package list "zip.json" on any text: a list or a refusal with a reason; a list
// written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/content/packages/zip_file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto list = corva::ZipFileList::TryFromJson(text, &why);
    if (!list) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const auto back = corva::ZipFileList::TryFromJson(list->ToJson());
    if (!back || !(*back == *list)) std::abort();
    return 0;
}
