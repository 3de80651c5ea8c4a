/*
 * Turns names into paths that stay below a chosen folder, hands out temporary file names and moves
 * finished files over their targets. ResolveInside checks the text of a name first and the joined
 * path second, without looking at the disk. The temporary names live in one process-wide set
 * behind one mutex, so an acquired name stays taken until it is released.
 */
#include "client/content/packages/safe_path.h"

#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace corva::packages {

namespace {

bool Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

bool CheckName(std::string_view name, std::string* why) {
    if (name.empty()) return Refuse(why, "empty name");
    if (name.find('\0') != std::string_view::npos) return Refuse(why, "NUL in name");
    if (name.find('\\') != std::string_view::npos) return Refuse(why, "backslash in name");
    if (name.front() == '/') return Refuse(why, "absolute name");
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        return Refuse(why, "drive letter in name");
    }
    // Runs through the segments between slashes, the last one included: "a/.." gives "a" and then
    // "..", which is refused. Whole segments are compared, so "a..b" passes.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment == "..") return Refuse(why, "\"..\" in name");
        // "c:" further down is harmless on this system but not where packages also unpack.
        if (segment.find(':') != std::string_view::npos) return Refuse(why, "':' in name");
        start = end + 1;
    }
    return true;
}

std::mutex& TempMutex() {
    static std::mutex m;
    return m;
}

std::set<std::string>& TempPaths() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

std::optional<std::string> ResolveInside(std::string_view folder, std::string_view name,
                                         std::string* why) {
    // "/a" becomes "a", while "//a" still starts with a slash here and "/" alone ends up empty;
    // CheckName refuses both.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (!CheckName(name, why)) return std::nullopt;
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined.append(name);
    // The lexical check backs up the segment rules: the result must stay under the folder.
    namespace fs = std::filesystem;
    // A trailing slash would give the base an empty last element that paths below it lack; a lone
    // "/" stays as it is.
    std::string_view trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const fs::path base = fs::path(std::string(trimmed)).lexically_normal();
    const fs::path full = fs::path(joined).lexically_normal();
    auto rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") {
        Refuse(why, "name leaves the target folder");
        return std::nullopt;
    }
    return joined;
}

std::string AcquireTempPath(const std::string& base) {
    std::lock_guard lock(TempMutex());
    auto& paths = TempPaths();
    std::string candidate = base;
    // With "x" taken the next caller gets "x.1", then "x.2"; search and insert share one lock, so
    // two callers cannot pick the same name.
    for (int n = 1; paths.count(candidate); ++n) candidate = base + "." + std::to_string(n);
    paths.insert(candidate);
    return candidate;
}

void ReleaseTempPath(const std::string& path) {
    std::lock_guard lock(TempMutex());
    TempPaths().erase(path);
}

bool ReplaceFile(const std::string& source, const std::string& target, std::string* why) {
    std::error_code ec;
    std::filesystem::rename(source, target, ec);
    if (ec) {
        if (why) *why = ec.message();
        return false;
    }
    return true;
}

}  // namespace corva::packages
