/*
 * Builds the unpacking screen as a tree of named scene objects and keeps what it shows in plain
 * members. Open attaches the template under the canvas and resets all state; UpdateProgress and
 * ShowWindow then fill the bar and the window, and Close destroys the tree. Parts are found by
 * path from the root, so the names in the template and in the lookups must agree. The window's two
 * actions are stored functions that ClickSure and ClickCancel run while the window is visible.
 * FormatText and FloatText turn numbers into text for the progress lines and the log.
 */
#include "client/content/packages/decompressed_ui.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "client/content/packages/language_data.h"
#include "client/core/screen_cover.h"
#include "client/core/service_slot.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"

namespace corva {

namespace {

// Returns the new child so that calls can be nested: MakeChild(MakeChild(inner, "bg"),
// "txtTipsDes") builds two levels.
engine::GameObject* MakeChild(engine::GameObject* parent, std::string name) {
    auto* go = engine::GameObject::CreateUI(std::move(name));
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

void AddText(LanguageData& data, std::string key, std::vector<AreaText> texts) {
    data.languagesTextList.push_back(LanguageText{std::move(key), std::move(texts)});
}

}  // namespace

// to_chars writes no terminating zero, so the string is built up to result.ptr. The shortest form
// of a float fits well within 32 characters: 0.1f gives "0.1".
std::string FloatText(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Copies plain text and replaces each field from "{" to the next "}". With the arguments 0.5,
// 12.34 and 50, "{1:0.0}MB / {2:0.0}MB" gives "12.3MB / 50.0MB". Bad input never throws: what
// cannot be filled stays in the text as written.
std::string FormatText(std::string_view format, std::initializer_list<double> args) {
    std::vector<double> values(args);
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '{') {
            out += c;
            continue;
        }
        const size_t close = format.find('}', i);
        // An opening brace without a closing one ends the parsing, and the rest is copied as it
        // stands.
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        std::string_view field = format.substr(i + 1, close - i - 1);
        std::string_view pattern;
        if (auto colon = field.find(':'); colon != std::string_view::npos) {
            pattern = field.substr(colon + 1);
            field = field.substr(0, colon);
        }
        size_t index = 0;
        auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), index);
        // The index must be a whole number within the arguments. "{x}", "{}" and, with two
        // arguments, "{2}" are copied unchanged, braces included.
        if (ec != std::errc() || ptr != field.data() + field.size() || index >= values.size()) {
            out.append(format.substr(i, close - i + 1));
        } else if (pattern.empty()) {
            // Narrowed back to float first: 0.1f widened to double is 0.10000000149..., and the
            // shortest float text is "0.1" again.
            out += FloatText(static_cast<float>(values[index]));
        } else {
            // A '%' in the pattern shows the value as a percentage: times 100, then the sign.
            const size_t percent = pattern.find('%');
            const std::string_view number = pattern.substr(0, percent);
            const std::string_view suffix =
                percent == std::string_view::npos ? std::string_view() : pattern.substr(percent);
            const size_t dot = number.find('.');
            // Only the number of characters after the dot matters: "0.0" has 3 - 1 - 1 = 1
            // decimal, "0" has none. So "{0:0.0%}" with 0.256 takes "0.0" as the number and "%" as
            // the suffix and gives "25.6%".
            const int decimals =
                dot == std::string_view::npos ? 0 : static_cast<int>(number.size() - dot - 1);
            const double value =
                percent == std::string_view::npos ? values[index] : values[index] * 100;
            char buffer[64];
            // snprintf rounds to the decimals and stops at the buffer's end, so a very large value
            // is cut short and cannot overrun it.
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
            out += buffer;
            out += suffix;
        }
        // Continues at the closing brace; the loop's increment then steps past it.
        i = close;
    }
    return out;
}

DecompressedUI& DecompressedUI::GetInstance() {
    static ServiceSlot<DecompressedUI> instance;
    // The constructor is private, so the object is made with new inside this member;
    // std::make_unique could not reach it.
    return *instance.Get([] { return std::unique_ptr<DecompressedUI>(new DecompressedUI()); });
}

