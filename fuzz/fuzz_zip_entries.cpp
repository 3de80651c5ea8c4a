// A package (zip) file of any bytes: it opens or is refused with an error; every entry's
// name either resolves inside the target folder or is refused with a reason, and every
// entry reads to its end or fails with an error, never past its stated size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/content/packages/safe_path.h"
#include "client/content/packages/zip_archive.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = "/tmp/corva_fuzz_zip_" + std::to_string(getpid()) + ".zip";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        FILE* f = std::fopen(ScratchFile().c_str(), "wb");
        if (!f) std::abort();
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    std::unique_ptr<corva::packages::ZipReader> zip;
    try {
        zip = corva::packages::ZipReader::Open(ScratchFile());
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).empty()) std::abort();
        return 0;
    }
    if (!zip) std::abort();
    const std::string folder = "/content/root/";
    std::vector<char> buffer(4096);
    const int64_t count = zip->count();
    for (int64_t i = 0; i < count && i < 64; ++i) {
        try {
            const auto entry = zip->entry(i);
            std::string why;
            const auto path = corva::packages::ResolveInside(folder, entry.name, &why);
            if (path) {
                if (path->compare(0, folder.size(), folder) != 0) std::abort();
                if (path->find("/../") != std::string::npos) std::abort();
            } else if (why.empty()) {
                std::abort();
            }
            if (entry.isFolder || entry.isSpecial) continue;
            uint64_t seen = 0;
            const uint64_t read = zip->Read(i, buffer, [&](const char*, size_t n) {
                seen += n;
                return seen <= (1u << 22);  // bound the work on a bomb
            });
            if (read != seen) std::abort();
        } catch (const std::runtime_error&) {
            // A damaged entry is an error for that entry.
        }
    }
    return 0;
}
