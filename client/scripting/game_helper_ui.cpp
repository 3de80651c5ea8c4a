// The scripting API's UI and screen-space members.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/screen_cover.h"
#include "client/scripting/game_helper.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "lua/binder.h"

namespace corva {

using engine::Vector2;
using engine::Vector3;

namespace {

// Lets scripts query and adjust UI elements: hit tests at a screen point, button listeners, text
// and layout changes, and conversions between world, screen and rectangle space. Need turns a null
// argument into an exception that names it and otherwise hands back a reference, so a call can be
// chained on it; some members quietly ignore null instead. The two corner members share the static
// buffer s_Corners, so a later call can overwrite what an earlier one left. BindUi wraps members
// whose Lua arguments or results need converting, such as functions into callbacks.
template <class T>
T& Need(T* p, const char* what) {
    if (!p) throw std::invalid_argument(std::string(what) + " is null");
    return *p;
}

}  // namespace

// Asks the current event system with the mouse position, so the test is not tied to one canvas.
// Without an event system the answer is false, and a single hit of whatever kind is enough for
// true.
bool GameHelper::IsPointerOverUIObject() {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return false;
    engine::PointerEventData data(es);
    data.position = engine::Input::mousePosition();
    std::vector<engine::RaycastResult> results;
    es->RaycastAll(data, results);
    return !results.empty();
}

// Tests one canvas through its own raycaster, at a position chosen by the caller and not read from
// the mouse. A null canvas or one without a GraphicRaycaster throws, so false here means that
// nothing was hit.
bool GameHelper::IsPointerOverUIObject(engine::Canvas* canvas, Vector2 screenPosition) {
    auto* raycaster = Need(canvas, "canvas").gameObject()->GetComponent<engine::GraphicRaycaster>();
    if (!raycaster)
        throw std::invalid_argument("IsPointerOverUIObject: the canvas \"" +
                                    canvas->gameObject()->name() + "\" has no GraphicRaycaster");
    engine::PointerEventData data(engine::EventSystem::current());
    data.position = screenPosition;
    std::vector<engine::RaycastResult> results;
    raycaster->Raycast(data, results);
    return !results.empty();
}

// The failures differ: a null root or a child without a Button throws, while a missing child is
// logged and the call returns. Listeners add up, so calling this twice for one button makes a
// click run both callbacks; ResetListener replaces them instead.
void GameHelper::AddButtonCallback(engine::Transform* root, std::string_view childName,
                                   std::function<void()> callback) {
    engine::Transform* child = Need(root, "root").Find(childName);
    if (!child) {
        engine::Log::Error("Can not find a child transform named:" + std::string(childName));
        return;
    }
    auto* button = child->gameObject()->GetComponent<engine::Button>();
    if (!button)
        throw std::invalid_argument("AddButtonCallback: \"" + std::string(childName) +
                                    "\" has no Button");
    button->onClick.AddListener(std::move(callback));
}

void GameHelper::ResetListener(engine::Button* button, std::function<void()> call) {
    if (!button) return;
    // Removal has to come first, or the new listener would be cleared along with the old ones.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(call));
}

// endValue is the amount that is added, not the number reached: with start 10 and end 50 the label
// shows 10 at progress 0, 35 at 0.5 and 60 at 1. The start value is written at once, so the label
// is right before the tween takes its first step.
engine::tween::Tween GameHelper::DONumber(engine::Text* target, int startValue, int endValue,
                                          float duration) {
    Need(target, "target").SetText(std::to_string(startValue));
    engine::Ref<engine::Text> label = target;
    // In 64 bits, so an overshooting ease or extreme values cannot overflow the sum.
    auto shown = [startValue, endValue](float p) {
        // Truncation drops the fraction towards zero, so 7 at half progress adds 3 and -7 adds -3.
        const double part = std::trunc(static_cast<double>(endValue) * p);
        // The clamp has to precede the cast, since converting a double outside the range of int is
        // undefined behaviour.
        const double v = std::clamp(static_cast<double>(startValue) + part,
                                    static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max()));
        return static_cast<int>(v);
    };
    return engine::tween::Tweens::Float(0.0f, 1.0f, duration,
                                        [label, shown](float p) {
                                            // The label is tested at each step because the tween
                                            // can still be running when the text is gone; such a
                                            // step then does nothing.
                                            if (label) label->SetText(std::to_string(shown(p)));
                                        })
        .SetTarget(target);
}

