#pragma once
// The client's own unpacking screen, shown before the scripts exist: a progress bar with a
// state line and a progress line, and a window with a title, a text and two buttons for the
// choice after a failed download. Built from the built-in template "Update/DecompressedUI";
// its widgets are kept here as plain data (texts, bar value, window state and actions).
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace corva {

class LanguageData;

class DecompressedUI {
  public:
    static constexpr std::string_view kTemplate = "Update/DecompressedUI";

    static DecompressedUI& GetInstance();

    // Builds the screen under "UI/Canvas"; false when the canvas or the template is missing.
    bool Open();
    void HideWindow();
    void UpdateProgress(float progress);
    void UpdateProgress(float progress, const std::string& barState,
                        const std::string& progressState);
    void ShowWindow(std::string_view sureTextKey, std::string_view cancelTextKey,
                    const std::string& contentRealText, std::function<void()> sureCall,
                    std::function<void()> cancelCall);
    void Close();

    // Also false once the screen object was destroyed behind its back.
    bool isOpen() const { return isOpen_ && _go.get() != nullptr; }
    engine::GameObject* gameObject() const { return _go.get(); }
    LanguageData* languageData() const;
    // The text of a key in the current area ("" without a table or text).
    std::string Text(std::string_view key) const;

    // What the widgets show.
    bool barPanelVisible() const;
    bool windowVisible() const;
    float barValue() const { return barValue_; }
    const std::string& barStateText() const { return barStateText_; }
    const std::string& barProgressText() const { return barProgressText_; }
    const std::string& windowTitle() const { return windowTitle_; }
    const std::string& windowText() const { return windowText_; }
    const std::string& sureButtonText() const { return sureButtonText_; }
    const std::string& cancelButtonText() const { return cancelButtonText_; }
    // A click on a window button runs its action.
    void ClickSure();
    void ClickCancel();

    // Loads and instantiates a built-in template by name; null when there is none. The
    // default builds the screen's stand-in template until the engine's built-in resources
    // serve it.
    static inline std::function<engine::GameObject*(std::string_view)> templateLoader;
    // The stand-in template: the named objects the screen binds, and English texts.
    static engine::GameObject* BuildStandInTemplate();

  private:
    DecompressedUI() = default;
    engine::GameObject* Child(std::string_view path) const;

    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::GameObject> barPanel;
    bool isOpen_ = false;
    float barValue_ = 0;
    std::string barStateText_;
    std::string barProgressText_;
    std::string windowTitle_;
    std::string windowText_;
    std::string sureButtonText_;
    std::string cancelButtonText_;
    std::function<void()> sureCall_;
    std::function<void()> cancelCall_;
};

// Fills "{0}", "{1}", ... of a text; "{0:0.0}" gives that many decimals.
std::string FormatText(std::string_view format, std::initializer_list<double> args);
// A float as the shortest text that reads back the same.
std::string FloatText(float value);

}  // namespace corva
