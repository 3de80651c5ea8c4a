/*
 * Declares components that switch UI and scene elements between prepared states by number. In a
 * value changer, ChangeToIndex tests the request once in UIChanger, stores the new index and then
 * calls the virtual SetIndexValue, which a subclass overrides to apply current() to what its
 * TargetList finds. The stored index ties these steps together, and ResetIndex clears it so that
 * the next call applies again. ButtonExChanger stands apart: it derives straight from
 * UIChangerBase and has presets in place of a values list. UIChangerGroup holds base references
 * and passes one index on to many changers.
 */
#pragma once
// Index-driven state changers: a changer holds one value per state and, told to go to state
// i, applies value i to its targets. A value is applied only for an index inside the list,
// a value that is set (for assets and objects) and an index that differs from the last one
// applied, so the same state given twice applies once. Targets are searched at the first
// apply and kept. Groups forward one index to many changers. Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "client/content/resource_node.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/timeline/playable_director.h"
#include "engine/timeline/timeline_asset.h"
#include "engine/ui/image.h"
#include "engine/ui/nine_slice_fill_image.h"
#include "engine/ui/text.h"

namespace corva::ui {

// Only declared here: TargetList<ButtonEx> can be a member without the full class, but code that
// calls its Get must see the definition, because the component search is instantiated there.
class ButtonEx;

// Lets a group or a script drive a changer without knowing its value type. It owns the remembered
// index and the target search; deciding whether a state is applied is left to the subclasses.
class UIChangerBase : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "UIChangerBase";
    // Virtual, so a base pointer reports the real class. A subclass must redeclare both kTypeName
    // and this override, or it goes by the name of its base.
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("ControlChildren", &UIChangerBase::ControlChildren);
        d.Field("index", &UIChangerBase::index);
        // A pointer to a virtual method still reaches the subclass override, so the value changers
        // do not register ChangeToIndex again.
        d.Method("ChangeToIndex", &UIChangerBase::ChangeToIndex);
        d.Method("ResetIndex", &UIChangerBase::ResetIndex);
    }

    // Also the components on every descendant, inactive ones included.
    bool ControlChildren = false;
    // The state last applied, -1 for none. A value put here from outside counts as already
    // applied, so a value changer then skips a ChangeToIndex with the same number.
    int index = -1;

    virtual void ChangeToIndex(int idx) { (void)idx; }
    // Forgets the state without touching the targets. With index 2 applied, ChangeToIndex(2) is
    // skipped; after ResetIndex the same call applies values[2] again, which is needed when other
    // code has altered the targets meanwhile.
    void ResetIndex() { index = -1; }

    // The components of kind T on this object (and its descendants with ControlChildren), in
    // hierarchy order; none found logs "{0} miss component {1}" once per search.
    template <class T>
    std::vector<engine::Ref<T>> GetTargetComponents() const {
        std::vector<T*> found = ControlChildren
                                    ? gameObject()->template GetComponentsInChildren<T>(true)
                                    : gameObject()->template GetComponents<T>();
        if (found.empty()) MissComponent(WantedName<T>());
        // The iterator pair builds the result and turns each raw pointer into a Ref. A search that
        // finds nothing gives an empty list, so a caller that loops over it does nothing.
        return {found.begin(), found.end()};
    }

  protected:
    void MissComponent(std::string_view wanted) const;
    template <class T>
    static std::string_view WantedName() {
        // Tested at compile time, so a target kind without kTypeName still builds. Such a kind is
        // logged under the fixed name below, so a new one should bring its own kTypeName.
        if constexpr (requires { T::kTypeName; })
            return T::kTypeName;
        else
            return "RectTransform";  // the one target kind without a registered name
    }
};

namespace changer_detail {
// Tells whether a list entry counts as not set: a null reference for types with get(), an empty
// text for strings. The branch follows from the type alone, so a new value type without get()
// counts as set whatever it holds.
template <class V>
bool IsEmptyValue(const V& v) {
    if constexpr (requires { v.get(); })
        return v.get() == nullptr;
    else if constexpr (std::is_same_v<V, std::string>)
        return v.empty();
    else
        return false;  // colours and vectors are never empty
}
}  // namespace changer_detail

