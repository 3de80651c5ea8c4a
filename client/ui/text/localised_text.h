#pragma once
// Localised labels and text helpers: LanguageText fills a mesh text from a key through the
// scripts' "GetLanguage", with literal or translated parameters; TextureData and
// LanguageTexture show the picture or template that fits the player's language area (and the
// application); InputFieldEmojiRemover keeps characters outside the Basic Multilingual Plane
// out of a mesh-text input field. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace corva::ui {

class LanguageText : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LanguageText";
    std::string_view TypeName() const override { return kTypeName; }

    enum class LanguageParamType { Value = 1, Language = 2 };
    struct LanguageParam {
        LanguageParamType type = LanguageParamType::Value;
        std::string value;
        template <class D>
        static void Describe(D& d) {
            d.Field("type", &LanguageParam::type);
            d.Field("value", &LanguageParam::value);
        }
    };

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("key", &LanguageText::key);
        d.Stored("paramList", &LanguageText::paramList);
        d.Stored("text", &LanguageText::text);
        d.Method("GetKey", &LanguageText::GetKey);
        d.Method("ApplayKey", &LanguageText::ApplayKey);
    }

    std::string key;
    std::vector<LanguageParam> paramList;
    engine::Ref<engine::MeshText> text;
    std::string value;
    std::vector<std::string> values;

    const std::string& GetKey() const { return key; }
    void ApplayKey(const std::string& key);

    void Awake() override;
    void Start() override;
};

class TextureData : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TextureData";
    std::string_view TypeName() const override { return kTypeName; }

    struct AreaTexture {
        std::string area, texturePath, resPath;
        template <class D>
        static void Describe(D& d) {
            d.Field("area", &AreaTexture::area);
            d.Field("texturePath", &AreaTexture::texturePath);
            d.Field("resPath", &AreaTexture::resPath);
        }
    };
    struct LanguageTexture {
        std::string key;
        std::vector<AreaTexture> areaTextureList;
        template <class D>
        static void Describe(D& d) {
            d.Field("key", &LanguageTexture::key);
            d.Field("areaTextureList", &LanguageTexture::areaTextureList);
        }
    };

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("languagesTextureList", &TextureData::languagesTextureList);
    }

    std::vector<LanguageTexture> languagesTextureList;

    // The picture path for the current area (or "en"); none for unknown keys and areas.
    std::optional<std::string> GetTexture(std::string_view key) const;
    // The template for the current area, loaded from the built-in resources; null for none.
    engine::GameObject* GetRes(std::string_view key) const;
};

class LanguageTexture : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LanguageTexture";
    std::string_view TypeName() const override { return kTypeName; }

    struct LanguageKey {
        std::string key, packageName;
        template <class D>
        static void Describe(D& d) {
            d.Field("key", &LanguageKey::key);
            d.Field("packageName", &LanguageKey::packageName);
        }
    };

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("keyList", &LanguageTexture::keyList);
    }

    std::vector<LanguageKey> keyList;
    static inline engine::Ref<TextureData> textureData;

    // The cover scale of the screen against a 1334 x 750 design, never below 1.
    static float GetFullScreenScale();
    // The key for this application, or "" for an empty list.
    std::string ChooseKey() const;
    void Start() override;
};

class InputFieldEmojiRemover : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "InputFieldEmojiRemover";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    // The typed character, or 0 for a surrogate unit.
    static char16_t ValidateInput(const std::u16string& text, int charIndex, char16_t addedChar);
    void Start() override;
};

}  // namespace corva::ui