// Returns a tree without a parent, which Open then attaches to the canvas. Open, the window
// methods and the visibility checks find "BarBg", "BG", "BG/Internal" and "WindowBg" by these
// names, so renaming one here disconnects it.
engine::GameObject* DecompressedUI::BuildStandInTemplate() {
    auto* root = engine::GameObject::CreateUI("DecompressedUI");
    auto* data = root->AddComponent<LanguageData>();
    AddText(*data, "Title", {{"en", "Notice"}, {"cn", "提示"}});
    AddText(*data, "Retry", {{"en", "Retry"}, {"cn", "重试"}});
    AddText(*data, "Quit", {{"en", "Quit"}, {"cn", "退出"}});
    AddText(*data, "DownloadObbFailed",
            {{"en", "Downloading the game data failed. Please check your network and retry."}});
    AddText(*data, "UnzipState", {{"en", "Unpacking game resources (no data is used)"}});
    AddText(*data, "UnzipProgress", {{"en", "{0:0%}"}});
    AddText(*data, "VerifyObbState", {{"en", "Verifying game data..."}});
    AddText(*data, "DownloadObbState", {{"en", "Downloading game data..."}});
    // Uses the second and third arguments, so a caller has to pass at least three values or "{2}"
    // stays visible in the text.
    AddText(*data, "DownloadObbProgress", {{"en", "{1:0.0}MB / {2:0.0}MB"}});
    AddText(*data, "ReadListFailed", {{"en", "The game data could not be read. Please retry."}});

    auto* bar = MakeChild(root, "BarBg");
    MakeChild(bar, "Bar");
    MakeChild(bar, "BarText");
    MakeChild(bar, "BarProgressText");
    auto* bg = MakeChild(root, "BG");
    // The background picture's own size; opening the screen scales it to cover.
    if (auto* r = dynamic_cast<engine::RectTransform*>(bg->transform()))
        r->SetSizeDelta({1600, 900});
    MakeChild(bg, "Internal");
    auto* window = MakeChild(root, "WindowBg");
    auto* inner = MakeChild(window, "Bg");
    MakeChild(MakeChild(inner, "bg"), "txtTipsDes");
    MakeChild(inner, "Text");
    MakeChild(MakeChild(inner, "Button_sure"), "Text");
    MakeChild(MakeChild(inner, "Button_cancel"), "Text");
    return root;
}