// Adds the value list and the apply rules for one value type. It declares no Describe of its own:
// a subclass names UIChangerBase as its base there and must register values itself, or the list is
// not described.
template <class T>
class UIChanger : public UIChangerBase {
  public:
    std::vector<T> values;

    // A rejected call leaves index as it was. With three values, index 1 and values[2] null, the
    // calls 3, -1, 2 and 1 all do nothing, while 0 applies values[0]. Going back to 1 after the
    // skipped 2 needs no work, as 1 was never left.
    void ChangeToIndex(int idx) override {
        if (!HasIndexValue(idx) || idx == index) return;
        // Stored before applying, because SetIndexValue gets its value through current(), which
        // reads index.
        index = idx;
        SetIndexValue();
    }
    // The range tests come first because && stops there: values is not read for -1 or for an index
    // equal to its size.
    bool HasIndexValue(int idx) const {
        return idx >= 0 && idx < static_cast<int>(values.size()) &&
               !changer_detail::IsEmptyValue(values[static_cast<size_t>(idx)]);
    }
    // Applies values[index]; the generic changer applies nothing.
    virtual void SetIndexValue() {}

  protected:
    // Has no range test and relies on ChangeToIndex having accepted the index. It must not be
    // called while index is -1 or after values has been shortened below it.
    const T& current() const { return values[static_cast<size_t>(index)]; }
};

// A target list searched once, then kept (an empty result too).
template <class T>
struct TargetList {
    std::vector<engine::Ref<T>> items;
    // A flag of its own, since testing items for emptiness would repeat the search, and its log
    // line, on every apply when nothing was found.
    bool searched = false;
    // Only the first call reads the owner. ControlChildren must therefore be set before the first
    // apply, and components added later are not picked up.
    const std::vector<engine::Ref<T>>& Get(const UIChangerBase& owner) {
        if (!searched) {
            items = owner.GetTargetComponents<T>();
            searched = true;
        }
        return items;
    }
};

// Base of the groups: act on a list set in the template, or on every component of the
// group's kind under it, searched at first use and kept.
class UIGroupBase : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "UIGroupBase";
    std::string_view TypeName() const override { return kTypeName; }
    // No kind has the value 0, so a number left at zero names neither of them.
    enum class FindType { Custom = 1, FromChildren = 2 };

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Enum("FindType",
               {{"Custom", FindType::Custom}, {"FromChildren", FindType::FromChildren}});
        d.Field("findType", &UIGroupBase::findType);
    }

    FindType findType = FindType::Custom;
};

// Can mix changers of different value types, since each one checks the index against its own list.
// For index 2, a changer with three colours applies its last one while a changer with two sprites
// stays as it is.
class UIChangerGroup : public UIGroupBase {
  public:
    static constexpr std::string_view kTypeName = "UIChangerGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<UIGroupBase>();
        d.Field("index", &UIChangerGroup::index);
        d.Field("changers", &UIChangerGroup::changers);
        d.Method("ChangeToIndex", &UIChangerGroup::ChangeToIndex);
    }

    int index = -1;
    std::vector<engine::Ref<UIChangerBase>> changers;
    // Not registered in Describe, unlike changers, so it is state of the running object and not
    // template data.
    std::vector<engine::Ref<UIChangerBase>> _changers;

    // No test of its own: each changer keeps its own rules.
    void ChangeToIndex(int idx);

  private:
    bool searched_ = false;
};

class AnchoredPosChanger : public UIChanger<engine::Vector2> {
  public:
    static constexpr std::string_view kTypeName = "AnchoredPosChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &AnchoredPosChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::RectTransform> targets;
};

// A null controller counts as not set, so ChangeToIndex cannot be used to clear an Animator.
class AnimatorChanger : public UIChanger<engine::Ref<engine::RuntimeAnimatorController>> {
  public:
    static constexpr std::string_view kTypeName = "AnimatorChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &AnimatorChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::Animator> targets;
};

