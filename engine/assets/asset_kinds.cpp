/*
 * Turns a stored bundle entry, its JSON fields and its blob, into a live object. A table maps each
 * type name to a maker and a prototype factory: FindKind looks a name up, KindAccepts tests the
 * kind against a type query without building the asset, and BuildKind runs the maker and names the
 * result. Makers throw Fault for bad fields, and BuildKind turns that into error text. The kind
 * table and the data class map are process-wide statics without locking, which the two Register
 * functions extend.
 */
#include "engine/assets/asset_kinds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/asset_kind_registry.h"
#include "engine/assets/clips.h"
#include "engine/assets/data_asset.h"
#include "engine/assets/resources.h"
#include "engine/assets/template_fields.h"
#include "engine/assets/text_asset.h"
#include "engine/render/image_codec.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine::detail {

// The data classes with their own asset type, by class name.
std::map<std::string, DataClassMaker, std::less<>>& DataClasses() {
    // A function-local static is constructed on first use, so a registration made during another
    // file's static initialisation still finds a live map.
    static std::map<std::string, DataClassMaker, std::less<>> classes;
    return classes;
}

namespace {

using json = nlohmann::json;

// Deriving from std::runtime_error lets BuildKind catch this as a std::exception and pass its text
// on as the build error.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Borrowed views for one maker call: the entry belongs to the bundle's data and the blob is a
// non-owning span, so a maker copies whatever its object must keep.
struct Input {
    AssetBundle& bundle;
    const bundle_format::AssetEntry& entry;
    std::span<const uint8_t> blob;
};

// An absent key and an explicit null both give nullptr, so callers apply their default in either
// case. The pointer goes into `fields` and owns nothing.
const json* Field(const json& fields, const char* key) {
    auto it = fields.find(key);
    return it == fields.end() || it->is_null() ? nullptr : &*it;
}

// The default replaces only an absent or null value; one of the wrong type, such as the string
// "30", throws and is not converted.
double Number(const json& fields, const char* key, double def) {
    const json* v = Field(fields, key);
    if (!v) return def;
    if (!v->is_number()) throw Fault(std::string("\"") + key + "\" is not a number");
    double d = v->get<double>();
    if (!std::isfinite(d)) throw Fault(std::string("\"") + key + "\" is not finite");
    return d;
}

int Int(const json& fields, const char* key, int def) {
    double d = Number(fields, key, def);
    if (d < -2147483648.0 || d > 2147483647.0 || d != std::floor(d))
        throw Fault(std::string("\"") + key + "\" is not an int");
    return static_cast<int>(d);
}

std::string String(const json& fields, const char* key, std::string def = {}) {
    const json* v = Field(fields, key);
    if (!v) return def;
    if (!v->is_string()) throw Fault(std::string("\"") + key + "\" is not a string");
    return v->get<std::string>();
}

// The length must be exactly n, so a color of three numbers is refused, not padded. Elements are
// written as they pass, so `out` may be partly filled after a throw.
void Floats(const json& j, float* out, size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) throw Fault(std::string("bad \"") + what + "\"");
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) throw Fault(std::string("bad \"") + what + "\"");
        double d = j[i].get<double>();
        if (!std::isfinite(d)) throw Fault(std::string("bad \"") + what + "\"");
        out[i] = static_cast<float>(d);
    }
}

