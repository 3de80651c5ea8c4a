// corva-content-packages CONTENT TARGET [--base NAME] [--block BYTES] [--obb-url URL]
//
// Packs CONTENT (its top-level files, then Lua/, Data/ and AssetBundle/) into packages in
// TARGET and writes TARGET/zip.json. The base "ZEV_" numbers the packages; any other base
// makes exactly one package (a run that would need a second one fails). With --obb-url the
// list names the package as the expansion file to download from that address.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "client/content/packages/zip.h"
#include "engine/core/log.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: corva-content-packages CONTENT TARGET [--base NAME] [--block BYTES] "
                 "[--obb-url URL]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string content = argv[1];
    std::string target = argv[2];
    if (target.empty() || target.back() != '/') target += '/';
    std::string base = "ZEV_";
    int64_t block = 0x2800000;
    std::string obbUrl;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string_view value = argv[++i];
        if (arg == "--base") {
            base = value;
        } else if (arg == "--block") {
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), block);
            if (ec != std::errc() || ptr != value.data() + value.size() || block <= 0)
                return Usage();
        } else if (arg == "--obb-url") {
            obbUrl = value;
        } else {
            return Usage();
        }
    }
    try {
        corva::Zip::ZipAssets(content, target, base, block, obbUrl);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corva-content-packages: %s\n", e.what());
        return 1;
    }
    const auto& list = corva::Zip::zipList;
    std::printf("%s: %lld bytes in %s (md5 %s)\n", (target + "zip.json").c_str(),
                static_cast<long long>(list.allSize), base.c_str(), list.md5.c_str());
    return 0;
}