void GameHelper::SetTextAnchor(engine::Text* text, int anchor) {
    // The range is checked before the cast to the enum and before the null check, so a bad code is
    // logged even when text is null.
    if (anchor < 0 || anchor > 8) {
        engine::Log::Error("SetTextAnchor: " + std::to_string(anchor) +
                           " is no anchor code (0..8)");
        return;
    }
    Need(text, "text").alignment = static_cast<engine::TextAnchor>(anchor);
    // alignment is a plain field, so writing it does not by itself tell the text to rebuild its
    // geometry.
    text->SetVerticesDirty();
}

// The overflow mode stays on the component, so texts set later by other means are cut with an
// ellipsis too.
void GameHelper::SetTextWithEllipsis(engine::MeshText* textComponent, std::string_view value) {
    Need(textComponent, "textComponent").overflowMode = engine::TextOverflowModes::Ellipsis;
    textComponent->SetText(std::string(value));
}

// Switches a shader keyword on the font material. A null text throws, but a text without a font
// material is left alone without an error.
void GameHelper::SetTextKyeword(engine::MeshText* text, bool enable, std::string_view name) {
    engine::Material* m = Need(text, "text").fontMaterial();
    if (!m) return;
    if (enable)
        m->EnableKeyword(std::string(name));
    else
        m->DisableKeyword(std::string(name));
}

// The colour is read, changed and set as a whole, which keeps red, green and blue. A null image is
// ignored.
void GameHelper::SetAlpha(engine::Graphic* image, float alpha) {
    if (!image) return;
    engine::Color c = image->color();
    c.a = alpha;
    image->SetColor(c);
}

// The first argument is not used; only bg is passed on to be fitted to the screen.
void GameHelper::SetFullScreen(engine::GameObject*, engine::RectTransform* bg) {
    CoverScreen(bg);
}

// Only ever narrows: a rectangle 300 wide becomes 200 for size 200, but stays at 300 for size 400.
// The height is not touched.
void GameHelper::UIMatchWidth(engine::RectTransform* r, float size) {
    if (size < Need(r, "r").rect().width)
        r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, size);
}

void GameHelper::ForceRebuildLayoutImmediate(engine::RectTransform* rt) {
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

// Returns a reference to the shared buffer, so the next call here, or a world-space call of
// GetRectReferenceCorner, overwrites it. Copy the values to keep them.
std::array<Vector3, 4>& GameHelper::GetRectCorners(engine::RectTransform* gui, bool worldSpace) {
    if (worldSpace)
        Need(gui, "gui").GetWorldCorners(s_Corners);
    else
        Need(gui, "gui").GetLocalCorners(s_Corners);
    return s_Corners;
}

// Gives corner 0, the lower left, in the parent's space. The world branch takes it through world
// space, so the element's own rotation and scale count; without a parent the world corner itself
// is returned. This also overwrites s_Corners.
Vector3 GameHelper::GetRectReferenceCorner(engine::RectTransform* gui, bool worldSpace) {
    Need(gui, "gui");
    if (worldSpace) {
        gui->GetWorldCorners(s_Corners);
        if (engine::Transform* parent = gui->parent())
            return parent->InverseTransformPoint(s_Corners[0]);
        return s_Corners[0];
    }
    const engine::Rect r = gui->rect();
    // Offsets the corner by the local position and leaves rotation and scale out. With xMin -50,
    // yMin -20 and a local position of (100, 30, 0), the result is (50, 10, 0).
    return Vector3{r.xMin(), r.yMin(), 0} + gui->localPosition();
}

Vector3 GameHelper::WorldToScreenPoint(engine::Camera* camera, Vector3 pos) {
    return Need(camera, "camera").WorldToScreenPoint(pos);
}

// Goes through screen space: the world camera projects the point, its depth is dropped, and the UI
// camera maps the pixel into the parent's rectangle. The result is therefore relative to
// parentTransform, which has to be a RectTransform.
Vector2 GameHelper::TranslatePointFromWorldToUI(engine::Camera* cameraOfUI,
                                                engine::Camera* cameraOfWorld,
                                                engine::Transform* parentTransform,
                                                Vector3 worldPoint) {
    const Vector3 s = WorldToScreenPoint(cameraOfWorld, worldPoint);
    auto* rect = dynamic_cast<engine::RectTransform*>(&Need(parentTransform, "parentTransform"));
    if (!rect)
        throw std::invalid_argument("TranslatePointFromWorldToUI: the parent is no RectTransform");
    Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {s.x, s.y}, cameraOfUI,
                                                                     local);
    return local;
}