Object* MakeTexture(Input& in) {
    auto tex = std::make_unique<Texture2D>();
    const json& f = in.entry.fields;
    // The detected format picks the path: for a recognised image the stored width and height are
    // not read, while any other blob depends on them.
    if (!in.blob.empty() && DetectImageFormat(in.blob) != ImageFormat::Unknown) {
        std::string err;
        if (!tex->LoadImage(in.blob, &err)) throw Fault(err);
    } else {
        // Raw RGBA32 pixels (bottom row first), or an empty texture of the given size.
        int width = Int(f, "width", 0);
        int height = Int(f, "height", 0);
        // Negative sizes are ruled out first, since -1 cast to uint64_t would become a huge
        // number. The product is taken in 64 bits because a 32-bit int would overflow: 70000 by
        // 70000 is 4,900,000,000.
        if (width < 0 || height < 0 ||
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels)
            throw Fault("texture size out of range");
        if (in.blob.empty()) {
            tex->Resize(width, height);
        } else if (!tex->SetPixels32(width, height, in.blob)) {
            throw Fault("pixel data is neither PNG, JPEG nor raw RGBA of the given size");
        }
    }
    // The unique_ptr owns the texture up to here, so a throw above frees it and only a finished
    // object is handed over. The other asset makers keep the same order.
    return AdoptAsset(std::move(tex));
}

// A null result is not a Fault: it means no reference was stored, or the reference did not
// resolve, as when its bundle is not loaded.
Texture2D* ResolveTexture(Input& in, const json* ref) {
    if (!ref) return nullptr;
    TemplateContext ctx(&in.bundle);
    return ctx.Resolve<Texture2D>(*ref);
}

// Without a stored rect the whole texture is used, so 256 by 128 gives {0, 0, 256, 128}; without a
// texture either, the rect is value-initialised. Callers therefore resolve the texture first.
Rect ReadRect(const json* r, Texture2D* tex) {
    if (!r) return tex ? Rect{0, 0, float(tex->width()), float(tex->height())} : Rect{};
    float v[4];
    Floats(*r, v, 4, "rect");
    return {v[0], v[1], v[2], v[3]};
}

Vector2 ReadPivot(const json* p) {
    if (!p) return {0.5f, 0.5f};
    float v[2];
    Floats(*p, v, 2, "pivot");
    return {v[0], v[1]};
}

Object* MakeSprite(Input& in) {
    const json& f = in.entry.fields;
    Texture2D* tex = ResolveTexture(in, Field(f, "texture"));
    Rect rect = ReadRect(Field(f, "rect"), tex);
    auto s = std::make_unique<Sprite>();
    s->Set(Ref<Texture2D>(tex), rect, ReadPivot(Field(f, "pivot")),
           static_cast<float>(Number(f, "pixelsPerUnit", 100)));
    return AdoptAsset(std::move(s));
}

Object* MakeAtlas(Input& in) {
    auto atlas = std::make_unique<SpriteAtlas>();
    if (const json* list = Field(in.entry.fields, "sprites")) {
        if (!list->is_array()) throw Fault("\"sprites\" is not an array");
        // One malformed entry throws out of the loop and the whole atlas is dropped, so a partial
        // atlas is not returned.
        for (const json& s : *list) {
            if (!s.is_object()) throw Fault("atlas sprite is not an object");
            SpriteAtlas::Entry e;
            e.name = String(s, "name");
            Texture2D* tex = ResolveTexture(in, Field(s, "texture"));
            e.texture = Ref<Texture2D>(tex);
            e.rect = ReadRect(Field(s, "rect"), tex);
            e.pivot = ReadPivot(Field(s, "pivot"));
            e.pixelsPerUnit = static_cast<float>(Number(s, "pixelsPerUnit", 100));
            atlas->AddEntry(std::move(e));
        }
    }
    return AdoptAsset(std::move(atlas));
}

