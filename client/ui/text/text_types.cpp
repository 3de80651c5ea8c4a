/*
 * Makes the text components known to the engine and to Lua, supplies a fallback "emoji" asset, and
 * clears the state the components share. Registration and script binding are two separate lists
 * kept by hand, so a new component needs a line in each list it belongs to. The three functions do
 * not call one another.
 */
#include "client/ui/text/text_types.h"

#include <string>

#include "client/ui/text/chinese_convert_letter.h"
#include "client/ui/text/emoji_text.h"
#include "client/ui/text/localised_text.h"
#include "client/ui/text/mix_text.h"
#include "client/ui/text/orvane_link_handler.h"
#include "client/ui/text/simple_typewriters.h"
#include "client/ui/text/text_fitting.h"
#include "client/ui/text/typewriter_effect.h"
#include "engine/assets/component_types.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/ui/font_metrics.h"
#include "lua/describe.h"

namespace corva::ui {

namespace {

// The built-in emoji table: code points, placeholder key, conversion flag, atlas cell.
constexpr const char* kEmojiTable =
    "code\tkey\tflag\tx\ty\tsize\n"
    "1F600\t[gr}\t1\t0\t0.875\t0.125\n"
    "1F602\t[jy}\t1\t0.125\t0.875\t0.125\n"
    "1F60D\t[hl}\t1\t0.25\t0.875\t0.125\n"
    "1F44D\t[ok}\t1\t0.375\t0.875\t0.125\n"
    "2764\t[ht}\t1\t0.5\t0.875\t0.125\n"
    "1F525\t[fr}\t1\t0.625\t0.875\t0.125\n"
    "1F389\t[pt}\t1\t0.75\t0.875\t0.125\n"
    "1F1E8-1F1F3\t[cn}\t1\t0.875\t0.875\t0.125\n";

}  // namespace

// TypingSoundPlayer, TextureData, LanguageTexture and InputFieldEmojiRemover appear in this list
// but not in BindText's list of types.
void RegisterTextTypes() {
    engine::ComponentTypes::Register<EmojiText>();
    engine::ComponentTypes::Register<OrvaneLinkHandler>();
    engine::ComponentTypes::Register<SpriteGraphic>();
    engine::ComponentTypes::Register<MixText>();
    engine::ComponentTypes::Register<TextFit>();
    engine::ComponentTypes::Register<ShrinkText>();
    engine::ComponentTypes::Register<TextSwitch>();
    engine::ComponentTypes::Register<TextWidthRange>();
    engine::ComponentTypes::Register<ORVTypewriterEffect>();
    engine::ComponentTypes::Register<TypingSoundPlayer>();
    engine::ComponentTypes::Register<TypewriterEffect>();
    engine::ComponentTypes::Register<TypeTextComponent>();
    engine::ComponentTypes::Register<LanguageText>();
    engine::ComponentTypes::Register<TextureData>();
    engine::ComponentTypes::Register<LanguageTexture>();
    engine::ComponentTypes::Register<InputFieldEmojiRemover>();
    // An asset already present under this name wins over the built-in table, and the same check
    // keeps a repeated call from registering over it.
    if (!engine::Resources::Has("emoji")) {
        // Hands over a factory, not an asset. The lambda captures nothing and the table is a
        // constant, so it can be run at any later time.
        engine::Resources::RegisterAsset("emoji", [] {
            return std::make_unique<engine::TextAsset>("emoji", std::string(kEmojiTable));
        });
    }
}

void BindText(lua::Module& m) {
    using HrefEvent = engine::Event<const std::string&>;
    // The event gets a script type of its own whose payload is one string. The lambdas give
    // AddListener and Invoke one plain signature each for the binder.
    lua::Class<HrefEvent>(m, "UIExpand.MixText.HrefClickEvent")
        .Method("AddListener",
                [](HrefEvent& e, const std::function<void(const std::string&)>& fn) {
                    e.AddListener(fn);
                })
        .Method("RemoveAllListeners", &HrefEvent::RemoveAllListeners)
        .Method("Invoke", [](HrefEvent& e, const std::string& v) { e.Invoke(v); });
    lua::BindType<EmojiText>(m);
    lua::BindType<OrvaneLinkHandler>(m);
    lua::BindType<SpriteGraphic>(m);
    lua::BindType<MixText>(m);
    lua::BindType<TextFit>(m);
    lua::BindType<ShrinkText>(m);
    lua::BindType<TextSwitch>(m);
    lua::BindType<TextWidthRange>(m);
    lua::BindType<ORVTypewriterEffect>(m);
    lua::BindType<TypewriterEffect>(m);
    lua::BindType<TypeTextComponent>(m);
    lua::BindType<LanguageText>(m);
    // Has its own Bind function, so it does not go through BindType like the components above.
    ChineseConvertLetter::Bind(m);
}

void ResetTextState() {
    EmojiText::ResetTables();
    // The table is static and shared by the LanguageTexture class, so it is reset here once and
    // not per object.
    LanguageTexture::textureData.Reset();
    engine::Fonts::Reset();
}

}  // namespace corva::ui
