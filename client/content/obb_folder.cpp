#include "client/content/obb_folder.h"

namespace corva {

void ObbFolder::Set(std::optional<std::string> folder) {
    if (folder) {
        while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
        // An empty folder would put the file at "/name".
        if (folder->empty()) folder.reset();
    }
    sFolder = std::move(folder);
}

}  // namespace corva
