/*
 * Turns a JSON document of button style presets into an asset and hands the presets out by index.
 * FromJson checks the outer shape of the document, passes each element of the values array to
 * ReadPreset, and adds the element's position to an error that comes back. LoadBuiltIn sends the
 * built-in text down that path and stores the result in the manager's shared config, which the
 * lookups then read. Without a config, Count gives 0 and a preset lookup throws. ChangeToButtonEx
 * copies part of a preset onto a live button.
 */
#include "client/ui/button_ex_config.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "client/ui/button_ex.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"

namespace corva::ui {

namespace {

// An absent key keeps the fallback, but a key that is present must hold exactly four elements: [1,
// 0.5, 0] throws instead of getting a default fourth value.
engine::Color ColorAt(const nlohmann::json& o, const char* key, engine::Color fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_array() || it->size() != 4)
        throw std::runtime_error(std::string("\"") + key + "\" must be an array of four numbers");
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
            (*it)[3].get<float>()};
}

// Every key is optional, and a missing colour, multiplier or duration keeps the value
// ButtonExProperty starts with. A value that the JSON library cannot convert throws out of here.
ButtonExProperty ReadPreset(const nlohmann::json& o) {
    if (!o.is_object()) throw std::runtime_error("a preset must be an object");
    ButtonExProperty p;
    p.spritePath = o.value("spritePath", "");
    p.repair = o.value("repair", false);
    p.fontStyle = static_cast<engine::FontStyles>(o.value("fontStyle", 0));
    p.textNormalColor = ColorAt(o, "textNormalColor", p.textNormalColor);
    p.textDisableColor = ColorAt(o, "textDisableColor", p.textDisableColor);
    p.textShadowNormalColor = ColorAt(o, "textShadowNormalColor", p.textShadowNormalColor);
    p.textShadowDisableColor = ColorAt(o, "textShadowDisableColor", p.textShadowDisableColor);
    p.transition = static_cast<engine::Selectable::Transition>(o.value("transition", 1));
    if (auto c = o.find("colors"); c != o.end()) {
        p.colors.normalColor = ColorAt(*c, "normalColor", p.colors.normalColor);
        p.colors.highlightedColor = ColorAt(*c, "highlightedColor", p.colors.highlightedColor);
        p.colors.pressedColor = ColorAt(*c, "pressedColor", p.colors.pressedColor);
        p.colors.selectedColor = ColorAt(*c, "selectedColor", p.colors.selectedColor);
        p.colors.disabledColor = ColorAt(*c, "disabledColor", p.colors.disabledColor);
        p.colors.colorMultiplier = c->value("colorMultiplier", p.colors.colorMultiplier);
        p.colors.fadeDuration = c->value("fadeDuration", p.colors.fadeDuration);
    }
    if (auto s = o.find("spriteState"); s != o.end()) {
        p.spriteState.highlightedSprite = s->value("highlightedSprite", "");
        p.spriteState.pressedSprite = s->value("pressedSprite", "");
        p.spriteState.selectedSprite = s->value("selectedSprite", "");
        p.spriteState.disabledSprite = s->value("disabledSprite", "");
    }
    p.clickSound = o.value("clickSound", "");
    p.skipStyle = o.value("skipStyle", false);
    return p;
}

}  // namespace

// A null button is ignored. The sprite path, transition, colour block and sprite states are not
// applied here, so a caller that needs them reads them from the preset.
void ButtonExProperty::ChangeToButtonEx(ButtonEx* btn) const {
    if (!btn) return;
    btn->textNormalColor = textNormalColor;
    btn->textDisableColor = textDisableColor;
    btn->textShadowNormalColor = textShadowNormalColor;
    btn->textShadowDisableColor = textShadowDisableColor;
    btn->clickSound = clickSound;
    if (engine::MeshText* label = btn->controlText.get()) label->fontStyle = fontStyle;
}

ButtonExConfig* ButtonExConfig::FromJson(std::string_view text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("button presets: not JSON: ") + e.what());
    }
    // The object test has to come first, because value() throws a type error on anything but an
    // object.
    if (!doc.is_object() || doc.value("format", "") != "corva-button-presets")
        throw std::runtime_error("button presets: not a corva-button-presets file");
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_array())
        throw std::runtime_error("button presets: no \"values\" array");
    std::vector<ButtonExProperty> presets;
    // Positions count from 0, so an error in the second element is reported as "preset 1". One bad
    // preset rejects the whole document.
    for (size_t i = 0; i < values->size(); ++i) {
        try {
            presets.push_back(ReadPreset((*values)[i]));
        } catch (const std::exception& e) {
            throw std::runtime_error("button presets: preset " + std::to_string(i) + ": " +
                                     e.what());
        }
    }
    std::vector<std::string> obsolete;
    // This list is read leniently: a missing or non-array value gives an empty list, and elements
    // that are not strings are skipped.
    if (auto a = doc.find("obsoleteAudioList"); a != doc.end() && a->is_array())
        for (const auto& s : *a)
            if (s.is_string()) obsolete.push_back(s.get<std::string>());
    // The asset is created once all parsing has succeeded, so a throw above leaves no half-filled
    // asset behind.
    auto* config = engine::NewAsset<ButtonExConfig>();
    config->SetName("ButtonExConfig");
    config->values = std::move(presets);
    config->obsoleteAudioList = std::move(obsolete);
    return config;
}

// The returned reference points into the config's vector, so it must not be kept past a change of
// config or of its values.
const ButtonExProperty& ButtonExConfigManager::GetButtonExProperty(int index) {
    if (!config_ || index < 0 || index >= Count())
        throw std::out_of_range("ButtonExConfigManager: no preset " + std::to_string(index));
    return config_->values[static_cast<size_t>(index)];
}

// The empty list is static because a reference to it is returned and has to outlive the call.
const std::vector<std::string>& ButtonExConfigManager::GetObsoleteAudioList() {
    static const std::vector<std::string> none;
    return config_ ? config_->obsoleteAudioList : none;
}

int ButtonExConfigManager::Count() {
    return config_ ? static_cast<int>(config_->values.size()) : 0;
}

void ButtonExConfigManager::LoadBuiltIn() {
    auto* text = engine::Resources::Load<engine::TextAsset>("ButtonExPresets");
    if (!text) {
        engine::Log::Error("built-in button presets \"ButtonExPresets\" are missing");
        return;
    }
    try {
        // A throw from FromJson skips the assignment, which is how the earlier config survives.
        config_ = ButtonExConfig::FromJson(text->text());
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

}  // namespace corva::ui