// Looks the object up anew on each call. It returns null when the screen is closed, its object is
// gone or the path does not exist, and callers test for that.
engine::GameObject* DecompressedUI::Child(std::string_view path) const {
    auto* go = _go.get();
    if (!go) return nullptr;
    auto* t = go->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

LanguageData* DecompressedUI::languageData() const {
    auto* go = _go.get();
    return go ? go->GetComponent<LanguageData>() : nullptr;
}

std::string DecompressedUI::Text(std::string_view key) const {
    auto* data = languageData();
    return data ? data->GetLanguage(key) : std::string();
}

// Each call creates a new object and points _go at it, so callers check isOpen() first. Both
// failure returns come before any member describing the screen changes.
bool DecompressedUI::Open() {
    auto* canvas = engine::GameObject::Find("UI/Canvas");
    if (!canvas) {
        engine::Log::Error("Can not find Canvas Object");
        return false;
    }
    if (!templateLoader) templateLoader = [](std::string_view) { return BuildStandInTemplate(); };
    engine::GameObject* go = templateLoader(kTemplate);
    if (!go) {
        engine::Log::Error("Can not find DecompressedUI Resource");
        return false;
    }
    go->transform()->SetParent(canvas->transform(), false);
    // Set before the lookups below, since Child and HideWindow search from _go.
    _go = engine::Ref<engine::GameObject>(go);
    auto* panel = Child("BarBg");
    barPanel = engine::Ref<engine::GameObject>(panel);
    // The bar stays hidden until the first UpdateProgress, so a screen opened just for the choice
    // window shows none.
    if (panel) panel->SetActive(false);
    barValue_ = 0;
    barStateText_.clear();
    barProgressText_.clear();
    windowTitle_.clear();
    windowText_.clear();
    sureButtonText_.clear();
    cancelButtonText_.clear();
    // Dropping the old actions also frees what they captured and keeps a click from running one
    // left by an earlier screen.
    sureCall_ = nullptr;
    cancelCall_ = nullptr;
    auto* bg = Child("BG");
    if (bg) {
        if (auto* internal = bg->transform()->Find("Internal"))
            internal->gameObject()->SetActive(false);
    }
    if (bg) CoverScreen(dynamic_cast<engine::RectTransform*>(bg->transform()));
    isOpen_ = true;
    HideWindow();
    return true;
}

bool DecompressedUI::barPanelVisible() const {
    auto* panel = barPanel.get();
    return panel && panel->activeSelf();
}

bool DecompressedUI::windowVisible() const {
    auto* window = Child("WindowBg");
    return window && window->activeSelf();
}

void DecompressedUI::HideWindow() {
    if (auto* window = Child("WindowBg")) window->SetActive(false);
}

void DecompressedUI::UpdateProgress(float progress) {
    if (auto* panel = barPanel.get(); panel && !panel->activeSelf()) panel->SetActive(true);
    engine::Log::Info("DecompressedUI:UpdateProgress(float progress):" + FloatText(progress));
    barValue_ = progress;
    // Clamped before the conversion: NaN or a huge value must not reach the int.
    double percent = std::floor(static_cast<double>(progress) * 100.0);
    if (std::isnan(percent) || percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    barProgressText_ = std::to_string(static_cast<int>(percent)) + "%";
}

// Both texts arrive finished from the caller and are stored unchanged, as is the value; nothing is
// limited here.
void DecompressedUI::UpdateProgress(float progress, const std::string& barState,
                                    const std::string& progressState) {
    if (auto* panel = barPanel.get(); panel && !panel->activeSelf()) panel->SetActive(true);
    engine::Log::Info(
        "DecompressedUI:UpdateProgress(float progress, string barState, string "
        "progressState) : " +
        FloatText(progress) + "  " + barState + "   " + progressState);
    barValue_ = progress;
    barStateText_ = barState;
    barProgressText_ = progressState;
}

// The button labels are looked up by key, while contentRealText is shown as it is. Without a
// window object nothing is stored, so neither action can run.
void DecompressedUI::ShowWindow(std::string_view sureTextKey, std::string_view cancelTextKey,
                                const std::string& contentRealText, std::function<void()> sureCall,
                                std::function<void()> cancelCall) {
    auto* window = Child("WindowBg");
    if (!window) return;
    window->SetActive(true);
    windowTitle_ = Text("Title");
    windowText_ = contentRealText;
    sureButtonText_ = Text(sureTextKey);
    cancelButtonText_ = Text(cancelTextKey);
    // Replaces the earlier actions: one pair is attached at a time.
    sureCall_ = std::move(sureCall);
    cancelCall_ = std::move(cancelCall);
}

// A click on a hidden window does nothing. The action is copied before it runs, because it may
// call ShowWindow or Open, which replace sureCall_ and would otherwise destroy the function while
// it is executing.
void DecompressedUI::ClickSure() {
    if (!windowVisible()) return;
    if (auto call = sureCall_) call();
}

// Works on a copy for the same reason as ClickSure; an empty action is skipped.
void DecompressedUI::ClickCancel() {
    if (!windowVisible()) return;
    if (auto call = cancelCall_) call();
}

// May be called on a closed screen, where there is nothing to destroy. The texts and actions stay
// stored until the next Open, but clicks are ignored because windowVisible() finds no window.
void DecompressedUI::Close() {
    if (auto* go = _go.get()) engine::Destroy(go);
    _go = {};
    barPanel = {};
    isOpen_ = false;
    engine::Log::Info("DecompressedUI:Close");
}

}  // namespace corva
