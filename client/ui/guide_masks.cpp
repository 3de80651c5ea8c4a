/*
 * Draws a guide overlay with a rectangular hole over a target, and captures a blurred backdrop for
 * windows. UIMask's Update follows the target and marks the mesh dirty on a change, OnPopulateMesh
 * builds the frame around the hole, and the hit test lets the pointer through the hole. WindowMask
 * renders the main camera into its own texture when enabled, blurs it there and destroys it with
 * the component.
 */
#include "client/ui/guide_masks.h"

#include <string>

#include "engine/core/application.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::ui {

using engine::Vector2;
using engine::Vector3;

// ---- guide mask ----

namespace {
bool Usable(engine::RectTransform* target) {
    return target && target->gameObject() && target->gameObject()->activeInHierarchy();
}
}  // namespace

void UIMask::Update() {
    engine::Camera* ui = uiCamera.get();
    engine::RectTransform* target = targetRectTransform.get();
    if (!ui || !ui->gameObject() || !Usable(target)) {
        // The mesh is marked dirty only when validity changes, so losing the target costs one
        // rebuild, to an empty mesh, and not one per frame.
        if (_isValid) {
            _isValid = false;
            SetVerticesDirty();
        }
        return;
    }
    if (!_isValid) {
        _isValid = true;
        SetVerticesDirty();
    }
    const Vector3 pos = target->position();
    const Vector2 size = target->rect().size();
    if (pos == _targetPosition && size == _targetSize) return;
    _targetPosition = pos;
    // The target may be drawn by another camera than the mask: its own camera takes it to the
    // screen, and the UI camera takes that point into the mask's local space.
    engine::Camera* seen = orignCamera ? orignCamera.get() : ui;
    const Vector2 screen = engine::RectTransformUtility::WorldToScreenPoint(seen, pos);
    if (engine::RectTransform* own = rectTransform()) {
        Vector2 local;
        engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*own, screen, ui, local);
        _targetCenter = local;
    }
    _targetSize = size;
    SetVerticesDirty();
}

void UIMask::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    if (!_isValid) return;
    engine::RectTransform* own = rectTransform();
    if (!own) return;
    const engine::Rect rect = own->rect();
    const Vector2 pivot = own->pivot();
    const float w = rect.width, h = rect.height;
    // The mask's edges in its local space, where the pivot is the origin: width 200 and pivot 0.5
    // give L -100 and R 100.
    const float L = -pivot.x * w, B = -pivot.y * h, R = (1 - pivot.x) * w, T = (1 - pivot.y) * h;
    const float l = _targetCenter.x - _targetSize.x / 2, b = _targetCenter.y - _targetSize.y / 2;
    const float r = _targetCenter.x + _targetSize.x / 2, t = _targetCenter.y + _targetSize.y / 2;
    const engine::Color32 c = engine::Color32::From(color());
    // Four quads around the hole: left column, top piece, right column, bottom piece. The columns
    // have full height and the other two fill only between l and r, so nothing overlaps and a
    // translucent color stays even. With L -100, R 100, a target center of 20 and width 40, the
    // hole runs from 0 to 40.
    const Vector2 corners[16] = {{L, B}, {L, T}, {l, T}, {l, B}, {l, t}, {l, T}, {r, T}, {r, t},
                                 {r, B}, {r, T}, {R, T}, {R, B}, {l, B}, {l, b}, {r, b}, {r, B}};
    for (const Vector2& p : corners) vh.AddVert({p.x, p.y, 0}, c, engine::Vector4{});
    for (int q = 0; q < 4; ++q) {
        // Four vertices per quad: q 2 starts at 8 and gives triangles 8, 9, 10 and 10, 11, 8.
        const int s = 4 * q;
        vh.AddTriangle(s, s + 1, s + 2);
        vh.AddTriangle(s + 2, s + 3, s);
    }
}