// The button style presets by index; the sprites load through the changer's resource node.
class ButtonExChanger : public UIChangerBase {
  public:
    static constexpr std::string_view kTypeName = "ButtonExChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        // A lambda, because ChangeToIndex is overloaded in this class and a plain member pointer
        // would be ambiguous. A null node picks the one-argument form.
        d.Method("ChangeToIndex", [](ButtonExChanger& c, int idx, ResourceNode* node) {
            if (node)
                c.ChangeToIndex(idx, node);
            else
                c.ChangeToIndex(idx);
        });
    }
    // This class does not derive from UIChanger, so none of its index tests are inherited; the
    // override has to bring its own.
    void ChangeToIndex(int idx) override;
    void ChangeToIndex(int idx, ResourceNode* node);

    engine::Ref<ResourceNode> resNode;
    TargetList<ButtonEx> btns;
    TargetList<engine::Image> images;

  private:
    // One load per preset, not per switch: references would otherwise pile up on the node.
    std::map<int, engine::Ref<engine::Sprite>> loaded_;
};

// Colours have no unset form, so a new index inside the list is applied whatever the colour, a
// fully transparent one included.
class ColorChanger : public UIChanger<engine::Color> {
  public:
    static constexpr std::string_view kTypeName = "ColorChanger";
    std::string_view TypeName() const override { return kTypeName; }
    enum class GraphicType { UIGraphic = 0, SpriteRender = 1 };
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Enum("GraphicType", {{"UIGraphic", GraphicType::UIGraphic},
                               {"SpriteRender", GraphicType::SpriteRender}});
        d.Field("values", &ColorChanger::values);
        d.Field("graphicType", &ColorChanger::graphicType);
    }
    void SetIndexValue() override;
    GraphicType graphicType = GraphicType::UIGraphic;
    // Two lists, because a TargetList serves one component type. A search runs on the first Get
    // and logs when it finds nothing, so the list for the other kind stays silent as long as its
    // Get is not called.
    TargetList<engine::Graphic> graphics;
    TargetList<engine::SpriteRenderer> spriteRenderers;
};

// The values are scene objects, so no target list is kept. A null entry is skipped and leaves the
// last state in place, so it cannot serve as a "none" state.
class GameObjectChanger : public UIChanger<engine::Ref<engine::GameObject>> {
  public:
    static constexpr std::string_view kTypeName = "GameObjectChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &GameObjectChanger::values);
    }
    void SetIndexValue() override;
};

class MaterialChanger : public UIChanger<engine::Ref<engine::Material>> {
  public:
    static constexpr std::string_view kTypeName = "MaterialChanger";
    std::string_view TypeName() const override { return kTypeName; }
    enum class GraphicType { Image = 0, Renderer = 1 };
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Enum("GraphicType", {{"Image", GraphicType::Image}, {"Renderer", GraphicType::Renderer}});
        d.Field("values", &MaterialChanger::values);
        d.Field("graphicType", &MaterialChanger::graphicType);
    }
    void SetIndexValue() override;
    // Starts at the nonzero kind, while ColorChanger and SpriteChanger start at 0. A changer added
    // from code to work on an Image must set this before its first apply.
    GraphicType graphicType = GraphicType::Renderer;
    TargetList<engine::Image> images;
    TargetList<engine::Renderer> renderers;
};

class MaterialColorChanger : public UIChanger<engine::Color> {
  public:
    static constexpr std::string_view kTypeName = "MaterialColorChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &MaterialColorChanger::values);
        d.Field("propertyName", &MaterialColorChanger::propertyName);
        d.Field("shared", &MaterialColorChanger::shared);
    }
    void SetIndexValue() override;
    std::string propertyName = "_Color";
    bool shared = false;
    int _propertyID = 0;
    TargetList<engine::Renderer> renderers;
};

class MeshChanger : public UIChanger<engine::Ref<engine::Mesh>> {
  public:
    static constexpr std::string_view kTypeName = "MeshChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &MeshChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::MeshFilter> filters;
};

// Unlike AnchoredPosChanger it has no target list and takes three-part vectors. The vector (0, 0,
// 0) counts as set and is applied.
class PosChanger : public UIChanger<engine::Vector3> {
  public:
    static constexpr std::string_view kTypeName = "PosChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &PosChanger::values);
    }
    void SetIndexValue() override;
};

