/*
 * Turns the map's JSON text into three hash tables (assets by path, dependency lists by bundle,
 * atlas paths by file stem) and answers look-ups on them. `Build` fills local tables and moves
 * them in only at the end, while `AddDepends` can add dependency lists later. A path look-up tries
 * the "_Base/" form, then the path itself, then the sprite's atlas. The rewritten keys and atlas
 * names share one buffer per thread, so each is valid only until the next such look-up there.
 * Returned pointers and views refer to the tables, and `Build` and `Clear` invalidate them.
 */
#include "client/content/resource_map.h"

#include <algorithm>

#include "engine/core/log.h"

namespace corva {

namespace {

constexpr std::string_view kArt = "Assets/Art/";
constexpr std::string_view kArtBase = "Assets/Art/_Base/";
constexpr std::string_view kLevels = "Assets/Levels/";
constexpr std::string_view kLevelsBase = "Assets/Levels/_Base/";

// One scratch buffer per thread for the rewritten key, so a look-up allocates nothing once
// it has grown to the longest path.
std::string& Scratch() {
    thread_local std::string s = [] {
        std::string r;
        r.reserve(512);
        return r;
    }();
    return s;
}

// Replaces every occurrence, not just a leading one: "Assets/Art/UI/a.png" becomes
// "Assets/Art/_Base/UI/a.png". `out` is cleared first, so `path` must not view into it.
void ReplaceAll(std::string_view path, std::string_view from, std::string_view to,
                std::string& out) {
    out.clear();
    size_t pos = 0;
    for (size_t hit; (hit = path.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(path.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(path.substr(pos));
}

// Returns a view into `path`, cut at the last dot only: "x/a.b.png" gives "a.b".
std::string_view FileStem(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

// Drops unsafe names, the bundle itself and repeats, keeping the first occurrence's order.
void SanitiseDepends(std::string_view owner, std::vector<std::string>& deps) {
    std::vector<std::string> out;
    out.reserve(deps.size());
    for (std::string& d : deps) {
        // Lower-cased before the comparisons below, so names differing only in ASCII case count as
        // repeats; `owner` must already be lower case for a self-reference to match.
        AsciiLower(d);
        if (!IsSafeBundleName(d)) {
            engine::Log::Error("ResourceMap: unsafe dependency name \"" + d + "\" of " +
                               std::string(owner));
            continue;
        }
        if (d == owner || std::find(out.begin(), out.end(), d) != out.end()) continue;
        out.push_back(std::move(d));
    }
    deps = std::move(out);
}

}  // namespace

bool IsSafeBundleName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    for (char c : name) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass instead of comparing as negative control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '\\' || c == ':' || u == 0x7F) return false;
    }
    size_t start = 0;
    // `<=` gives a trailing slash one more round: for "a/" the last segment starts at 2, is empty
    // and is refused, while for "a" the start moves to 2, past the size of 1, and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

void AsciiLower(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool ResourceMap::Build(std::string_view text, std::string* error) {
    ResourceInfoList list;
    if (!json::TryFromJson(text, list, error)) return false;

    StringMap<ResourceInfo> resources;
    resources.reserve(list.infoList.size());
    StringMap<std::string> atlases;
    atlases.reserve(64);
    for (ResourceInfo& info : list.infoList) {
        // Only accepted entries block a path: after one skipped for its bundle name, a later entry
        // with the same path can still be taken.
        if (resources.find(info.resourcePath) != resources.end()) {
            engine::Log::Error(info.resourcePath + " 被多个引用 ");
            continue;
        }
        AsciiLower(info.assetBundleName);
        if (!IsSafeBundleName(info.assetBundleName)) {
            engine::Log::Error("ResourceMap: unsafe bundle name \"" + info.assetBundleName +
                               "\" for " + info.resourcePath);
            continue;
        }
        if (info.resourcePath.ends_with(".spriteatlas")) {
            // Registered only after the checks above, so each atlas path stored here is also a key
            // of `resources`. When a stem repeats, the first atlas keeps the name and the later
            // one is reachable by its path only.
            const std::string stem(FileStem(info.resourcePath));
            if (!atlases.emplace(stem, info.resourcePath).second)
                engine::Log::Warning("ResourceMap: atlas name " + stem + " used again by " +
                                     info.resourcePath);
        }
        // A copy, because the path serves both as the key and inside the stored entry.
        std::string key = info.resourcePath;
        resources.emplace(std::move(key), std::move(info));
    }

    StringMap<std::vector<std::string>> depends;
    depends.reserve(list.depenInfoList.size());
    for (DependenceInfo& dep : list.depenInfoList) {
        AsciiLower(dep.assetbundleName);
        if (!IsSafeBundleName(dep.assetbundleName)) {
            engine::Log::Error("ResourceMap: unsafe bundle name \"" + dep.assetbundleName +
                               "\" in depenInfoList");
            continue;
        }
        SanitiseDepends(dep.assetbundleName, dep.depenAssetsList);
        if (depends.find(dep.assetbundleName) != depends.end()) {
            engine::Log::Warning("ResourceMap: second dependency entry for " + dep.assetbundleName);
            continue;
        }
        std::string key = dep.assetbundleName;
        depends.emplace(std::move(key), std::move(dep.depenAssetsList));
    }

    // Nothing below the parse returns early, so the three tables are replaced together.
    resourceMap_ = std::move(resources);
    depenMap_ = std::move(depends);
    atlasMap_ = std::move(atlases);
    return true;
}

void ResourceMap::Clear() {
    resourceMap_.clear();
    depenMap_.clear();
    atlasMap_.clear();
}

const ResourceInfo* ResourceMap::Find(std::string_view resPath) const {
    auto it = resourceMap_.find(resPath);
    return it == resourceMap_.end() ? nullptr : &it->second;
}

const ResourceInfo* ResourceMap::FindWithBase(std::string_view resPath) const {
    if (resPath.starts_with(kArt)) {
        if (!resPath.starts_with(kArtBase)) {
            std::string& key = Scratch();
            ReplaceAll(resPath, kArt, kArtBase, key);
            // The key lives in the shared buffer and is used up here, before another look-up can
            // overwrite it.
            if (const ResourceInfo* hit = Find(key)) return hit;
        }
    } else if (resPath.starts_with(kLevels) && !resPath.starts_with(kLevelsBase)) {
        std::string& key = Scratch();
        ReplaceAll(resPath, kLevels, kLevelsBase, key);
        if (const ResourceInfo* hit = Find(key)) return hit;
    }
    return Find(resPath);
}

const ResourceInfo* ResourceMap::FindResource(std::string_view resPath) const {
    if (const ResourceInfo* hit = FindWithBase(resPath)) return hit;
    if (!resPath.ends_with(".png")) return nullptr;
    std::string_view atlasPath, sprite;
    if (!GetAtlasName(resPath, atlasPath, sprite)) return nullptr;
    // The result is the atlas's own entry, not one for the sprite. `atlasPath` views the map
    // rather than the shared buffer, so this call may rewrite that buffer.
    return FindWithBase(atlasPath);
}

// "Assets/Art/Icon/Item/sword.png" gives "IconItemAtlas" and "sword"; "Assets/Art/UI/Main/ok.png"
// gives "MainAtlas" and "ok". "/Icon/" wins wherever it stands, even after "/UI/". `spriteName` is
// set even when the result is false.
bool ResourceMap::AtlasRule(std::string_view path, std::string& atlasName,
                            std::string_view& spriteName) {
    spriteName = FileStem(path);
    atlasName.clear();
    std::string_view prefix;
    size_t at = path.find("/Icon/");
    // Length of "/Icon/", or 4 for "/UI/", so that `start` falls on the folder name.
    size_t skip = 6;
    if (at != std::string_view::npos) {
        prefix = "Icon";
    } else {
        at = path.find("/UI/");
        skip = 4;
    }
    if (at == std::string_view::npos) return false;
    const size_t start = at + skip;
    const size_t end = path.find('/', start);
    // A file directly under the marker, as in "/UI/a.png", has no folder to name an atlas; a
    // failed "/Icon/" match does not fall back to "/UI/".
    if (end == std::string_view::npos || end == start) return false;
    atlasName.append(prefix);
    atlasName.append(path.substr(start, end - start));
    atlasName.append("Atlas");
    return true;
}

bool ResourceMap::GetAtlasName(std::string_view path, std::string_view& atlasPath,
                               std::string_view& spriteName) const {
    // `path` must not view the shared buffer, which is cleared while `path` is still being read.
    std::string& name = Scratch();
    atlasPath = {};
    if (!AtlasRule(path, name, spriteName)) return false;
    auto it = atlasMap_.find(std::string_view(name));
    if (it == atlasMap_.end()) return false;
    atlasPath = it->second;
    return true;
}

// Null means no entry, whereas an empty list means the bundle is known to have no dependencies.
const std::vector<std::string>* ResourceMap::FindDepends(std::string_view bundle) const {
    auto it = depenMap_.find(bundle);
    return it == depenMap_.end() ? nullptr : &it->second;
}

const std::vector<std::string>& ResourceMap::AddDepends(std::string_view bundle,
                                                        std::vector<std::string> deps) {
    SanitiseDepends(bundle, deps);
    // An existing list wins and `deps` is dropped, so the result may differ from what was passed.
    // Later additions do not move the stored list, so the reference survives them.
    auto [it, added] = depenMap_.try_emplace(std::string(bundle), std::move(deps));
    return it->second;
}

}  // namespace corva
