/*
 * Maps a module name to a relative .lua path and reads that file below a root folder; a refused
 * name or absent file gives nothing, but an unreadable one throws.
 */
#include "lua/searcher.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "lua/error.h"

namespace lua {

std::optional<std::string> ModulePath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string path;
    path.reserve(name.size() + 4);
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("./", start);
        const std::string_view part = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Both separators split, so "a..b", "/a" and "a." each yield an empty part and are
        // refused.
        if (part.empty() || part == "..") return std::nullopt;
        for (char c : part) {
            if (c == '\\' || c == '\0') return std::nullopt;
        }
        if (!path.empty()) path += '/';
        path += part;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    path += ".lua";
    return path;
}

ModuleSearcher FolderSearcher(std::filesystem::path root) {
    // The closure owns root, so it can outlive the caller's path.
    return [root = std::move(root)](std::string_view name) -> std::optional<ModuleSource> {
        std::optional<std::string> rel = ModulePath(name);
        if (!rel) return std::nullopt;
        const std::filesystem::path file = (root / *rel).lexically_normal();
        std::error_code ec;
        // With ec, a failed status query counts as not found instead of throwing.
        if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        if (!in) throw Error("cannot read " + file.string());
        // The extra parentheses keep this from parsing as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw Error("cannot read " + file.string());
        return ModuleSource{std::move(text), "@" + file.string()};
    };
}

}  // namespace lua