void GameHelper::BindUi(lua::Module& m) {
    using engine::Camera;
    using engine::RectTransform;
    using Fn = lua::Function<void()>;
    // An empty Lua function becomes an empty std::function, not a wrapper that would fail when
    // called. A real one is captured by value, so the callback keeps its own handle after the
    // binding call returns.
    auto listener = [](const Fn& fn) -> std::function<void()> {
        if (!fn) return nullptr;
        return [fn] { fn(); };
    };
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("IsPointerOverUIObject",
                [](std::optional<engine::Canvas*> canvas, std::optional<Vector2> pos) {
                    // One script name serves both overloads: without a canvas the mouse position
                    // is tested, and with one a missing position counts as (0, 0).
                    if (!canvas) return IsPointerOverUIObject();
                    return IsPointerOverUIObject(*canvas, pos.value_or(Vector2{}));
                })
        .Static("AddButtonCallback",
                [listener](engine::Transform* root, const std::string& name, const Fn& cb) {
                    AddButtonCallback(root, name, listener(cb));
                })
        .Static("ResetListener",
                [listener](engine::Button* button, const Fn& call) {
                    ResetListener(button, listener(call));
                })
        .Static("SetTextAnchor", &GameHelper::SetTextAnchor)
        .Static("SetTextWithEllipsis",
                [](engine::MeshText* t, const std::string& v) { SetTextWithEllipsis(t, v); })
        .Static("SetTextKyeword", [](engine::MeshText* t, bool enable,
                                     const std::string& name) { SetTextKyeword(t, enable, name); })
        .Static("SetAlpha", &GameHelper::SetAlpha)
        .Static("SetFullScreen", &GameHelper::SetFullScreen)
        .Static("UIMatchWidth", &GameHelper::UIMatchWidth)
        .Static("ForceRebuildLayoutImmediate", &GameHelper::ForceRebuildLayoutImmediate)
        // A table copy of the shared corners.
        .Static("GetRectCorners",
                [](RectTransform* gui, bool worldSpace) {
                    const auto& c = GetRectCorners(gui, worldSpace);
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Static("GetRectReferenceCorner", &GameHelper::GetRectReferenceCorner)
        .Static("WorldToScreenPoint", &GameHelper::WorldToScreenPoint)
        .Static("TranslatePointFromWorldToUI", &GameHelper::TranslatePointFromWorldToUI);
    // Reached as a method of the legacy label.
    lua::Class<engine::Text>(m, "Text").Method(
        "DONumber", [](engine::Text& t, int startValue, int endValue, float duration) {
            // The label arrives as a reference, so the null check in DONumber cannot fail on this
            // path. The tween is returned to the script.
            return DONumber(&t, startValue, endValue, duration);
        });
}

}  // namespace corva
