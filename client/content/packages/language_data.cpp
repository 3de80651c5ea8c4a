/*
 * Finds the text for a key in the player's language area. GetArea settles the area from the stored
 * setting, the device language or the default, and GetLanguage then searches the component's list
 * for it.
 */
#include "client/content/packages/language_data.h"

#include "client/core/key_value_store.h"

namespace corva {

const std::map<SystemLanguage, std::string>& LanguageData::_languageDict() {
    // Built on the first call and shared afterwards. Languages without an entry, such as Unknown
    // and Swedish, make GetArea return defaultArea.
    static const std::map<SystemLanguage, std::string> dict = {
        {SystemLanguage::English, "en"},
        {SystemLanguage::Chinese, "cn"},
        {SystemLanguage::ChineseSimplified, "cn"},
        {SystemLanguage::ChineseTraditional, "cnzh"},
        {SystemLanguage::German, "de"},
        {SystemLanguage::Spanish, "es"},
        {SystemLanguage::Italian, "it"},
        {SystemLanguage::Portuguese, "pt"},
        {SystemLanguage::Japanese, "jp"},
        {SystemLanguage::Korean, "ko"},
        {SystemLanguage::Thai, "th"},
        {SystemLanguage::Indonesian, "in"},
        {SystemLanguage::Vietnamese, "vi"},
        {SystemLanguage::French, "fr"},
        {SystemLanguage::Russian, "ru"},
        {SystemLanguage::Polish, "pl"},
        {SystemLanguage::Arabic, "ar"},
        {SystemLanguage::Turkish, "tr"},
        {SystemLanguage::Dutch, "nl"},
    };
    return dict;
}

std::string LanguageData::GetArea() {
    std::string stored = JSLib::KeyValueStore::GetString("gameLanguage", "");
    if (!stored.empty()) return stored;
    const auto& dict = _languageDict();
    if (auto it = dict.find(systemLanguage); it != dict.end()) return it->second;
    return defaultArea;
}

std::string LanguageData::GetLanguage(std::string_view key) {
    // Read again on each call, so a changed setting applies to the next text.
    _area = GetArea();
    for (const auto& entry : languagesTextList) {
        if (entry.key != key) continue;
        for (const auto& t : entry.areaTextList) {
            if (t.area == _area) return t.text;
        }
        // If the default area is missing as well, the outer loop goes on, so a later entry with
        // the same key can still supply the text.
        for (const auto& t : entry.areaTextList) {
            if (t.area == defaultArea) return t.text;
        }
    }
    return {};
}

}  // namespace corva