Object* MakeMaterial(Input& in) {
    auto m = std::make_unique<Material>(String(in.entry.fields, "shader", "Standard"));
    if (const json* props = Field(in.entry.fields, "properties")) {
        if (!props->is_object()) throw Fault("\"properties\" is not an object");
        for (auto it = props->begin(); it != props->end(); ++it) {
            const json& v = it.value();
            float f[4];
            // The integer test comes before the general one because is_number() is also true for
            // integers: 2 goes to SetInt, 2.0 to SetFloat.
            if (v.is_number_integer()) {
                m->SetInt(it.key(), Int(*props, it.key().c_str(), 0));
            } else if (v.is_number()) {
                m->SetFloat(it.key(), static_cast<float>(Number(*props, it.key().c_str(), 0)));
            } else if (TemplateContext::IsRef(v)) {
                m->SetTexture(it.key(), ResolveTexture(in, &v));
            } else if (v.is_object() && v.contains("color")) {
                // The contains test above is needed: operator[] on a const json requires the key
                // to exist.
                Floats(v["color"], f, 4, "color");
                m->SetColor(it.key(), Color{f[0], f[1], f[2], f[3]});
            } else if (v.is_object() && v.contains("vector")) {
                Floats(v["vector"], f, 4, "vector");
                m->SetVector(it.key(), Vector4{f[0], f[1], f[2], f[3]});
            } else {
                throw Fault("material property \"" + it.key() + "\" has no known kind");
            }
        }
    }
    return AdoptAsset(std::move(m));
}

// A "text" field wins over the blob even when it is an empty string. The blob is copied by length,
// so zero bytes inside it are kept.
Object* MakeText(Input& in) {
    std::string data;
    if (const json* t = Field(in.entry.fields, "text")) {
        if (!t->is_string()) throw Fault("\"text\" is not a string");
        data = t->get<std::string>();
    } else {
        data.assign(reinterpret_cast<const char*>(in.blob.data()), in.blob.size());
    }
    return AdoptAsset(std::make_unique<TextAsset>(std::string(), std::move(data)));
}

// Reads only the descriptive fields and ignores the blob; an entry with no fields gives length 0,
// frequency 44100 and 2 channels.
Object* MakeAudio(Input& in) {
    auto c = std::make_unique<AudioClip>();
    c->length = static_cast<float>(Number(in.entry.fields, "length", 0));
    c->frequency = Int(in.entry.fields, "frequency", 44100);
    c->channels = Int(in.entry.fields, "channels", 2);
    return AdoptAsset(std::move(c));
}

