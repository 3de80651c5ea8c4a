/*
 * Turns a JSON content description into finished bundle files, a manifest and a resource map. The
 * work runs as separate passes over all bundles: read the description and raw files, expand
 * atlases, check component types, resolve references, then build bytes and write them. Later
 * passes rely on tables the reading pass fills, namely which bundle owns a path and which sprites
 * have a texture, so one pass must finish for all bundles before the next starts. Problems are
 * thrown as exceptions and become the error text of the result in PackContent.
 */
#include "engine/assets/content_packer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/assets/bundle_writer.h"
#include "engine/assets/file_io.h"
#include "engine/render/image_codec.h"

namespace engine {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Stops the whole pack at the first problem. Its message reaches the caller unchanged, so each
// throw names the bundle or asset concerned.
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One asset as it will go into a bundle. The same path may occur twice in a bundle with different
// types, as a sprite with a file and its texture do.
struct Item {
    std::string path, name, type;
    json fields = json::object();
    std::vector<uint8_t> blob;
    // False keeps the asset in its bundle but leaves its path out of the resource map.
    bool inMap = true;
};

// What an atlas needs to know about a sprite described elsewhere. An empty texturePath means the
// sprite brought no image of its own, and an atlas cannot use it.
struct SpriteDef {
    std::string bundle, texturePath, name;
    // Either may be null, meaning not given; such a value is left out of the written fields.
    json rect, pivot;
    double pixelsPerUnit = 100;
};

struct BundleDesc {
    std::string name;
    bool mapDependencies = false;
    std::vector<Item> items;
    json scenes = json::array();
    // Lower-cased when read, but checked only in ResolveRefs, because a bundle may depend on one
    // described after it.
    std::vector<std::string> explicitDeps;
    std::vector<std::string> direct;  // filled while references resolve
    std::vector<uint8_t> bytes;
};

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters beyond ASCII
// stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Stem(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // file name.
    std::string file = path.substr(path.rfind('/') + 1);
    auto dot = file.rfind('.');
    // Only the last extension goes: "ui/icon.big.png" gives "icon.big". A leading dot does not
    // start an extension, so ".hidden" stays whole.
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string Md5Hex(std::span<const uint8_t> data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Two digits per byte, high half first, so the 16 bytes of an MD5 digest give 32 characters; a
    // byte of 10 becomes "0a".
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// The name is later joined to the output folder as a file path, hence the refusal of absolute
// names and of parts such as those in "a//b" or "a/../b". It expects a name that is already
// lower-case.
void CheckBundleName(const std::string& name) {
    if (name.empty()) throw PackError("a bundle has no name");
    if (name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        throw PackError("bundle name '" + name + "' is not a relative path");
    std::stringstream ss(name);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg.empty() || seg == "." || seg == "..")
            throw PackError("bundle name '" + name + "' has an empty, '.' or '..' part");
    // These two files are written beside the bundles. The comparison is in lower case because
    // bundle names are, and on a file system that ignores case such a bundle would land on the
    // same file.
    if (name == Lower(std::string(kManifestBundleName)) || name == "resourcemap.json")
        throw PackError("bundle name '" + name + "' is reserved");
}

// Treats null like a missing key. `required` asks only for presence, so an empty string passes and
// callers that need text must test for it; a value of another type throws even when the key is
// optional.
std::string Str(const json& j, const char* key, const std::string& where, bool required) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) throw PackError(where + ": missing \"" + key + "\"");
        return {};
    }
    if (!it->is_string()) throw PackError(where + ": \"" + key + "\" is not a string");
    return it->get<std::string>();
}

class Packer {
  public:
    // Keeps a reference to the description, which must outlive the packer; the list of component
    // types is copied into a set for lookup.
    Packer(const json& desc, std::string sourceDir, const PackOptions& options)
        : desc_(desc),
          src_(std::move(sourceDir)),
          componentTypes_(options.componentTypes.begin(), options.componentTypes.end()) {}