bool UIMask::IsRaycastLocationValid(Vector2 sp, const engine::Camera* eventCamera) {
    engine::RectTransform* target = targetRectTransform.get();
    // Matches the empty mesh: without a usable target the mask blocks nothing.
    if (!Usable(target)) return false;
    const engine::Camera* seen = orignCamera ? orignCamera.get() : eventCamera;
    // Inside the hole the mask reports no hit, so the pointer can reach the target beneath.
    if (engine::RectTransformUtility::RectangleContainsScreenPoint(*target, sp, seen)) return false;
    // Runs from the hit test itself, for a tested point outside the hole, and not from a click
    // event.
    if (clickEventFun) {
        // A failing script callback must not break the hit test that asked.
        engine::Guarded(engine::LogType::Error, "UIMask.clickEventFun: ", [&] { clickEventFun(); });
    }
    return true;
}

void UIMask::SetCircleShape(Vector2 center, float radius) {
    engine::Material* m = material();
    // The default UI material is shared, so writing the circle into it would change other graphics
    // as well.
    if (m == &engine::Canvas::GetDefaultCanvasMaterial()) {
        engine::Log::Error("UIMask.SetCircleShape: \"" + gameObject()->name() +
                           "\" has no material of its own; the default UI material is kept");
        return;
    }
    m->SetVector("_Center", {center.x, center.y, 0, 0});
    m->SetFloat("_Slider", radius);
}

// ---- window backdrop ----

engine::RenderTexture* WindowMask::texture() {
    // Created on first use and then kept, so later changes of height or screen size do not alter
    // it.
    if (_texture) return _texture.get();
    if (height <= 0) {
        engine::Log::Error("WindowMask \"" + gameObject()->name() + "\": height " +
                           std::to_string(height) + " is no size; 188 is used");
        height = 188;
    }
    if (engine::Screen::height > 0) {
        // Keeps the screen's aspect: 1920 by 1080 with height 188 gives 334. Multiplying first
        // preserves the fraction until the division, and long long keeps the product from
        // overflowing.
        width = static_cast<int>(static_cast<long long>(engine::Screen::width) * height /
                                 engine::Screen::height);
    } else {
        engine::Log::Error("WindowMask \"" + gameObject()->name() +
                           "\": the screen has no height; the backdrop is made square");
        width = height;
    }
    // On a very narrow screen the division can truncate to 0, which is no texture size.
    if (width <= 0) width = 1;
    _texture = engine::NewAsset<engine::RenderTexture>(width, height, 0,
                                                       engine::RenderTextureFormat::ARGB32);
    if (image) image->SetTexture(_texture.get());
    return _texture.get();
}

// Blurs in place with the material's passes 0 and 1, going through a temporary because a texture
// cannot be read and written at once. width and height must already be set, which texture() does.
void WindowMask::Blur(engine::RenderTexture* source) {
    if (!source) return;
    engine::RenderTexture* tmp = engine::RenderTexture::GetTemporary(width, height);
    engine::Graphics::Blit(source, tmp, mat.get(), 0);
    engine::RenderTexture::SetActive(source);
    engine::GL::Clear(true, true, engine::Color::black());
    engine::Graphics::Blit(tmp, source, mat.get(), 1);
    engine::RenderTexture::ReleaseTemporary(tmp);
}

void WindowMask::CreateMask() {
    engine::Camera* world = engine::Camera::main();
    if (!world) {
        engine::Log::Warning("WindowMask \"" + gameObject()->name() +
                             "\": no world camera to take the backdrop from");
        return;
    }
    // Comes before Blur, as this call settles the size that the temporary is made with.
    engine::RenderTexture* rt = texture();
    world->targetTexture = rt;
    world->Render();
    Blur(rt);
    // Gives the camera back to the screen; otherwise its later frames would keep going into the
    // backdrop.
    world->targetTexture = nullptr;
}

void WindowMask::OnEnable() {
    engine::Camera* world = engine::Camera::main();
    if (!world) return;
    // A mask of 0 means the camera is drawing nothing at present. The saved mask is put back for a
    // single render and then 0 is restored; if a backdrop was already taken, it is kept.
    if (world->cullingMask == 0) {
        if (isInit) return;
        isInit = true;
        world->cullingMask = mainCameraCullingMask;
        CreateMask();
        world->cullingMask = 0;
        return;
    }
    // Remembers the live mask so that a later enable with the camera at 0 can use it.
    mainCameraCullingMask = world->cullingMask;
    CreateMask();
    isInit = true;
}

void WindowMask::OnDestroy() {
    if (_texture) engine::DestroyAsset(_texture.get());
}

}  // namespace corva::ui
