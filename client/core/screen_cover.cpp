/*
 * Picks a size with the image's own aspect ratio that is at least as large as the canvas in both
 * directions. The canvas is taken to keep the reference height on screens wider than the reference
 * and the reference width on the rest.
 */
#include "client/core/screen_cover.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace corva {

using engine::Vector2;

namespace {

// The shortest text that reads back as the same float ("1728", "2133.3333").
std::string Number(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void CoverScreen(engine::RectTransform* bg) {
    engine::GameObject* canvasGo = engine::GameObject::Find("UI/Canvas");
    auto* scaler = canvasGo ? canvasGo->GetComponent<engine::CanvasScaler>() : nullptr;
    if (!bg || !scaler) return;
    const float w = bg->rect().width, h = bg->rect().height;
    const int sw = engine::Screen::width, sh = engine::Screen::height;
    const Vector2 ref = scaler->referenceResolution;
    // Zero sizes would make the cover scale NaN or infinite.
    if (!(w > 0) || !(h > 0) || sw <= 0 || sh <= 0 || !(ref.x > 0) || !(ref.y > 0)) {
        engine::Log::Error("SetFullScreen: nothing to scale (screen " + std::to_string(sw) + "x" +
                           std::to_string(sh) + ", image " + Number(w) + "x" + Number(h) +
                           ", reference " + Number(ref.x) + "x" + Number(ref.y) + ")");
        return;
    }
    const float a = w / h;
    const float r = static_cast<float>(sw) / static_cast<float>(sh);
    float W, H;
    // The canvas is ref.y high and r * ref.y wide here. With reference 1280x720, screen 2400x1080
    // and image 1920x1080, H = max(720, 900) = 900 and W = 1600, which just fills the width.
    if (r / (ref.x / ref.y) > 1) {
        H = std::max(ref.y, r * ref.y / a);
        W = a * H;
    } else {
        // The canvas is ref.x wide and ref.x / r high here, so W must reach a * ref.x / r for H to
        // cover that height.
        W = std::max(ref.x, a * ref.x / r);
        H = W / a;
    }
    engine::Log::Info("SetFullScreen:" + std::to_string(sw) + "x" + std::to_string(sh) + ":" +
                      Number(W) + "x" + Number(H) + " image:" + Number(w) + "x" + Number(h));
    bg->SetSizeDelta({W, H});
}

}  // namespace corva