    void Run(const std::string& outDir, PackResult& result) {
        if (!desc_.is_object()) throw PackError("content description is not a JSON object");
        auto bundles = desc_.find("bundles");
        if (bundles == desc_.end() || !bundles->is_array())
            throw PackError("content description has no \"bundles\" array");
        // Reads every bundle before anything is looked up, so assets and atlases may refer to
        // bundles that come later in the description.
        for (size_t i = 0; i < bundles->size(); ++i) ReadBundle((*bundles)[i], i);
        // Must come before ResolveRefs, because expanding an atlas creates new references and new
        // texture items that have to be resolved and found.
        for (auto& b : bundles_) BuildAtlases(b);
        for (auto& b : bundles_) CheckComponentTypes(b);
        // Needs its own loop: Flatten below follows the direct dependencies of other bundles,
        // which are complete only when all of them have been resolved.
        for (auto& b : bundles_) ResolveRefs(b);
        std::map<std::string, AssetBundleManifest::Entry> manifest;
        for (auto& b : bundles_) {
            BundleWriter w(b.name);
            for (auto& it : b.items) w.Add(it.path, it.type, it.fields, it.blob, it.name);
            for (auto& s : b.scenes)
                w.AddScene(s.value("name", ""), s.value("path", ""),
                           s.value("roots", json::array()));
            b.bytes = w.Build();
            // The hash is taken over the final bytes, so it has to follow Build. The entry holds
            // all dependencies first, then the direct ones.
            manifest[b.name] = {Flatten(b), b.direct, Md5Hex(b.bytes)};
        }
        std::string map = BuildMap();
        std::vector<uint8_t> manifestBytes = ManifestBundle(manifest).Build();

        // Everything is built; only now touch the output folder.
        auto write = [&](const std::string& rel, std::span<const uint8_t> bytes) {
            FileError e = WriteFileAtomic((fs::path(outDir) / rel).string(), bytes);
            if (e != FileError::None)
                throw PackError("cannot write '" + rel + "': " + std::string(FileErrorText(e)));
        };
        // Bundles go out before the manifest and the map. If a write fails here, the exception
        // leaves both of those untouched, though bundles written earlier in the loop stay on disk.
        for (auto& b : bundles_) {
            write(b.name, b.bytes);
            result.bundles.push_back(b.name);
        }
        write(std::string(kManifestBundleName), manifestBytes);
        write("ResourceMap.json",
              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(map.data()), map.size()));
        // Writing follows the order of the description; only the reported list is sorted.
        std::sort(result.bundles.begin(), result.bundles.end());
        result.warnings = std::move(warnings_);
    }

  private:
    std::vector<uint8_t> ReadRaw(const std::string& rel, const std::string& where) {
        // The test is on the text alone: ".." is refused anywhere in the name, so even "a..b.png"
        // fails.
        if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos)
            throw PackError(where + ": file '" + rel + "' must be relative, inside the source");
        std::vector<uint8_t> bytes;
        std::string full = (fs::path(src_) / rel).string();
        FileError e = ReadFileBytes(full, bytes);
        if (e != FileError::None)
            throw PackError(where + ": cannot read '" + full +
                            "': " + std::string(FileErrorText(e)));
        return bytes;
    }

    void ReadBundle(const json& b, size_t index) {
        std::string where = "bundles[" + std::to_string(index) + "]";
        if (!b.is_object()) throw PackError(where + " is not an object");
        BundleDesc desc;
        // Lower-casing comes before the duplicate test, so "UI" and "ui" count as the same bundle.
        desc.name = Lower(Str(b, "name", where, true));
        CheckBundleName(desc.name);
        for (auto& other : bundles_)
            if (other.name == desc.name) throw PackError("two bundles named '" + desc.name + "'");
        where = "bundle '" + desc.name + "'";
        // A value that is not a boolean is ignored and the default stays, unlike the other keys
        // here, which throw on a wrong type.
        if (auto m = b.find("mapDependencies"); m != b.end() && m->is_boolean())
            desc.mapDependencies = m->get<bool>();
        if (auto d = b.find("dependencies"); d != b.end()) {
            if (!d->is_array()) throw PackError(where + ": \"dependencies\" is not an array");
            for (auto& n : *d) {
                if (!n.is_string()) throw PackError(where + ": a dependency is not a string");
                desc.explicitDeps.push_back(Lower(n.get<std::string>()));
            }
        }
        // The bundle is stored before its assets are read. The reference taken next stays valid
        // because nothing adds to bundles_ until this call returns.
        bundles_.push_back(std::move(desc));
        BundleDesc& s = bundles_.back();
        if (auto a = b.find("assets"); a != b.end()) {
            if (!a->is_array()) throw PackError(where + ": \"assets\" is not an array");
            for (size_t i = 0; i < a->size(); ++i)
                ReadAsset((*a)[i], s, where + " assets[" + std::to_string(i) + "]");
        }
        if (auto sc = b.find("scenes"); sc != b.end()) {
            if (!sc->is_array()) throw PackError(where + ": \"scenes\" is not an array");
            for (auto& scene : *sc) {
                // Str throws for a missing name or one that is not a string; the test on its
                // result adds the empty name.
                if (!scene.is_object() || Str(scene, "name", where + " scene", true).empty())
                    throw PackError(where + ": a scene needs a name");
                // Stored as a copy, since Resolve later rewrites the references inside it and the
                // description itself is const.
                s.scenes.push_back(scene);
            }
        }
    }

    // try_emplace keeps an existing entry, so when several bundles hold a path the first one read
    // supplies it to bundles that do not hold it themselves.
    void Own(const std::string& path, const std::string& bundle) {
        owner_.try_emplace(path, bundle);
    }

    // Checks one asset entry and loads its raw file. Each type with special needs has its own
    // branch; the remaining known types just carry their file as a blob. The item is appended
    // last, after a sprite's texture.
    void ReadAsset(const json& a, BundleDesc& b, const std::string& where) {
        if (!a.is_object()) throw PackError(where + " is not an object");
        Item item;
        item.path = Str(a, "path", where, true);
        item.type = Str(a, "type", where, true);
        item.name = Str(a, "name", where, false);
        if (item.name.empty()) item.name = Stem(item.path);
        if (auto m = a.find("inMap"); m != a.end() && m->is_boolean()) item.inMap = m->get<bool>();
        if (auto f = a.find("fields"); f != a.end()) {
            if (!f->is_object()) throw PackError(where + ": \"fields\" is not an object");
            item.fields = *f;
        }
        std::string file = Str(a, "file", where, false);
        const std::string w = where + " (" + item.path + ")";

        if (item.type == "Sprite") {
            SpriteDef def{b.name,
                          file.empty() ? std::string() : item.path,
                          item.name,
                          a.value("rect", json()),
                          a.value("pivot", json()),
                          a.value("pixelsPerUnit", 100.0)};
            // A sprite with a file becomes two items under one path: the texture holding the image
            // and the sprite pointing at it.
            if (!file.empty()) {
                Item tex{item.path,      item.name,        "Texture2D",
                         json::object(), ReadRaw(file, w), item.inMap};
                DecodedImage img;
                std::string err;
                // Decoding proves that the image is readable and gives its size; the bundle still
                // gets the file's original bytes, not the pixels.
                if (!DecodeImage(tex.blob, img, &err)) throw PackError(w + ": " + err);
                // Without a rect the sprite covers the whole image: a 64 by 32 picture gives [0,
                // 0, 64, 32].
                if (def.rect.is_null()) def.rect = {0, 0, img.width, img.height};
                b.items.push_back(std::move(tex));
                // The type is needed because the path alone would match both items. No bundle is
                // named, so Resolve finds the path in this same bundle.
                item.fields["texture"] = {{"$ref", {{"path", item.path}, {"type", "Texture2D"}}}};
            }
            // Values given beside "fields" replace keys of the same name inside it.
            if (!def.rect.is_null()) item.fields["rect"] = def.rect;
            if (!def.pivot.is_null()) item.fields["pivot"] = def.pivot;
            item.fields["pixelsPerUnit"] = def.pixelsPerUnit;
            // Saved for BuildAtlases, which may meet this path in an atlas of any bundle.
            sprites_[item.path] = def;
        } else if (item.type == "Texture2D") {
            if (!file.empty()) {
                item.blob = ReadRaw(file, w);
                DecodedImage img;
                std::string err;
                if (!DecodeImage(item.blob, img, &err)) throw PackError(w + ": " + err);
            }
        } else if (item.type == "TextAsset") {
            // Inline text takes precedence; when it is present the file is not read.
            if (auto t = a.find("text"); t != a.end()) {
                if (!t->is_string()) throw PackError(w + ": \"text\" is not a string");
                item.fields["text"] = *t;
            } else if (!file.empty()) {
                item.blob = ReadRaw(file, w);
            }
        } else if (item.type == "GameObject") {
            auto root = a.find("root");
            if (root == a.end() || !root->is_object()) throw PackError(w + ": no \"root\" node");
            item.fields["root"] = *root;
        } else if (item.type == "SpriteAtlas") {
            // Kept in raw form for now, because the sprites it names may not have been read yet.
            item.fields["sprites"] = a.value("sprites", json::array());
            if (!item.fields["sprites"].is_array())
                throw PackError(w + ": \"sprites\" is not an array");
        } else if (kKnown.count(item.type) == 0) {
            // Reached only by types without a branch above, so a new type has to be added to
            // kKnown or given its own branch.
            throw PackError(w + ": unknown type '" + item.type + "'");
        } else if (!file.empty()) {
            item.blob = ReadRaw(file, w);
        }
        Own(item.path, b.name);
        b.items.push_back(std::move(item));
    }

    // Replaces the "sprites" list of each atlas with full entries. A string names a sprite
    // described elsewhere; an object brings its own image file. It must run once only, as the
    // finished entries no longer have the "file" that an object entry requires.
    void BuildAtlases(BundleDesc& b) {
        // New textures wait here, since appending to b.items inside the loop could move the items
        // and leave `item` dangling.
        std::vector<Item> extra;
        for (auto& item : b.items) {
            if (item.type != "SpriteAtlas") continue;
            json entries = json::array();
            for (const json& s : item.fields["sprites"]) {
                const std::string w = "atlas '" + item.path + "'";
                if (s.is_string()) {
                    auto it = sprites_.find(s.get<std::string>());
                    if (it == sprites_.end() || it->second.texturePath.empty())
                        throw PackError(w + ": no sprite with a file at '" + s.get<std::string>() +
                                        "'");
                    const SpriteDef& d = it->second;
                    // The bundle is named outright, so Resolve does not search and the texture
                    // comes from the sprite's own bundle. If that is another bundle, it becomes a
                    // direct dependency of this one.
                    json e = {{"name", d.name},
                              {"texture",
                               {{"$ref",
                                 {{"bundle", d.bundle},
                                  {"path", d.texturePath},
                                  {"type", "Texture2D"}}}}},
                              {"pixelsPerUnit", d.pixelsPerUnit}};
                    if (!d.rect.is_null()) e["rect"] = d.rect;
                    if (!d.pivot.is_null()) e["pivot"] = d.pivot;
                    entries.push_back(std::move(e));
                } else if (s.is_object()) {
                    std::string name = Str(s, "name", w, true);
                    std::string file = Str(s, "file", w, true);
                    // The texture has no path in the description, so one is made from the atlas
                    // and the entry: atlas "ui/icons" and name "star" give "ui/icons#star". The
                    // false below keeps it out of the resource map.
                    std::string texPath = item.path + "#" + name;
                    Item tex{texPath, name, "Texture2D", json::object(), ReadRaw(file, w), false};
                    DecodedImage img;
                    std::string err;
                    if (!DecodeImage(tex.blob, img, &err)) throw PackError(w + ": " + err);
                    json e = {{"name", name},
                              {"texture", {{"$ref", {{"path", texPath}, {"type", "Texture2D"}}}}},
                              {"rect", s.value("rect", json{0, 0, img.width, img.height})},
                              {"pixelsPerUnit", s.value("pixelsPerUnit", 100.0)}};
                    if (s.contains("pivot")) e["pivot"] = s["pivot"];
                    entries.push_back(std::move(e));
                    Own(texPath, b.name);
                    extra.push_back(std::move(tex));
                } else {
                    throw PackError(w + ": a sprite entry is neither a path nor an object");
                }
            }
            item.fields["sprites"] = std::move(entries);
        }
        // Done before ResolveRefs runs, so the references made above find these textures in their
        // own bundle.
        for (auto& e : extra) b.items.push_back(std::move(e));
    }

    // Rewrites short references into their full form and records direct dependencies.
    void Resolve(json& j, BundleDesc& b) {
        if (j.is_object()) {
            // Only an object whose single key is "$ref" counts as a reference; with other keys
            // beside it, it is walked like plain data.
            if (auto r = j.find("$ref"); r != j.end() && j.size() == 1) {
                // Both forms end up alike. In bundle "ui", {"$ref": "a.png"} held only by "common"
                // becomes {"$ref": {"bundle": "common", "path": "a.png"}}, and "common" joins the
                // direct dependencies of "ui".
                json full = r->is_string() ? json{{"path", r->get<std::string>()}} : *r;
                if (!full.is_object() || !full.contains("path") || !full["path"].is_string())
                    throw PackError("bundle '" + b.name + "': a reference without a path");
                std::string path = full["path"].get<std::string>();
                std::string bundle = full.value("bundle", std::string());
                if (bundle.empty()) {
                    // The bundle's own copy wins over the first owner, which avoids a dependency
                    // when both hold the path.
                    auto own = std::find_if(b.items.begin(), b.items.end(),
                                            [&](const Item& i) { return i.path == path; });
                    if (own != b.items.end()) {
                        bundle = b.name;
                    } else if (auto it = owner_.find(path); it != owner_.end()) {
                        bundle = it->second;
                    } else {
                        throw PackError("bundle '" + b.name + "': no bundle holds '" + path + "'");
                    }
                }
                bundle = Lower(bundle);
                full["bundle"] = bundle;
                // A bundle never lists itself, and each other bundle is listed once, in the order
                // first met.
                if (bundle != b.name &&
                    std::find(b.direct.begin(), b.direct.end(), bundle) == b.direct.end())
                    b.direct.push_back(bundle);
                *r = std::move(full);
                // The reference is complete, so its inner object is not searched for further
                // references.
                return;
            }
            for (auto& [k, v] : j.items()) Resolve(v, b);
        } else if (j.is_array()) {
            for (auto& v : j) Resolve(v, b);
        }
    }

    // Every component a template or scene names is of a type the client knows.
    void CheckNode(const json& node, const std::string& where) {
        // Nodes and components of an unexpected shape are passed over here; only a component type
        // given as a string can fail the check.
        if (!node.is_object()) return;
        if (auto cs = node.find("components"); cs != node.end() && cs->is_array()) {
            for (const auto& c : *cs) {
                if (!c.is_object()) continue;
                auto t = c.find("type");
                if (t == c.end() || !t->is_string()) continue;
                if (!componentTypes_.count(t->get<std::string>()))
                    throw PackError(where + ": unknown component type '" + t->get<std::string>() +
                                    "'");
            }
        }
        // Children are checked to any depth under the same `where`, so the message names the asset
        // or scene, not the child.
        if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
            for (const auto& child : *ch) CheckNode(child, where);
    }

    void CheckComponentTypes(const BundleDesc& b) {
        // An empty list of types turns the check off.
        if (componentTypes_.empty()) return;
        for (const auto& item : b.items)
            if (item.type == "GameObject")
                CheckNode(item.fields.value("root", json()),
                          "bundle '" + b.name + "' (" + item.path + ")");
        for (const auto& s : b.scenes)
            for (const auto& root : s.value("roots", json::array()))
                CheckNode(root, "bundle '" + b.name + "' scene '" + s.value("name", "") + "'");
    }

    void ResolveRefs(BundleDesc& b) {
        for (auto& item : b.items) Resolve(item.fields, b);
        for (auto& s : b.scenes) Resolve(s, b);
        // Declared dependencies are added after those found through references, and repeats or the
        // bundle itself are dropped.
        for (auto& d : b.explicitDeps) {
            if (!FindBundle(d))
                throw PackError("bundle '" + b.name + "': unknown dependency '" + d + "'");
            if (d != b.name && std::find(b.direct.begin(), b.direct.end(), d) == b.direct.end())
                b.direct.push_back(d);
        }
    }

    // Compares exactly, so the name must be lower-case already. The pointer holds only while
    // bundles_ does not grow, which is the case once reading is done.
    BundleDesc* FindBundle(const std::string& name) {
        for (auto& s : bundles_)
            if (s.name == name) return &s;
        return nullptr;
    }

    // Collects direct and indirect dependencies breadth first, nearest first. If a needs b and c,
    // b needs d and d needs a, the result for a is b, c, d.
    std::vector<std::string> Flatten(const BundleDesc& b) {
        std::vector<std::string> out;
        // Starting with the bundle itself keeps it out of its own list and, with the test below,
        // ends cycles.
        std::set<std::string> seen{b.name};
        std::deque<std::string> queue(b.direct.begin(), b.direct.end());
        while (!queue.empty()) {
            std::string n = queue.front();
            queue.pop_front();
            if (!seen.insert(n).second) continue;
            out.push_back(n);
            // A reference may name a bundle that is not in this description; it is listed, but
            // there is nothing further to follow.
            if (BundleDesc* s = FindBundle(n))
                queue.insert(queue.end(), s->direct.begin(), s->direct.end());
        }
        return out;
    }

    // Lists where each path is found, then the dependencies of the bundles that ask for it.
    // Flatten is used here, so references must be resolved first.
    std::string BuildMap() {
        std::vector<ResourceMapEntry> info;
        std::set<std::string> paths;
        for (auto& b : bundles_)
            for (auto& it : b.items)
                if (it.inMap && paths.insert(it.path).second)
                    info.push_back({it.name, it.path, b.name});
        // Scenes are found by their path too (the level loader asks for the level's path).
        for (auto& b : bundles_)
            for (auto& sc : b.scenes) {
                // A scene without a path gets no entry, and one whose path an asset already has is
                // skipped.
                std::string path = sc.value("path", std::string());
                if (!path.empty() && sc.value("inMap", true) && paths.insert(path).second)
                    info.push_back({sc.value("name", std::string()), path, b.name});
            }
        if (auto extra = desc_.find("extraInfo"); extra != desc_.end()) {
            if (!extra->is_array()) throw PackError("\"extraInfo\" is not an array");
            for (auto& e : *extra) {
                if (!e.is_object()) throw PackError("an \"extraInfo\" entry is not an object");
                // Extra entries are added as written: no lower-casing and no test against the
                // paths collected above.
                info.push_back({e.value("resourceName", ""), e.value("resourcePath", ""),
                                e.value("assetBundleName", "")});
            }
        }
        std::vector<ResourceMapDependence> depen;
        // Opt-in per bundle; one that asks but depends on nothing still gets an entry with an
        // empty list.
        for (auto& b : bundles_)
            if (b.mapDependencies) depen.push_back({b.name, Flatten(b)});
        if (auto extra = desc_.find("extraDepen"); extra != desc_.end()) {
            if (!extra->is_array()) throw PackError("\"extraDepen\" is not an array");
            for (auto& e : *extra) {
                if (!e.is_object()) throw PackError("an \"extraDepen\" entry is not an object");
                depen.push_back({e.value("assetbundleName", ""),
                                 e.value("depenAssetsList", std::vector<std::string>{})});
            }
        }
        return ResourceMapJson(info, depen);
    }

    inline static const std::set<std::string> kKnown = {"Material",
                                                        "Shader",
                                                        "ShaderVariantCollection",
                                                        "AudioClip",
                                                        "AnimationClip",
                                                        "DataAsset",
                                                        "TextAsset",
                                                        "Texture2D",
                                                        "Sprite",
                                                        "SpriteAtlas",
                                                        "GameObject",
                                                        "AnimatorController",
                                                        "AnimatorOverrideController",
                                                        "TimelineAsset"};

    const json& desc_;
    std::string src_;
    std::set<std::string> componentTypes_;
    std::vector<BundleDesc> bundles_;
    // Filled through Own while reading and while expanding atlases, and used by Resolve only after
    // a bundle's own items.
    std::map<std::string, std::string> owner_;  // asset path -> first bundle holding it
    std::map<std::string, SpriteDef> sprites_;
    std::vector<std::string> warnings_;
};

}  // namespace

