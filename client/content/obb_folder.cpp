#include "client/content/obb_folder.h"

namespace corva {

std::optional<std::string> ObbFolder::Get() {
    if (!sSource) return std::nullopt;
    std::optional<std::string> folder = sSource();
    if (folder) {
        while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
        // An empty folder would put the file at "/name".
        if (folder->empty()) folder.reset();
    }
    return folder;
}

}  // namespace corva
