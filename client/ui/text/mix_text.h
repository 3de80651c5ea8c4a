#pragma once
// A legacy label whose text may hold quad tags, each a picture or an animated sprite-sheet
// frame from one texture, and links that show blue and report clicks. The label draws its
// glyphs; a SpriteGraphic on its object or below draws the pictures over the tags' glyphs
// from a second mesh. Tags and links find their glyphs through the generator's own quad of
// each unit. A tag whose numbers do not parse, or whose values are out of range, leaves the
// whole text as plain text (with a log line). Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/rect.h"
#include "engine/render/texture2d.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace corva::ui {

struct SpriteTagInfor {
    std::string type;
    int spIndex = 0;
    int strIndex = 0;
    engine::Vector2 size;
    int len = 0;
    int Length = 0;
};

struct SpriteDrawInfor {
    engine::Vector3 textpos;
    engine::Vector3 vertices[4];  // bottom-left, top-right, bottom-right, top-left
    engine::Vector2 uv[4];
    int triangles[6] = {0, 0, 0, 0, 0, 0};
    engine::Vector2 aniLen;
};

// The picture mesh a MixText hands to its SpriteGraphic.
struct SpriteMesh {
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector2> uv;
    std::vector<engine::Vector2> uv2;  // (len, index) of each sprite, four times
    std::vector<int> triangles;
};

class SpriteGraphic : public engine::Graphic {
  public:
    static constexpr std::string_view kTypeName = "SpriteGraphic";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.SpriteGraphic");
        d.template Base<engine::Graphic>();
        d.Field("tex", &SpriteGraphic::tex);
        d.Field("spSize", &SpriteGraphic::spSize);
        d.Property("aniLenght", &SpriteGraphic::aniLenght, &SpriteGraphic::SetAniLenght);
        d.ScriptProperty("mainTexture", [](const SpriteGraphic& g) { return g.mainTexture(); });
        d.Method("UpdateG", &SpriteGraphic::UpdateG);
    }

    engine::Ref<engine::Texture2D> tex;
    engine::Vector2 spSize{32, 32};
    int aniLenght() const { return m_aniLenght; }
    void SetAniLenght(int v) { m_aniLenght = v; }
    int m_aniLenght = 1;

    // `tex`, else the material's main texture, else a plain white one.
    engine::Texture2D* mainTexture() const override;
    void SetMeshAndChange(SpriteMesh mesh) { m_mesh = std::move(mesh); }
    bool hasWaitingMesh() const { return m_mesh.has_value(); }
    void UpdateG();

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

  private:
    std::optional<SpriteMesh> m_mesh;
    std::optional<SpriteMesh> last_;
};

class MixText : public engine::Text, public engine::IPointerClickHandler {
  public:
    static constexpr std::string_view kTypeName = "MixText";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.MixText");
        d.template Base<engine::Text>();
        d.Method("SetVerticesDirtyMy", &MixText::SetVerticesDirtyMy);
        d.Method("ForceUpdate", &MixText::ForceUpdate);
        d.Method("OnPointerClick", [](MixText& t, engine::PointerEventData* e) {
            if (e) t.OnPointerClick(*e);
        });
        d.ScriptProperty("onHrefClick", [](MixText& t) { return &t.m_OnHrefClick; });
    }

    struct HrefInfo {
        int startIndex = 0, endIndex = 0;
        std::string name;
        std::vector<engine::Rect> boxes;
        int firstUnit = 0, lastUnit = 0;
    };

    // Bounds on tag values, so outside text cannot cover the screen.
    static constexpr float kMaxSpriteSize = 512;
    static constexpr float kMaxWidthFactor = 16;
    static constexpr int kMaxLen = 255;

    engine::Event<const std::string&> m_OnHrefClick;

    void SetText(std::string t) override;
    void SetVerticesDirtyMy();
    void ForceUpdate();
    void OnPointerClick(engine::PointerEventData& e) override;
    void Awake() override;

    const std::vector<SpriteTagInfor>& listTagInfor() const { return listTagInfor_; }
    const std::vector<SpriteDrawInfor>& listSprite() const { return listSprite_; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::u16string& outputText() const { return m_OutputText; }
    SpriteGraphic* spriteGraphic() const { return m_spriteGraphic.get(); }

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

  private:
    void FindSpriteGraphic();

    std::vector<SpriteTagInfor> listTagInfor_;
    std::vector<SpriteDrawInfor> listSprite_;
    engine::Ref<SpriteGraphic> m_spriteGraphic;
    std::u16string m_OutputText;
    std::vector<HrefInfo> m_HrefInfos;
    bool lookedUp_ = false;
};

}  // namespace corva::ui