// Catches std::exception rather than PackError alone, so type errors thrown by the JSON library
// also become an error text. On failure the bundle list is emptied even if some files were already
// written.
PackResult PackContent(const nlohmann::json& description, const std::string& sourceDir,
                       const std::string& outDir, const PackOptions& options) {
    PackResult r;
    try {
        Packer p(description, sourceDir, options);
        p.Run(outDir, r);
        r.ok = true;
    } catch (const std::exception& e) {
        r.ok = false;
        r.error = e.what();
        r.bundles.clear();
    }
    return r;
}

PackResult PackContent(const std::string& sourceDir, const std::string& outDir,
                       const PackOptions& options) {
    std::string path = (fs::path(sourceDir) / "content.json").string();
    std::vector<uint8_t> bytes;
    FileError e = ReadFileBytes(path, bytes);
    if (e != FileError::None) {
        PackResult r;
        r.error = "cannot read '" + path + "': " + std::string(FileErrorText(e));
        return r;
    }
    // The last argument turns parse exceptions off; bad input then gives a discarded value, tested
    // next.
    json desc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (desc.is_discarded()) {
        PackResult r;
        r.error = "'" + path + "' is not valid JSON";
        return r;
    }
    return PackContent(desc, sourceDir, outDir, options);
}

}  // namespace engine
