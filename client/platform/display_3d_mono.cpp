/*
 * Lets several UI displays take turns on one stage. OnEnable passes the component's own references
 * to Display, which finds or makes the stage on first use and then aims its camera at the caller's
 * texture. The display recorded last decides who may hide the stage again, in Release and
 * OnDestroy.
 */
#include "client/platform/display_3d_mono.h"

#include "client/platform/platform_settings.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"

namespace corva {

namespace {
constexpr engine::Vector3 kStagePosition{9000, 9000, 9000};
}  // namespace

void Display3DMono::Display(engine::GameObject* res, Display3DMono* current,
                            engine::RawImage* texture) {
    if (!res) return;
    if (!instance) {
        engine::GameObject* stage = engine::GameObject::Find("Loading_Scene(Clone)");
        if (!stage) stage = engine::GameObject::Instantiate(res);
        instance = stage;
        stage->transform()->SetPosition(kStagePosition);
        engine::Transform* child = stage->transform()->Find("Camera");
        // Looked up only when the stage is first taken. Without a camera the stage is still
        // activated, but nothing is drawn into the textures.
        camera = child ? child->gameObject()->GetComponent<engine::Camera>() : nullptr;
        if (!camera)
            engine::Log::Warning("Display3DMono: the stage \"" + stage->name() +
                                 "\" has no camera child \"Camera\"");
    }
    if (!instance || !current) return;
    // Recorded before the raw image is checked, so a display without one still counts as shown
    // last.
    currentDisplay = current;
    instance->SetActive(true);
    if (!current->renderTexture) {
        if (!texture) {
            // The camera keeps its target: pointed at nothing it would draw the stage on the
            // screen.
            engine::Log::Error("Display3DMono \"" + current->gameObject()->name() +
                               "\": no raw image to show the stage in");
            return;
        }
        // Read only once: a raw image of 256.7 by 128.2 gets a 256 by 128 texture, and later
        // resizing does not change it.
        const engine::Rect r = texture->rectTransform()->rect();
        current->renderTexture = engine::NewAsset<engine::RenderTexture>(
            static_cast<int>(r.width), static_cast<int>(r.height), 0,
            engine::RenderTextureFormat::ARGB32);
        texture->SetTexture(current->renderTexture.get());
    }
    if (camera) camera->targetTexture = current->renderTexture;
}

void Display3DMono::Release(engine::GameObject* current) {
    if (!instance || !current || !currentDisplay) return;
    if (currentDisplay->gameObject() == current) instance->SetActive(false);
}

void Display3DMono::OnEnable() {
    const std::string& regional = PlatformSettings::regionalVariantAppIdentifier;
    // An empty setting never matches, so the stage is shown when no regional identifier is
    // configured.
    if (!regional.empty() && engine::Application::identifier == regional) return;
    if (engine::RawImage* image = texture.get()) image->SetEnabled(true);
    Display(res.get(), this, texture.get());
}

void Display3DMono::OnDestroy() {
    // The stage camera would otherwise go on drawing the stage, now on the screen.
    if (currentDisplay.get() == this && instance) instance->SetActive(false);
    if (renderTexture) engine::DestroyAsset(renderTexture.get());
}

void Display3DMono::Reset() {
    // Drops the shared references without destroying the stage; the next Display searches for it
    // by name again.
    instance.Reset();
    camera.Reset();
    currentDisplay.Reset();
}

}  // namespace corva
