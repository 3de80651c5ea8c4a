#pragma once
// A legacy label that draws emoji from an atlas in place of placeholder keys ("[ab1}") and
// turns <a href=...>...</a> into coloured, underlined, clickable spans. Unicode emoji found in
// the "emoji" table convert to their keys first. Emoji and link positions are both counted in
// the text the generator draws, through the generator's own quad of each unit, so they stay
// on their glyphs whatever markup comes before them. Text whose links do not parse is shown
// as plain text. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace corva::ui {

struct EmojiInfo {
    float x = 0, y = 0, size = 0;
};

struct HrefBound {
    engine::Rect selectBound;
    engine::Rect textBound;
};

struct HrefInfo {
    int startIndex = 0;
    int endIndex = 0;  // inclusive
    std::string name;
    engine::Color color{0, 0, 0, 0};
    bool expand = true;
    std::vector<HrefBound> boxes;
    // The link text's units in the drawn text, [first, last).
    int firstUnit = 0, lastUnit = 0;
};

// A label's text made ready to draw: emoji as keys, links as colour tags, then every
// placeholder as one "%" (the display text); emoji and links located in the display text.
struct EmojiRewrite {
    std::u16string output;
    std::u16string display;
    std::vector<std::pair<int, EmojiInfo>> emoji;  // display position, cell
    std::vector<HrefInfo> links;
    bool plain = false;  // a link did not parse: the text stays as written
};

class EmojiText : public engine::Text, public engine::IPointerClickHandler {
  public:
    static constexpr std::string_view kTypeName = "EmojiText";
    std::string_view TypeName() const override { return kTypeName; }
    using VoidOnHrefClick = std::function<void(const std::string&)>;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Text>();
        d.Method("SetUITextThatHasEmoji", [](EmojiText&, const std::string& s) {
            return ToUtf8(SetUITextThatHasEmoji(FromUtf8(s)));
        });
        d.ScriptProperty("emojiText", [](const EmojiText& t) { return ToUtf8(t.emojiText()); });
        d.Method("SetTextAlignment", &EmojiText::SetTextAlignment);
        d.Method("SetVerticesDirty", &EmojiText::SetVerticesDirtyMy);
        d.Method("OnPointerClick", [](EmojiText& t, engine::PointerEventData* e) {
            if (e) t.OnPointerClick(*e);
        });
        d.ScriptField("onHrefClick", &EmojiText::onHrefClick);
    }

    static constexpr float HREF_EXPAND_X = 0.2f;
    static constexpr float HREF_EXPAND_Y = 1.0f;
    static constexpr int BASE_FONT_SIZE = 20;
    static constexpr engine::Vector3 UNDERLINE_OFFSET{0, -1, 0};

    VoidOnHrefClick onHrefClick;

    // The class-wide tables, loaded once from the built-in text asset "emoji".
    static const std::map<std::u16string, EmojiInfo>& EmojiIndex();
    static const std::map<std::u16string, std::u16string>& EmojiNameToIndex();
    // Parses a table (header row, then code points, key, flag, x, y, size by tabs).
    static void LoadEmojiTable(std::string_view tsv);
    static void ResetTables();

    // The whole rewrite of a text for a label of the given colour (links without a colour
    // take it).
    static EmojiRewrite RewriteText(std::u16string_view text, engine::Color labelColor);
    // Unicode emoji of 4, 2 or 1 units replaced by their placeholder keys.
    static std::u16string SetUITextThatHasEmoji(std::u16string_view text);
    // The text with every placeholder as one "%".
    std::u16string emojiText() const;
    // The text after link rewriting, as handed to the generator before placeholders shrink.
    const std::u16string& outputText() const { return outputText_; }
    // What the generator draws.
    const std::u16string& displayText() const { return displayText_; }

    float preferredWidth() const override;
    float preferredHeight() const override;
    void SetTextAlignment();
    // Rewrites the links and marks the mesh dirty.
    void SetVerticesDirtyMy();
    void SetText(std::string t) override;

    void OnPointerClick(engine::PointerEventData& e) override;
    void Update() override;
    void OnDestroy() override;

    const std::vector<HrefInfo>& hrefInfos() const { return hrefInfos_; }
    const std::vector<engine::Ref<engine::Image>>& underLineList() const { return underLineList_; }
    bool needRefreshUnderline() const { return needRefreshUnderline_; }

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

  private:
    static std::string ToUtf8(const std::u16string& s);
    static std::u16string FromUtf8(const std::string& s);
    void Rewrite();
    void BuildBoxes(HrefInfo& link);
    void RefreshUnderlines();

    std::vector<engine::UIVertex> m_toFill;
    std::vector<engine::Ref<engine::Image>> underLineList_;
    std::u16string outputText_;
    std::u16string displayText_;
    // Display position -> emoji, for the placeholders of known keys.
    std::vector<std::pair<int, EmojiInfo>> emoji_;
    std::vector<HrefInfo> hrefInfos_;
    bool needRefreshUnderline_ = false;
    engine::Vector3 _underLineOffset{0, 0, 0};
    // What the last rewrite was made from.
    std::u16string rewrittenFrom_;
    engine::Color rewrittenColor_{-1, -1, -1, -1};
    bool rewritten_ = false;
};

}  // namespace corva::ui
