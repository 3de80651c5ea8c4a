#pragma once
// Button style presets: one record per preset, the preset asset, and the manager that serves
// them by index. The built-in presets are a JSON file of ours (button_ex_presets.json),
// loaded into the manager at start-up.

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace lua {
class Module;
}

namespace corva::ui {

class ButtonEx;

struct SpriteStatePath {
    std::string highlightedSprite;
    std::string pressedSprite;
    std::string selectedSprite;
    std::string disabledSprite;
};

struct ButtonExProperty {
    std::string spritePath;
    bool repair = false;
    engine::FontStyles fontStyle = engine::FontStyles::Normal;
    engine::Color textNormalColor = engine::Color::white();
    engine::Color textDisableColor = engine::Color::white();
    engine::Color textShadowNormalColor = engine::Color::white();
    engine::Color textShadowDisableColor = engine::Color::white();
    engine::Selectable::Transition transition = engine::Selectable::Transition::ColorTint;
    engine::ColorBlock colors;
    SpriteStatePath spriteState;
    std::string clickSound;
    bool skipStyle = false;

    // The four text colours and the click sound; the label's font style when it has one.
    // No repaint: the caller runs SetButtonExProperty.
    void ChangeToButtonEx(ButtonEx* btn) const;
};

class ButtonExConfig : public engine::Asset {
  public:
    static constexpr std::string_view kTypeName = "ButtonExConfig";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<ButtonExProperty> values;
    std::vector<std::string> obsoleteAudioList;

    // Reads our preset file; a bad file throws std::runtime_error naming what is wrong.
    static ButtonExConfig* FromJson(std::string_view text);
};

class ButtonExConfigManager {
  public:
    static ButtonExConfig* config() { return config_.get(); }
    static void SetConfig(ButtonExConfig* c) { config_ = c; }
    // config.values[index]; an index outside 0..Count-1 throws std::out_of_range.
    static const ButtonExProperty& GetButtonExProperty(int index);
    static const std::vector<std::string>& GetObsoleteAudioList();
    // 0 without a config.
    static int Count();
    // Loads the built-in presets into config; logs and keeps the old config on a bad file.
    static void LoadBuiltIn();

    static void Bind(lua::Module& m);

  private:
    static inline engine::Ref<ButtonExConfig> config_;
};

// The text of the built-in preset file.
std::string_view BuiltInButtonPresets();

}  // namespace corva::ui
