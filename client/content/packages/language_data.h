#pragma once
// The unpacking screen's own texts by key and language area, carried by its template, for
// the time before the scripts and their texts exist.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace corva {

struct AreaText {
    std::string area;
    std::string text;

    template <class D>
    static void Describe(D& d) {
        d.Field("area", &AreaText::area);
        d.Field("text", &AreaText::text);
    }
};

struct LanguageText {
    std::string key;
    std::vector<AreaText> areaTextList;

    template <class D>
    static void Describe(D& d) {
        d.Field("key", &LanguageText::key);
        d.Field("areaTextList", &LanguageText::areaTextList);
    }
};

// The device languages the table knows; anything else reads as Unknown.
enum class SystemLanguage {
    Unknown,
    English,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    German,
    Spanish,
    Italian,
    Portuguese,
    Japanese,
    Korean,
    Thai,
    Indonesian,
    Vietnamese,
    French,
    Russian,
    Polish,
    Arabic,
    Turkish,
    Dutch,
    Swedish,
};

class LanguageData : public engine::Component {
  public:
    std::vector<LanguageText> languagesTextList;
    static const std::map<SystemLanguage, std::string>& _languageDict();
    static inline std::string defaultArea = "en";
    std::string _area;

    // The device's language. The engine stand-in reports none yet, so it is set here
    // (the command line and tests).
    static inline SystemLanguage systemLanguage = SystemLanguage::English;

    // The stored "gameLanguage", else the device language's area, else "en".
    static std::string GetArea();
    // The text of `key` in the current area, else in "en", else "".
    std::string GetLanguage(std::string_view key);

    static constexpr std::string_view kTypeName = "LanguageData";
    std::string_view TypeName() const override { return kTypeName; }

    // Not visible to the scripts; the template carries the text table.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("languagesTextList", &LanguageData::languagesTextList);
    }
};

}  // namespace corva
