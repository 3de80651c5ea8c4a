/*
 * Exposes textures, sprites, shaders, materials, render textures and meshes to Lua scripts. Member
 * functions are bound directly where their signatures suit, and lambdas step in to fill in
 * optional arguments, convert colours, check sizes or copy out data. The constructors bound here
 * create their objects through NewAsset. Bad texture sizes are thrown as exceptions, whereas bad
 * mesh data is refused and logged by Mesh itself.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/math.h"
#include "engine/render/image_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_types.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "lua/binder.h"

namespace engine {

namespace {

// RenderTexture names Texture2D as its base and is registered after it; keep that order when
// adding classes.
void BindTexturesAndMaterials(lua::Module& m) {
    // Scripts work with the float Color, while GetPixel and SetPixel go through Color32, so a
    // colour may read back slightly different from what was set. Size, format and mipChain have no
    // setter here; filterMode and wrapMode do.
    lua::Class<Texture2D>(m, "Texture2D")
        .Base<Object>()
        .Enum("Format", {{"RGBA32", TextureFormat::RGBA32},
                         {"RGB24", TextureFormat::RGB24},
                         {"Alpha8", TextureFormat::Alpha8},
                         {"ARGB32", TextureFormat::ARGB32}})
        // A new texture belongs to the asset store, like every other asset.
        .Ctor([](int width, int height) {
            // The sign tests must come first: cast to uint64_t, -1 times -1 wraps round to 1 and
            // would pass the pixel limit. Widening both sides before multiplying keeps 100000 by
            // 100000 from overflowing an int. The limit is on total pixels, not on either side,
            // and a refused size creates no asset.
            if (width <= 0 || height <= 0 ||
                static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
                    engine::kMaxImagePixels) {
                throw std::invalid_argument("Texture2D size out of range: " +
                                            std::to_string(width) + "x" + std::to_string(height));
            }
            return engine::NewAsset<Texture2D>(width, height);
        })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Property("format", &Texture2D::format)
        .Method("GetPixel",
                [](const Texture2D& t, int x, int y) { return Color(t.GetPixel(x, y)); })
        .Method("SetPixel", [](Texture2D& t, int x, int y,
                               Color c) { t.SetPixel(x, y, engine::Color32::From(c)); })
        .Method("LoadImage",
                [](Texture2D& t, std::span<const uint8_t> data) { return t.LoadImage(data); })
        .Property("filterMode", &Texture2D::filterMode, &Texture2D::SetFilterMode)
        .Property("wrapMode", &Texture2D::wrapMode, &Texture2D::SetWrapMode)
        .Property("mipChain", &Texture2D::mipChain)
        .Method("SetPixels",
                [](Texture2D& t, const std::vector<Color>& c) { return t.SetPixels(c); })
        .Method("GetRawTextureData", &Texture2D::GetRawTextureData)
        .Method("Apply", &Texture2D::Apply)
        .Method("EncodeToPNG", &Texture2D::EncodeToPNG)
        .Method("EncodeToJPG", [](const Texture2D& t, std::optional<int> quality) {
            // A missing quality means 75, and others are pulled into 1 to 100: 0 becomes 1 and 250
            // becomes 100.
            return t.EncodeToJPG(std::clamp(quality.value_or(75), 1, 100));
        });

    // No constructor is bound, so scripts make sprites through Create, and the properties have no
    // setters.
    lua::Class<Sprite>(m, "Sprite")
        .Base<Object>()
        .Property("texture", &Sprite::texture)
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Static("Create", [](Texture2D* texture, Rect rect, std::optional<Vector2> pivot,
                             std::optional<float> pixelsPerUnit) {
            // Each default applies on its own: a script that passes only a pivot still gets 100
            // pixels per unit, and one that leaves out both gets the centre of the rect as pivot.
            return Sprite::Create(texture, rect, pivot.value_or(Vector2{0.5f, 0.5f}),
                                  pixelsPerUnit.value_or(100.0f));
        });

    // No constructor is bound here either; scripts get a shader by name through Find.
    lua::Class<Shader>(m, "Shader")
        .Base<Object>()
        .Static("Find", &Shader::Find)
        .Static("PropertyToID", &Shader::PropertyToID);

    // A material keeps only its shader's name, so reading shader looks it up again through Find,
    // and assigning one changes the name while properties and keywords stay. Building from another
    // material uses the copy constructor, which brings along queue, tiling, arrays and keywords as
    // well. The color and mainTexture properties are shortcuts to the "_Color" and "_MainTex"
    // entries, so they read and write the same values as GetColor and SetTexture with those names.
    lua::Class<Material>(m, "Material")
        .Base<Object>()
        .Ctor([](const Shader& shader) { return engine::NewAsset<Material>(shader.name()); })
        .Ctor([](const Material& other) { return engine::NewAsset<Material>(other); })
        .Property(
            "shader", [](const Material& mat) { return Shader::Find(mat.shaderName()); },
            [](Material& mat, const Shader& s) { mat.SetShaderName(s.name()); })
        .Property("color", &Material::color,
                  [](Material& mat, Color c) { mat.SetColor("_Color", c); })
        .Property("mainTexture", &Material::mainTexture,
                  [](Material& mat, Texture2D* t) { mat.SetTexture("_MainTex", t); })
        .Method("HasProperty", &Material::HasProperty)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetInt", &Material::SetInt)
        .Method("GetInt", &Material::GetInt)
        .Method("SetColor", &Material::SetColor)
        .Method("GetColor", &Material::GetColor)
        .Method("SetVector", &Material::SetVector)
        .Method("GetVector", &Material::GetVector)
        .Method("SetTexture", &Material::SetTexture)
        .Method("GetTexture", &Material::GetTexture)
        .Method("GetTexturePropertyNames", &Material::GetTexturePropertyNames)
        .Method("SetTextureScale", &Material::SetTextureScale)
        .Method("GetTextureScale", &Material::GetTextureScale)
        .Method("SetTextureOffset", &Material::SetTextureOffset)
        .Method("GetTextureOffset", &Material::GetTextureOffset)
        .Method("SetVectorArray",
                [](Material& mat, const std::string& name, const std::vector<Vector4>& values) {
                    // The list is copied into the material and replaces the whole earlier array of
                    // that name; a shorter list leaves no old tail behind.
                    mat.SetVectorArray(name, values);
                })
        .Method("GetVectorArray", &Material::GetVectorArray)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);

    // Render targets; what is drawn into them is logged (render_texture.h).
    lua::Class<RenderTexture>(m, "RenderTexture")
        .Base<Texture2D>()
        .Ctor([](int width, int height, int depth) {
            // Here each side is limited on its own, unlike Texture2D: 16384 by 16384 passes, 16385
            // by 1 does not. Depth is passed on without a check.
            if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
                throw std::invalid_argument("RenderTexture size out of range: " +
                                            std::to_string(width) + "x" + std::to_string(height));
            return engine::NewAsset<RenderTexture>(width, height, depth);
        })
        .Property("depth", &RenderTexture::depth)
        .Static("GetTemporary",
                [](int width, int height, std::optional<int> depth) {
                    // Leaving out the depth asks for 0, whereas the constructor above takes it as
                    // a plain argument.
                    return RenderTexture::GetTemporary(width, height, depth.value_or(0));
                })
        .Static("ReleaseTemporary", &RenderTexture::ReleaseTemporary);

    // The strings are the names scripts use, so renaming one breaks scripts even though the C++
    // value stays the same.
    lua::Enum(m, "FilterMode",
              {{"Point", FilterMode::Point},
               {"Bilinear", FilterMode::Bilinear},
               {"Trilinear", FilterMode::Trilinear}});
    lua::Enum(m, "TextureWrapMode",
              {{"Repeat", TextureWrapMode::Repeat},
               {"Clamp", TextureWrapMode::Clamp},
               {"Mirror", TextureWrapMode::Mirror},
               {"MirrorOnce", TextureWrapMode::MirrorOnce}});
}

// The property setters discard the bool that Mesh returns, so a script that assigns a bad list
// sees no result, only the logged error and unchanged data. The SetTriangles method does return
// it, which makes it the one to use when a script must know.
void BindMesh(lua::Module& m) {
    lua::Enum(m, "Rendering.IndexFormat",
              {{"UInt16", IndexFormat::UInt16}, {"UInt32", IndexFormat::UInt32}});
    // A new mesh has one empty sub-mesh and 16-bit indices. A script has to set indexFormat to
    // UInt32 before assigning more than 65535 vertices, and assign vertices before uv, colors and
    // triangles, which are checked against their count.
    lua::Class<Mesh>(m, "Mesh")
        .Base<Object>()
        .Ctor([] { return engine::NewAsset<Mesh>(); })
        .Method("Clear", &Mesh::Clear)
        .Property("vertexCount", &Mesh::vertexCount)
        .Property("subMeshCount", &Mesh::subMeshCount, &Mesh::SetSubMeshCount)
        .Property("bounds", &Mesh::bounds)
        .Property("indexFormat", &Mesh::indexFormat,
                  [](Mesh& mesh, IndexFormat f) { mesh.SetIndexFormat(f); })
        .Property(
            "vertices",
            [](const Mesh& mesh) {
                // The mesh hands out a view of its own storage, so the script gets a copy.
                // Changing an element of that copy does nothing to the mesh until the list is
                // assigned back.
                return std::vector<Vector3>(mesh.vertices().begin(), mesh.vertices().end());
            },
            [](Mesh& mesh, const std::vector<Vector3>& v) { mesh.SetVertices(v); })
        .Property(
            "uv",
            [](const Mesh& mesh) {
                // Empty when no uvs are set, which is also the case after new vertices of a
                // different count dropped them.
                return std::vector<Vector2>(mesh.uv().begin(), mesh.uv().end());
            },
            [](Mesh& mesh, const std::vector<Vector2>& v) { mesh.SetUVs(0, v); })
        .Property(
            "colors",
            [](const Mesh& mesh) {
                // Follows the same rule as uv: assigning an empty list removes the colours.
                return std::vector<Color>(mesh.colors().begin(), mesh.colors().end());
            },
            [](Mesh& mesh, const std::vector<Color>& c) { mesh.SetColors(c); })
        .Property(
            "triangles", [](const Mesh& mesh) { return mesh.triangles(); },
            [](Mesh& mesh, const std::vector<int>& t) {
                // Collapsing to one sub-mesh makes the assigned list the only one. With three
                // sub-meshes, only the first would be replaced, and the getter, which joins them
                // all, would still return the other two after it. It also restores sub-mesh 0 if
                // the count was 0.
                mesh.SetSubMeshCount(1);
                mesh.SetTriangles(t, 0);
            })
        .Method("SetTriangles",
                [](Mesh& mesh, const std::vector<int>& t, int subMesh,
                   std::optional<bool> calculateBounds) {
                    // Bounds are recalculated unless the script passes false.
                    return mesh.SetTriangles(t, subMesh, calculateBounds.value_or(true));
                })
        .Method("GetTriangles",
                [](const Mesh& mesh, int subMesh) {
                    // A sub-mesh index out of range gives an empty view, and so an empty list
                    // rather than an error.
                    auto t = mesh.GetTriangles(subMesh);
                    return std::vector<int>(t.begin(), t.end());
                })
        .Method("RecalculateBounds", &Mesh::RecalculateBounds);
}

}  // namespace

void BindRenderAssets(lua::Module& m) {
    // Neither group names a type the other registers, so their order is free.
    BindTexturesAndMaterials(m);
    BindMesh(m);
}

}  // namespace engine
