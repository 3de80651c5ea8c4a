// content-pack <source-folder> <bundle-root>
//   Reads <source-folder>/content.json and writes every bundle, the manifest bundle
//   "AssetBundle" and "ResourceMap.json" into <bundle-root>.
// content-pack --list <bundle-file>
//   Prints a bundle's name, assets and scenes.
// content-pack --component-types
//   Prints the component types templates and scenes may name, one a line.
// A template or scene naming another component type stops the packing with an error.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "client/startup/component_types.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/component_types.h"
#include "engine/assets/content_packer.h"
#include "engine/assets/file_io.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: content-pack <source-folder> <bundle-root>\n"
                 "       content-pack --list <bundle-file>\n"
                 "       content-pack --component-types\n");
    return 2;
}

int List(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (engine::FileError e = engine::ReadFileBytes(path, bytes); e != engine::FileError::None) {
        std::fprintf(stderr, "content-pack: %s: %s\n", path.c_str(),
                     std::string(engine::FileErrorText(e)).c_str());
        return 1;
    }
    std::string error;
    auto c = engine::bundle_format::Parse(bytes, &error);
    if (!c) {
        std::fprintf(stderr, "content-pack: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("bundle %s\n", c->name.c_str());
    for (const auto& a : c->assets)
        std::printf("  %-22s %s (%s)%s\n", a.type.c_str(), a.path.c_str(), a.name.c_str(),
                    a.hasBlob ? (" blob " + std::to_string(a.blobSize)).c_str() : "");
    for (const auto& s : c->scenes) std::printf("  scene %s %s\n", s.name.c_str(), s.path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--list") return List(argv[2]);
    corva::startup::RegisterComponentTypes();
    engine::PackOptions options;
    options.componentTypes = engine::ComponentTypes::Names();
    if (argc == 2 && std::string_view(argv[1]) == "--component-types") {
        for (const auto& name : options.componentTypes) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 3) return Usage();
    engine::PackResult r = engine::PackContent(argv[1], argv[2], options);
    for (const auto& w : r.warnings) std::fprintf(stderr, "content-pack: warning: %s\n", w.c_str());
    if (!r.ok) {
        std::fprintf(stderr, "content-pack: %s\n", r.error.c_str());
        return 1;
    }
    for (const auto& b : r.bundles) std::printf("%s\n", b.c_str());
    return 0;
}
