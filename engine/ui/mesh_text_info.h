#pragma once
// The mesh text's layout as data: one record per character (a code point, or one inline
// sprite), with visibility, the index of its first vertex in its material's mesh and its
// corners; the meshes per material (text 0, sprites 1) with four vertices per visible
// character in the order bottom-left, top-left, top-right, bottom-right; the links of
// <link="id">...</link>; and the lines. Tags it knows (<b> <i> <u> <s> <size> <color>
// <material> <link> <sprite> <br>) take no character; unknown tags are text.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/layout.h"

namespace engine {

struct MeshCharacterInfo {
    char32_t character = 0;
    int index = 0;  // first UTF-16 unit in the label's text
    int stringLength = 1;
    bool isVisible = false;
    int vertexIndex = 0;
    int materialReferenceIndex = 0;
    int lineNumber = 0;
    float pointSize = 0;
    Vector3 bottomLeft, topLeft, topRight, bottomRight;
    Color32 color;
    bool isSprite = false;
    int spriteIndex = -1;
};

struct MeshLinkInfo {
    std::string linkId;  // UTF-8
    int linkTextfirstCharacterIndex = 0;
    int linkTextLength = 0;
    std::string GetLinkID() const { return linkId; }
};

struct MeshLineInfo {
    int firstCharacterIndex = 0;
    int lastCharacterIndex = -1;
    int characterCount = 0;
    float ascender = 0, descender = 0, width = 0;
};

struct MeshInfo {
    std::vector<Vector3> vertices;
    std::vector<Color32> colors32;
    std::vector<Vector2> uvs0;
    int vertexCount() const { return static_cast<int>(vertices.size()); }
};

struct MeshTextInfo {
    int characterCount = 0;
    std::vector<MeshCharacterInfo> characterInfo;
    std::vector<MeshLinkInfo> linkInfo;
    std::vector<MeshLineInfo> lineInfo;
    MeshInfo meshInfo[2];  // 0: the font's glyphs, 1: inline sprites
    int linkCount() const { return static_cast<int>(linkInfo.size()); }
    int lineCount() const { return static_cast<int>(lineInfo.size()); }
    float preferredWidth = 0, preferredHeight = 0;
    void Clear();
};

struct MeshTextSettings {
    const FontMetrics* font = nullptr;
    float fontSize = 36;
    Color color = Color::white();
    bool bold = false;
    bool italic = false;
    bool richText = true;
    bool wordWrapping = true;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Rect rect;  // local rectangle the text is laid out in
};

// Queries in the label's local space: the link whose character boxes hold the point (-1
// for none); the character whose box holds the point or lies nearest to it (-1 when there
// is none to choose).
int FindIntersectingLink(const MeshTextInfo& info, Vector2 localPoint);
int FindNearestCharacter(const MeshTextInfo& info, Vector2 localPoint, bool visibleOnly);

struct MeshTextLayout {
    static constexpr int kMaxTagLength = 256;
    static constexpr float kMaxSize = 500;
    static void Run(std::u16string_view text, const MeshTextSettings& s, MeshTextInfo& out);
};

}  // namespace engine
