#pragma once
// Markers on component fields that tell an editor's inspector how to draw and check them.
// The running client never reads them; they exist so components and their stored field
// values keep their shape. Plain data.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/object.h"

namespace corva {

struct Attribute {
    virtual ~Attribute() = default;
};

// Base of the attributes that change how the inspector draws a field.
struct PropertyAttribute : Attribute {
    int order = 0;
};

// A header line above a field.
struct HeaderAttribute : PropertyAttribute {
    explicit HeaderAttribute(std::string header) : header(std::move(header)) {}
    std::string header;
};

// Constructors of property attributes by type and argument types: what the sub-drawer
// attribute builds its second attribute with. The attributes below are registered already.
class AttributeConstructors {
  public:
    using Factory = std::function<std::unique_ptr<PropertyAttribute>(const std::vector<std::any>&)>;

    template <class T, class... Args>
    static void Register() {
        static_assert(std::is_base_of_v<PropertyAttribute, T>);
        Add(typeid(T), {std::type_index(typeid(Args))...},
            [](const std::vector<std::any>& objects) {
                return Make<T, Args...>(objects, std::index_sequence_for<Args...>{});
            });
    }
    // The constructor of `type` taking exactly these argument types, or null.
    static const Factory* Find(std::type_index type, std::span<const std::type_index> argTypes);
    // Whether `type` is a registered property attribute.
    static bool IsPropertyAttribute(std::type_index type);

  private:
    template <class T, class... Args, size_t... I>
    static std::unique_ptr<PropertyAttribute> Make(const std::vector<std::any>& objects,
                                                   std::index_sequence<I...>) {
        return std::make_unique<T>(std::any_cast<const Args&>(objects[I])...);
    }
    static void Add(std::type_index type, std::vector<std::type_index> argTypes, Factory factory);
};

}  // namespace corva

namespace corva::CustomAttributes {

struct AssetPathAttribute : Attribute {
    explicit AssetPathAttribute(std::vector<std::string> extensions)
        : Extensions(std::move(extensions)) {}

    std::type_index ObjectType = typeid(engine::Object);
    bool AbsolutePath = false;
    std::vector<std::string> Extensions;
    std::string ParentFolder;
    bool RequireExistingPath = false;
    bool UseBackslashes = false;
    bool IncludeFileExtension = true;
};

}  // namespace corva::CustomAttributes

namespace corva {

struct EnumAttirbute : PropertyAttribute {
    explicit EnumAttirbute(std::string name) : name(std::move(name)) {}
    std::string name;
};

}  // namespace corva

namespace corva::Qz::CustomAttributes {

struct CustomLabelAttribute : PropertyAttribute {
    CustomLabelAttribute() = default;
    explicit CustomLabelAttribute(std::string label) : Label(std::move(label)) {}
    CustomLabelAttribute(std::string label, std::string tooltips)
        : Label(std::move(label)), Tooltips(std::move(tooltips)) {}

    std::string Label;
    std::string Tooltips;
};

struct ArrayAttribute : CustomLabelAttribute {
    using CustomLabelAttribute::CustomLabelAttribute;
};

struct AssetToFilePathAttribute : PropertyAttribute {
    explicit AssetToFilePathAttribute(std::string label) : Label(std::move(label)) {}
    // The extension is kept as ".ext" in lower case; an empty one is not kept.
    AssetToFilePathAttribute(std::string label, std::string_view assetExt);
    AssetToFilePathAttribute(std::string label, std::string tooltips, std::string_view assetExt);
    AssetToFilePathAttribute(std::string label, std::string tooltips, std::type_index assetType)
        : Label(std::move(label)), Tooltips(std::move(tooltips)), AssetType(assetType) {}

    std::string Label;
    std::string Tooltips;
    std::optional<std::type_index> AssetType;
    std::optional<std::string> AssetExt;
};

struct EnumLabelAttribute : HeaderAttribute {
    explicit EnumLabelAttribute(std::string header) : HeaderAttribute(std::move(header)) {}
};

struct IntPopupAttribute : CustomLabelAttribute {
    IntPopupAttribute(std::string label, std::vector<std::string> displayedOptions,
                      std::vector<int> optionValues)
        : CustomLabelAttribute(std::move(label)),
          DisplayedOptions(std::move(displayedOptions)),
          OptionValues(std::move(optionValues)) {}

    std::vector<std::string> DisplayedOptions;
    std::vector<int> OptionValues;
};

struct MaskFieldAttribute : CustomLabelAttribute {
    MaskFieldAttribute(std::string label, std::vector<std::string> displayedOptions)
        : CustomLabelAttribute(std::move(label)), DisplayedOptions(std::move(displayedOptions)) {}

    std::vector<std::string> DisplayedOptions;
};

struct PairedPropertyAttribute : CustomLabelAttribute {
    PairedPropertyAttribute(std::string leftField, std::string rightField)
        : LeftField(std::move(leftField)), RightField(std::move(rightField)) {}

    std::string LeftField;
    std::string RightField;
};

struct StringPopupAttribute : CustomLabelAttribute {
    StringPopupAttribute(std::string label, std::vector<std::string> displayedOptions,
                         std::vector<std::string> optionValues)
        : CustomLabelAttribute(std::move(label)),
          DisplayedOptions(std::move(displayedOptions)),
          OptionValues(std::move(optionValues)) {}

    std::vector<std::string> DisplayedOptions;
    std::vector<std::string> OptionValues;
};

// Draws a field with a second property attribute, built from `type` and `objects` through
// the constructor whose parameter types are the objects' types in order. A type that is no
// registered property attribute is ignored; a missing constructor logs "GetConstructor
// Error" and leaves SecondAttribute empty.
struct SubDrawerAttribute : Attribute {
    SubDrawerAttribute(std::type_index type, const std::vector<std::any>& objects);

    std::unique_ptr<PropertyAttribute> SecondAttribute;
};

}  // namespace corva::Qz::CustomAttributes
