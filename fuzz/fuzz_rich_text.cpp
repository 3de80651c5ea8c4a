// Rich text of labels from outside (chat): emoji conversion, the link rewrite, the legacy
// generator and the mesh-text layout on any text never crash, and the rewrite's emoji and
// link positions stay inside the text it draws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/ui/text/emoji_text.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/mesh_text_info.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool loaded = [] {
        corva::ui::EmojiText::LoadEmojiTable(
            "code\tkey\tflag\tx\ty\tsize\n1F600\t[sm}\t1\t0\t0\t0.125\n2764\t[ht}\t1\t0.125\t0\t"
            "0.125\n1F1E8-1F1F3\t[cn}\t1\t0\t0.125\t0.125\n");
        return true;
    }();
    (void)loaded;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    auto r = corva::ui::EmojiText::RewriteText(text, engine::Color::white());
    const int n = static_cast<int>(r.display.size());
    for (const auto& [pos, info] : r.emoji)
        if (pos < 0 || pos >= n || r.display[pos] != u'%') std::abort();
    for (const auto& l : r.links)
        if (l.firstUnit < 0 || l.lastUnit > n || l.firstUnit > l.lastUnit) std::abort();
    engine::TextGenerationSettings s;
    s.font = &engine::Fonts::Synthetic();
    s.fontSize = 20;
    s.generationExtents = {300, 200};
    engine::TextGenerator g;
    g.Populate(r.display, s);
    if (g.unitQuads().size() != r.display.size()) std::abort();
    if (g.vertexCount() % 4 != 0 || g.vertexCount() > 4 * (n + 1)) std::abort();
    engine::MeshTextSettings ms;
    ms.font = s.font;
    ms.rect = {0, 0, 300, 200};
    engine::MeshTextInfo info;
    engine::MeshTextLayout::Run(text, ms, info);
    if (info.characterCount > static_cast<int>(text.size())) std::abort();
    for (const auto& l : info.linkInfo)
        if (l.linkTextfirstCharacterIndex + l.linkTextLength > info.characterCount) std::abort();
    return 0;
}
