/*
 * Turns indicator settings into material values and transforms. The range classes write to
 * materials, while the warnings collect colour, alpha and angle in a property block that
 * UpdateBlock hands to the renderers. The buff bar recomputes the whole row when an icon is added
 * or removed.
 */
#include "client/combat/indicators.h"

#include <algorithm>

#include "engine/assets/asset.h"
#include "engine/core/time.h"

namespace corva {

namespace {
constexpr const char* kColor = "_Color";
constexpr const char* kAlpha = "_Alpha";
constexpr const char* kAngle = "_Angle";
constexpr const char* kRadius = "_Radius";
}  // namespace

// ---- range areas ----

void SkillRangeArea::SetColor(int idx) {
    // 1-based: with three colours, 1 to 3 are valid and 3 reads colors[2]. Anything else leaves
    // the materials as they are.
    if (idx < 1 || idx > static_cast<int>(colors.size())) return;
    for (auto& r : renderers)
        if (r)
            if (engine::Material* m = r->sharedMaterial()) m->SetColor(kColor, colors[idx - 1]);
}

void SkillRangeController::Start() {
    engine::Material* shared = targetRender ? targetRender->sharedMaterial() : nullptr;
    if (!shared) return;
    engine::Material* copy = engine::NewAsset<engine::Material>(*shared);
    targetRender->SetSharedMaterial(copy);
    // From here on the setters write to the copy; values set before Start were only stored and are
    // applied below.
    instanceMaterial = copy;
    if (colorIndex >= 0 && colorIndex < static_cast<int>(matColors.size()))
        copy->SetColor(kColor, matColors[colorIndex]);
    copy->SetFloat(kRadius, radius);
}

void SkillRangeController::SetColorIndex(int index) {
    colorIndex = index;
    if (instanceMaterial && index >= 0 && index < static_cast<int>(matColors.size()))
        instanceMaterial->SetColor(kColor, matColors[index]);
}

void SkillRangeController::SetRadius(float r) {
    radius = r;
    if (instanceMaterial) instanceMaterial->SetFloat(kRadius, r);
}

// ---- warnings ----

void WarningArea::CreateWarning(int index, engine::Vector3 pos, float radiusOuter,
                                float radiusInner, engine::Vector3 lookAt, float angle,
                                bool useWorldSpace, bool anim) {
    SetColor(index);
    radius = radiusOuter;
    if (useWorldSpace)
        transform()->SetPosition(pos);
    else
        transform()->SetLocalPosition(pos);
    // Turned after it is placed, since the direction to a point depends on where the object
    // stands.
    LookAt(lookAt);
    if (root) root->SetLocalScale({radiusOuter, radiusOuter, radiusOuter});
    // Must stay ahead of the start or stop below: the fan only writes its angle to the block and
    // relies on them to send it.
    _CreateWarning(pos, radiusOuter, radiusInner, lookAt, angle);
    if (anim)
        StartWarning();
    else
        StopWarning();
}

void WarningArea::StartWarning() {
    time = 0;
    start = true;
    UpdateBlock();
}

void WarningArea::StopWarning() {
    start = false;
    // Stopping does not hide the warning: it holds at alpha 1.
    _block.SetFloat(kAlpha, 1);
    UpdateBlock();
}

void WarningArea::SetColor(int idx) {
    if (idx == colorIndex) return;
    colorIndex = idx;
    if (idx < 0 || idx >= static_cast<int>(colors.size())) return;
    _block.SetColor(kColor, colors[idx]);
    UpdateBlock();
}

void WarningArea::LookAt(engine::Vector3 lookAt) {
    transform()->LookAt(lookAt);
}

void WarningArea::UpdateBlock() {
    for (auto& r : renderers)
        if (r) r->SetPropertyBlock(_block);
}

void WarningArea::Update() {
    if (!start) return;
    // A pulse of no length would divide by zero: it holds the curve's start.
    const float t = duration > 0 ? time / duration : 0;
    _block.SetFloat(kAlpha, warningCurve.Evaluate(t));
    UpdateBlock();
    const float next = time + engine::Time::deltaTime;
    // Restarts at 0 and drops the excess: with duration 1, time 0.9 and a step of 0.2, 1.1 becomes
    // 0, not 0.1. A time equal to the duration is kept, so the curve's end can be sampled.
    time = next > duration ? 0 : next;
}

void WarningFan::_CreateWarning(engine::Vector3, float, float, engine::Vector3, float a) {
    angle = a;
    // An opening of 60 gives 30 to the shader and turns the edges to -30 and +30 about the up
    // axis.
    _block.SetFloat(kAngle, a / 2);
    if (left) left->SetLocalRotation(engine::Quaternion::AngleAxis(-a / 2, engine::Vector3::up()));
    if (right) right->SetLocalRotation(engine::Quaternion::AngleAxis(a / 2, engine::Vector3::up()));
}

void WarningRing::_CreateWarning(engine::Vector3, float, float inRadius, engine::Vector3, float) {
    if (inner) inner->SetLocalScale({inRadius, inRadius, inRadius});
}

// ---- buff bar ----

engine::GameObject* BuffBar::AddBuffIcon(engine::Sprite* sprite) {
    if (!baseBuffIcon) return nullptr;
    engine::GameObject* icon =
        engine::GameObject::Instantiate(baseBuffIcon.get(), transform(), false);
    if (!icon) return nullptr;
    // The template may be kept inactive, and its clone would start that way too.
    icon->SetActive(true);
    if (auto* r = icon->GetComponent<engine::SpriteRenderer>()) r->SetSprite(sprite);
    buffIcons.emplace_back(icon);
    RefreshBuffPos();
    return icon;
}

void BuffBar::RemoveBuffIcon(engine::GameObject* go) {
    if (!go) return;
    // Taken out of the list before Destroy, so the refresh below closes the gap whether or not the
    // object goes at once.
    std::erase_if(buffIcons, [go](const auto& r) { return r.get() == go || !r; });
    engine::Destroy(go);
    RefreshBuffPos();
}

void BuffBar::RefreshBuffPos() {
    std::erase_if(buffIcons, [](const auto& r) { return !r; });
    const size_t n = buffIcons.size();
    if (n == 0) return;
    const float step = width + space;
    // Half the distance between the first and last centres. Three icons at the default sizes give
    // step 0.23 and a 0.23, so x is -0.23, 0 and 0.23.
    const float a = static_cast<float>(n - 1) * step / 2;
    for (size_t i = 0; i < n; ++i)
        buffIcons[i]->transform()->SetLocalPosition({static_cast<float>(i) * step - a, 0, 0});
}

void BuffBar::Update() {
    if (lookTarget) transform()->LookAt(lookTarget.get());
}

}  // namespace corva