// A size of (0, 0) counts as set, so it can be used as a collapsed state.
class RectSizeChanger : public UIChanger<engine::Vector2> {
  public:
    static constexpr std::string_view kTypeName = "RectSizeChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &RectSizeChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::RectTransform> targets;
};

class ScaleChanger : public UIChanger<engine::Vector3> {
  public:
    static constexpr std::string_view kTypeName = "ScaleChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &ScaleChanger::values);
    }
    void SetIndexValue() override;
};

class SpriteChanger : public UIChanger<engine::Ref<engine::Sprite>> {
  public:
    static constexpr std::string_view kTypeName = "SpriteChanger";
    std::string_view TypeName() const override { return kTypeName; }
    // 2 selects the nine-slice fill images.
    enum class GraphicType { Image = 0, SpriteRender = 1, NineSliceFill = 2 };
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Enum("GraphicType", {{"Image", GraphicType::Image},
                               {"SpriteRender", GraphicType::SpriteRender},
                               {"NineSliceFill", GraphicType::NineSliceFill}});
        d.Field("values", &SpriteChanger::values);
        d.Field("graphicType", &SpriteChanger::graphicType);
        d.Field("autoNativeSize", &SpriteChanger::autoNativeSize);
        // The way to bring in an empty sprite: ChangeToIndex skips empty entries, but replacing
        // the entry of the current state applies it at once.
        d.Method("ReplaceSprite", &SpriteChanger::ReplaceSprite);
        // The state is forgotten because its number now means another sprite. With 0 shown,
        // ExchangeSprite(0, 1) and then ChangeToIndex(0) applies the sprite that was at 1; had
        // index stayed 0, that call would be skipped.
        d.Method("ExchangeSprite", &SpriteChanger::ExchangeSprite);
        // Static, so one setting serves all SpriteChanger objects in the process and outlives any
        // single screen.
        d.StaticProperty(
            "defaultSprite", [] { return defaultSprite.get(); },
            [](engine::Sprite* s) { defaultSprite = engine::Ref<engine::Sprite>(s); });
    }
    void SetIndexValue() override;
    // Stores the sprite (an empty one too); applied at once when it is the current state.
    void ReplaceSprite(int idx, engine::Sprite* sprite);
    // Swaps two set entries and forgets the state; nothing is redrawn.
    void ExchangeSprite(int from, int to);

    GraphicType graphicType = GraphicType::Image;
    bool autoNativeSize = false;
    // Shown on images for an empty entry.
    static inline engine::Ref<engine::Sprite> defaultSprite;

    TargetList<engine::Image> images;
    TargetList<engine::SpriteRenderer> spriteRenderers;
    TargetList<engine::NineSliceFillImage> fillImages;

  private:
    void Apply(engine::Sprite* sprite);
};

// The mesh-text sprite asset of labels, by name.
class ORVSpriteAssetChanger : public UIChanger<std::string> {
  public:
    static constexpr std::string_view kTypeName = "ORVSpriteAssetChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        // An empty name counts as not set, so ChangeToIndex skips it and the labels keep their
        // last sprite asset.
        d.Field("values", &ORVSpriteAssetChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::MeshText> targets;
};

class TextureChanger : public UIChanger<engine::Ref<engine::Texture2D>> {
  public:
    static constexpr std::string_view kTypeName = "TextureChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &TextureChanger::values);
        d.Field("shaderProperty", &TextureChanger::shaderProperty);
    }
    void SetIndexValue() override;
    std::string shaderProperty = "_MainTex";
    TargetList<engine::Renderer> targets;
};

// A null timeline is skipped like other null assets, so a state that should play nothing needs a
// real, empty timeline.
class TimelineChanger : public UIChanger<engine::Ref<engine::TimelineAsset>> {
  public:
    static constexpr std::string_view kTypeName = "TimelineChanger";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<UIChangerBase>();
        d.Field("values", &TimelineChanger::values);
    }
    void SetIndexValue() override;
    TargetList<engine::PlayableDirector> targets;
};

}  // namespace corva::ui