Object* MakeAnimation(Input& in) {
    auto c = std::make_unique<AnimationClip>();
    c->length = static_cast<float>(Number(in.entry.fields, "length", 0));
    c->frameRate = static_cast<float>(Number(in.entry.fields, "frameRate", 30));
    if (const json* l = Field(in.entry.fields, "loop")) {
        if (!l->is_boolean()) throw Fault("\"loop\" is not a bool");
        c->loop = l->get<bool>();
    }
    if (const json* events = Field(in.entry.fields, "events")) {
        if (!events->is_array()) throw Fault("\"events\" is not an array");
        for (const json& e : *events) {
            if (!e.is_object()) throw Fault("an event is not an object");
            AnimationEvent ev;
            ev.time = static_cast<float>(Number(e, "time", 0));
            ev.functionName = String(e, "functionName");
            ev.intParameter = Int(e, "intParameter", 0);
            ev.floatParameter = static_cast<float>(Number(e, "floatParameter", 0));
            ev.stringParameter = String(e, "stringParameter");
            c->events.push_back(std::move(ev));
        }
        // The sort is stable so that events sharing a time keep their stored order: times 0.5,
        // 0.2, 0.5 become 0.2, then the two 0.5 events as they were listed.
        std::stable_sort(
            c->events.begin(), c->events.end(),
            [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return AdoptAsset(std::move(c));
}

Object* MakeData(Input& in) {
    // Tests with contains, not Field, so an explicit null stays a JSON null while an absent "data"
    // becomes an empty object.
    json data = in.entry.fields.contains("data") ? in.entry.fields["data"] : json::object();
    std::string className = String(in.entry.fields, "class");
    auto& classes = DataClasses();
    // A registered class gets its typed object from its maker. An unregistered name still loads,
    // as a plain DataAsset that keeps the class name and the JSON.
    if (auto it = classes.find(className); it != classes.end()) {
        std::unique_ptr<DataAsset> typed = it->second(data);
        if (!typed) throw Fault("the data class " + className + " made nothing");
        return AdoptAsset(std::move(typed));
    }
    return AdoptAsset(
        std::make_unique<DataAsset>(std::string(), std::move(className), std::move(data)));
}

// The entry's own name stands in when no "shader" field is stored.
Object* MakeShader(Input& in) {
    return AdoptAsset(std::make_unique<Shader>(String(in.entry.fields, "shader", in.entry.name)));
}

Object* MakeVariants(Input& in) {
    auto v = std::make_unique<ShaderVariantCollection>();
    if (const json* list = Field(in.entry.fields, "shaders")) {
        if (!list->is_array()) throw Fault("\"shaders\" is not an array");
        for (const json& s : *list) {
            if (!s.is_string()) throw Fault("shader name is not a string");
            v->shaderNames.push_back(s.get<std::string>());
        }
    }
    return AdoptAsset(std::move(v));
}

std::vector<std::string> Names(const json& e, const char* key) {
    std::vector<std::string> out;
    const json* list = Field(e, key);
    if (!list) return out;
    if (!list->is_array()) throw Fault(std::string("\"") + key + "\" is not an array");
    for (const json& s : *list) {
        if (!s.is_string()) throw Fault("bundle name is not a string");
        out.push_back(s.get<std::string>());
    }
    return out;
}

// A missing list or hash in a bundle's record is stored as empty, while one of the wrong type
// fails the whole manifest.
Object* MakeManifest(Input& in) {
    auto m = std::make_unique<AssetBundleManifest>();
    if (const json* bundles = Field(in.entry.fields, "bundles")) {
        if (!bundles->is_object()) throw Fault("\"bundles\" is not an object");
        for (auto it = bundles->begin(); it != bundles->end(); ++it) {
            if (!it.value().is_object()) throw Fault("manifest entry is not an object");
            AssetBundleManifest::Entry e;
            e.all = Names(it.value(), "all");
            e.direct = Names(it.value(), "direct");
            e.hash = String(it.value(), "hash");
            m->Set(it.key(), std::move(e));
        }
    }
    return AdoptAsset(std::move(m));
}

// Builds the node tree under the shared template holder and returns the GameObject directly,
// without AdoptAsset. A null result from the builder is a failure whose reason is in `err`.
Object* MakeTemplate(Input& in) {
    const json* root = Field(in.entry.fields, "root");
    if (!root) throw Fault("template without \"root\"");
    TemplateContext ctx(&in.bundle);
    std::string err;
    GameObject* go = BuildTemplateNode(*root, TemplateHolder()->transform(), ctx, &err);
    if (!go) throw Fault(err);
    return go;
}

}  // namespace

// One row of the kind table. The prototype is mutable because callers hold a const Kind while
// KindAccepts fills it in on demand.
struct Kind {
    std::string name;
    std::function<Object*(Input&)> make;
    std::function<std::unique_ptr<Object>()> makePrototype;  // null for templates
    mutable std::unique_ptr<Object> prototype;
};

namespace {

// T must be default-constructible. Nothing is built here; the returned function makes the object
// when KindAccepts first needs it.
template <class T>
std::function<std::unique_ptr<Object>()> Proto() {
    return [] { return std::make_unique<T>(); };
}

using KindMap = std::map<std::string, Kind, std::less<>>;

KindMap MakeKinds() {
    KindMap m;
    auto add = [&m](std::string name, std::function<Object*(Input&)> make,
                    std::function<std::unique_ptr<Object>()> proto) {
        // The name is copied into the Kind before it is moved into the map key, so this line has
        // to come first.
        Kind k{name, std::move(make), std::move(proto), nullptr};
        m.emplace(std::move(name), std::move(k));
    };
    add("Texture2D", MakeTexture, Proto<Texture2D>());
    add("Sprite", MakeSprite, Proto<Sprite>());
    add("SpriteAtlas", MakeAtlas, Proto<SpriteAtlas>());
    add("Material", MakeMaterial, Proto<Material>());
    add("Shader", MakeShader, Proto<Shader>());
    add("ShaderVariantCollection", MakeVariants, Proto<ShaderVariantCollection>());
    add("TextAsset", MakeText, Proto<TextAsset>());
    add("AudioClip", MakeAudio, Proto<AudioClip>());
    add("AnimationClip", MakeAnimation, Proto<AnimationClip>());
    add("DataAsset", MakeData, Proto<DataAsset>());
    add("AssetBundleManifest", MakeManifest, Proto<AssetBundleManifest>());
    // The empty prototype function is what marks this kind as a template for KindAccepts.
    add("GameObject", MakeTemplate, nullptr);
    return m;
}

// The built-in kinds are added on first use, so RegisterAssetKind finds them already present and
// can replace one by name.
KindMap& Kinds() {
    static KindMap kinds = MakeKinds();
    return kinds;
}

}  // namespace

// The pointer stays valid while other kinds are added, since map nodes do not move, but
// registering the same name again erases its node.
const Kind* FindKind(std::string_view typeName) {
    auto& k = Kinds();
    auto it = k.find(typeName);
    return it == k.end() ? nullptr : &it->second;
}

// Kinds without a prototype function are answered from acceptsGameObject alone, so a query for
// Texture2D turns templates away. Other kinds are tested on one default-built prototype, made on
// the first query that needs it and reused afterwards.
bool KindAccepts(const Kind& kind, const AssetTypeQuery& query) {
    if (!kind.makePrototype) return query.acceptsGameObject;
    if (!query.accepts) return true;
    if (!kind.prototype) kind.prototype = kind.makePrototype();
    return query.accepts(kind.prototype.get());
}

// `entry` is an index into the bundle's asset list and must be in range, as it is not checked. A
// throwing maker gives a null object with the error text; a maker that returns null without
// throwing leaves the error empty.
KindBuildResult BuildKind(const Kind& kind, AssetBundle& bundle, size_t entry) {
    const auto& e = bundle.data().contents.assets[entry];
    Input in{bundle, e, bundle.data().Blob(e)};
    KindBuildResult r;
    try {
        r.object = kind.make(in);
        // Naming happens here for every kind, which is why makers can pass an empty name to the
        // constructors.
        if (r.object) r.object->SetName(e.name);
    } catch (const nlohmann::json::exception& ex) {
        r.error = ex.what();
    } catch (const std::exception& ex) {
        r.error = ex.what();
    }
    return r;
}

}  // namespace engine::detail

namespace engine {

// Registering a name again replaces its maker. The map is consulted at each build, so the change
// affects later loads only.
void RegisterDataClass(std::string className, DataClassMaker make) {
    detail::DataClasses()[std::move(className)] = std::move(make);
}

void RegisterAssetKind(std::string type,
                       std::function<std::unique_ptr<Asset>(const AssetKindInput&)> make,
                       std::function<std::unique_ptr<Object>()> prototype) {
    // Adapts the public maker to the table's signature. The context and input live on this call's
    // stack, so the maker must not keep references to them; a null asset is passed on as a null
    // object.
    auto build = [make = std::move(make)](detail::Input& in) -> Object* {
        TemplateContext ctx(&in.bundle);
        AssetKindInput input{in.bundle, in.entry.fields, in.blob, ctx};
        std::unique_ptr<Asset> asset = make(input);
        return asset ? detail::AdoptAsset(std::move(asset)) : nullptr;
    };
    auto& kinds = detail::Kinds();
    // Erasing first is required because emplace leaves an existing key untouched. It also discards
    // the old kind's cached prototype.
    kinds.erase(type);
    kinds.emplace(type, detail::Kind{type, std::move(build), std::move(prototype), nullptr});
}

}  // namespace engine
