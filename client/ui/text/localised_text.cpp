/*
 * Fills labels and pictures from language data when their components start. A label's key, and
 * those parameters that are keys themselves, go through the scripts' translation call, then
 * through FormatComposite, and the mesh text changes only if the key is found and the format fits.
 * LanguageTexture chooses a key for the application and asks the TextureData its instances share,
 * where a template wins over a picture. Both lookups try the current area before the default one.
 */
#include "client/ui/text/localised_text.h"

#include "client/content/packages/language_data.h"
#include "client/core/game_client.h"
#include "client/scripting/game_helper.h"
#include "client/ui/text/composite_format.h"
#include "engine/assets/resources.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

// A script error is caught and logged here and becomes an empty result, so it cannot escape
// through Start or ApplayKey.
std::optional<std::string> Translate(const std::string& key) {
    try {
        return GameHelper::InvokeLuaFunction<std::string>("GetLanguage", key);
    } catch (const std::exception& e) {
        engine::Log::Error("LanguageText: GetLanguage(\"" + key + "\") failed: " + e.what());
        return std::nullopt;
    }
}

}  // namespace

void LanguageText::Awake() {
    if (!text) text = gameObject()->GetComponent<engine::MeshText>();
}

void LanguageText::Start() {
    if (!key.empty()) ApplayKey(key);
}

void LanguageText::ApplayKey(const std::string& k) {
    engine::MeshText* label = text.get();
    if (!label) return;
    auto found = Translate(k);
    if (!found) {
        engine::Log::Warning("LanguageText: no text for the key \"" + k + "\"");
        return;
    }
    std::string result = *found;
    if (!paramList.empty()) {
        std::vector<std::string> params;
        // A parameter without a translation still adds an empty string; leaving it out would shift
        // the later ones, and "{1}" would show what belongs to "{2}".
        for (const auto& p : paramList) {
            if (p.type == LanguageParamType::Language)
                params.push_back(Translate(p.value).value_or(""));
            else
                params.push_back(p.value);
        }
        values = params;
        auto formatted = FormatComposite(result, values);
        if (!formatted) {
            // The label keeps what it showed.
            engine::Log::Warning("LanguageText: the text of \"" + k +
                                 "\" does not fit its parameters: " + result);
            return;
        }
        result = *formatted;
    }
    value = result;
    label->SetText(value);
}

std::optional<std::string> TextureData::GetTexture(std::string_view key) const {
    const std::string area = LanguageData::GetArea();
    for (const auto& entry : languagesTextureList) {
        // Entries may repeat a key: when one has neither the current nor the default area, the
        // search goes on to the next entry with that key.
        if (entry.key != key) continue;
        for (const auto& a : entry.areaTextureList)
            if (a.area == area) return a.texturePath;
        for (const auto& a : entry.areaTextureList)
            if (a.area == LanguageData::defaultArea) return a.texturePath;
    }
    return std::nullopt;
}

engine::GameObject* TextureData::GetRes(std::string_view key) const {
    const std::string area = LanguageData::GetArea();
    for (const auto& entry : languagesTextureList) {
        if (entry.key != key) continue;
        const AreaTexture* pick = nullptr;
        // Rows with an empty resPath are passed over, so an area that has only a picture falls
        // back to the default area's template.
        for (const auto& a : entry.areaTextureList)
            if (!pick && a.area == area && !a.resPath.empty()) pick = &a;
        for (const auto& a : entry.areaTextureList)
            if (!pick && a.area == LanguageData::defaultArea && !a.resPath.empty()) pick = &a;
        if (pick) return engine::Resources::Load<engine::GameObject>(pick->resPath);
    }
    return nullptr;
}

float LanguageTexture::GetFullScreenScale() {
    if (engine::Screen::height <= 0 || engine::Screen::width <= 0) {
        engine::Log::Error("LanguageTexture: the screen has no size; the scale stays 1");
        return 1;
    }
    // The cast comes before the division, which would otherwise drop the fraction. A 1024 x 768
    // screen gives 1.333 / 1.779 = 0.75, returned as 1 / 0.75 = 1.33.
    const float r =
        (static_cast<float>(engine::Screen::width) / engine::Screen::height) / (1334.0f / 750.0f);
    return r < 1 ? 1 / r : r;
}

std::string LanguageTexture::ChooseKey() const {
    // List order decides: an entry without a package name matches every application, so it hides
    // the entries after it, even an exact match.
    for (const auto& k : keyList)
        if (k.packageName.empty() || k.packageName == engine::Application::identifier) return k.key;
    return keyList.empty() ? std::string() : keyList.front().key;
}

void LanguageTexture::Start() {
    if (!textureData) {
        IGameClient* client = GameClient::Get();
        engine::GameObject* host = client ? client->clientObject() : nullptr;
        if (host) textureData = host->GetComponent<TextureData>();
    }
    if (keyList.empty()) return;
    const std::string key = ChooseKey();
    auto* raw = gameObject()->GetComponent<engine::RawImage>();
    if (!raw) return;
    TextureData* data = textureData.get();
    engine::GameObject* res = data ? data->GetRes(key) : nullptr;
    if (!res) {
        raw->SetEnabled(true);
        // Without a usable path or a loaded texture the RawImage keeps the texture it already has.
        auto path = data ? data->GetTexture(key) : std::nullopt;
        if (path && !path->empty()) {
            if (auto* tex = engine::Resources::Load<engine::Texture2D>(*path)) raw->SetTexture(tex);
        }
        return;
    }
    raw->SetEnabled(false);
    engine::Transform* t = raw->transform();
    // Children go from last to first so the remaining indices stay valid, and before the copy is
    // made, so the copy is not removed with them.
    for (int i = t->childCount() - 1; i >= 0; --i) engine::Destroy(t->GetChild(i)->gameObject());
    engine::GameObject* copy = engine::GameObject::Instantiate(res, t, false);
    copy->transform()->SetLocalPosition({0, 0, 0});
    const float s = GetFullScreenScale();
    copy->transform()->SetLocalScale({s, s, s});
}

char16_t InputFieldEmojiRemover::ValidateInput(const std::u16string&, int, char16_t addedChar) {
    // The halves of a pair arrive as separate units and each is refused: U+1F600 comes as D83D and
    // DE00. Symbols inside the Basic Multilingual Plane, such as U+2600, pass.
    return engine::IsSurrogate(addedChar) ? char16_t{0} : addedChar;
}

void InputFieldEmojiRemover::Start() {
    if (auto* field = gameObject()->GetComponent<engine::MeshTextInputField>())
        field->onValidateInput = &InputFieldEmojiRemover::ValidateInput;
}

}  // namespace corva::ui
