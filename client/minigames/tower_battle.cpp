/*
 * Animates the battle's bars and walker from frame time, and shows or hides objects around the
 * battle. The bars split their work: a setter stores the new fractions at once, and Update then
 * lets a second, trailing value sink towards them. The walker runs wholly in Update, while the
 * delayed object is inactive as it waits and so is driven by a callback from a particle controller
 * on itself or a parent. The scene hider records flags in Start and depends on OnDestroy to put
 * them back.
 */
#include "client/minigames/tower_battle.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace corva {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

std::string FormatShortest(float v) {
    // The shortest digits come from the scientific form; they are then placed positionally,
    // padded with zeros, so a bar shows "0.0000001" and "10722672000000000000", never an
    // exponent nor digits the float does not hold.
    std::array<char, 64> buf{};
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    if (r.ec != std::errc()) return "0";
    const std::string sci(buf.data(), r.ptr);
    const size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::stoi(sci.substr(e + 1));
    // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent.
    std::string out = negative ? "-" : "";
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point)) + "." +
               digits.substr(static_cast<size_t>(point));
    }
    return out;
}

// ---- health bar ----

engine::Sprite* TDHPBar::SpriteOf(Color c) const {
    // A colour that matches none of the three gets the white sprite.
    if (c == Color::red()) return redSprite.get();
    if (c == Color::green()) return greenSprite.get();
    if (c == Color::blue()) return blueSprite.get();
    return whiteSprite.get();
}

void TDHPBar::ApplySprites() {
    if (fille1Img) fille1Img->SetSprite(SpriteOf(fill1Color));
    if (fille2Img) fille2Img->SetSprite(SpriteOf(fill2Color));
    if (fille3Img) fille3Img->SetSprite(SpriteOf(fill3Color));
}

// Colours that came from stored fields have not passed through SetFillColors, so their sprites are
// put on here.
void TDHPBar::Start() {
    ApplySprites();
}

void TDHPBar::SetFillColors(Color r1, Color r2, Color r3) {
    fill1Color = r1;
    fill2Color = r2;
    fill3Color = r3;
    ApplySprites();
}

namespace {
// With zero offsets the edges sit exactly on the anchors, so xMax alone is the filled share of the
// parent's width.
void Stretch(engine::RectTransform* rt, float xMax) {
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({xMax, 1});
    rt->SetOffsetMin({0, 0});
    rt->SetOffsetMax({0, 0});
}
}  // namespace

// With hp 60, shield 20 and total 100 the text is "80/100", fill3 reaches 0.6 and fill2 reaches
// 0.8. Fill2 starts at the left edge as well, so the shield is the part of it beyond fill3.
void TDHPBar::SetValue(float hp, float shield, float total) {
    if (valueText) valueText->SetText(FormatShortest(hp + shield) + "/" + FormatShortest(total));
    float shieldPart = shield / total, hpPart = hp / total;
    if (!std::isfinite(shieldPart) || !std::isfinite(hpPart)) shieldPart = hpPart = 0;
    p2 = shieldPart;
    p3 = hpPart;
    p1End = p2 + p3;
    if (fill2) {
        Stretch(fill2.get(), p2 + p3);
        fill2AnchorMax = fill2->anchorMax();
    }
    if (fill3) {
        Stretch(fill3.get(), p3);
        fill3AnchorMax = fill3->anchorMax();
    }
}

void TDHPBar::Update() {
    // Gains show at once; losses trail at animSpeed widths per second. A drop from 1 to 0.6 at the
    // default 0.5 takes 0.8 seconds, and max stops it from passing p1End.
    if (p1 < p1End)
        p1 = p1End;
    else
        p1 = std::max(p1 - animSpeed * engine::Time::deltaTime, p1End);
    if (fill1) {
        fill1->SetAnchorMax({p1, 1});
        fill1AnchorMax = fill1->anchorMax();
    }
    if (engine::Transform* t = followTarget.get()) transform()->SetPosition(t->position());
}

// ---- progress bar ----

void TDProgressBar::Start() {
    if (engine::GameObject* go = progressGo.get())
        if (auto* sr = go->GetComponent<engine::SpriteRenderer>())
            progressMat = engine::Ref<engine::Material>(sr->material());
    // The camera must sit on the lookTarget object itself; without one, Update leaves the bar's
    // rotation alone.
    if (engine::Transform* t = lookTarget.get())
        lookCamera = engine::Ref<engine::Camera>(t->gameObject()->GetComponent<engine::Camera>());
}

void TDProgressBar::SetPercent(float p) {
    // Compared before Percent is overwritten. A rise moves both values together; a fall from 0.8
    // to 0.5 leaves Percent2 at 0.8 for Update to lower, which takes 0.3 seconds at the default
    // speed.
    if (Percent < p) Percent2 = p;
    Percent = p;
}

void TDProgressBar::Update() {
    if (lookTarget && lookCamera) {
        engine::Transform* cam = lookCamera->transform();
        const Vector3 camPos = cam->position();
        const Vector3 toBar = transform()->position() - camPos;
        // The target is the bar's position moved into the camera's own plane, so the bar turns
        // against the camera's forward axis and not towards its position. Bars at the screen's
        // edge thus stay parallel to those in the middle.
        transform()->LookAt(camPos + Vector3::ProjectOnPlane(toBar, cam->forward()));
    }
    if (engine::Material* m = progressMat.get()) {
        m->SetFloat("_Value", Percent);
        if (Percent < Percent2)
            Percent2 = std::max(Percent, Percent2 - speed * engine::Time::deltaTime);
        m->SetFloat("_Value2", Percent2);
    }
}

// ---- walker ----

void TDMoveToEndPoint::Start() {
    stepAnimatorCtrl = engine::Ref<StepDrivenAnimatorController>(
        gameObject()->GetComponent<StepDrivenAnimatorController>());
}

void TDMoveToEndPoint::Update() {
    const float dt = engine::Time::deltaTime;
    curTime += dt;
    if (curTime < startDelay) return;
    if (StepDrivenAnimatorController* a = stepAnimatorCtrl.get()) {
        a->OnUpdate(dt);
        // Clearing isPlaying, which scripts can reach, starts "Move" again on the next Update. The
        // animation is still stepped after arrival, as the return for that comes further down.
        if (!isPlaying) {
            a->Play("Move");
            isPlaying = true;
        }
    }
    engine::Transform* tr = transform();
    // endPointPos is in the parent's space, like the local position it is compared with.
    const Vector3 to = endPointPos - tr->localPosition();
    const float left = to.magnitude();
    const Vector3 v = to.normalized();
    // Lands on the end point and stays facing its last heading, instead of stepping across
    // it and turning round every frame.
    if (v.sqrMagnitude() == 0.0f) return;
    tr->SetLocalPosition(tr->localPosition() + v * std::min(speed * dt, left));
    tr->SetLocalRotation(engine::Quaternion::FromToRotation(Vector3::forward(), v));
}

// ---- delayed show ----

void TowerDelay::Start() {
    curTime = 0;
    gameObject()->SetActive(false);
    // Takes the nearest controller, beginning with this object. If there is none, nothing here
    // ever shows the object again.
    for (engine::Transform* t = transform(); t; t = t->parent()) {
        if (auto* c = t->gameObject()->GetComponent<StepDrivenParticleSystemController>()) {
            stepCom = engine::Ref<StepDrivenParticleSystemController>(c);
            break;
        }
    }
    if (StepDrivenParticleSystemController* c = stepCom.get()) {
        // The controller holds the callback and may outlive this component, so it captures a Ref
        // and tests it, not a bare this.
        engine::Ref<TowerDelay> self(this);
        c->RegUpdateEvent(Delegate<void(float)>([self](float dt) {
            if (TowerDelay* d = self.get()) d->OnStep(dt);
        }));
    }
}

void TowerDelay::OnStep(float dt) {
    curTime += dt;
    // With a delay of 0.5 and steps of 0.2 the object stays hidden at 0.2 and 0.4 and shows at
    // 0.6.
    gameObject()->SetActive(curTime >= delay);
}

// ---- scene hider ----

namespace Modules::GamePlay::TowerBattle {

namespace {
// Roots that keep the screen usable: the UI and the input.
bool KeptRoot(const engine::GameObject& go) {
    static const std::set<std::string, std::less<>> kKept = {"UI", "EventSystem", "Singleton"};
    return kKept.count(go.name()) != 0;
}
}  // namespace

void HideSceneAllGameobject::Start() {
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene) return;
    engine::GameObject* ownRoot = transform()->root()->gameObject();
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
        if (root == gameObject() || root == ownRoot || KeptRoot(*root)) continue;
        // This root stays active and its children are hidden one by one. The test comes before the
        // Animator test, so an Animator under the canvas does not exempt it.
        if (root->name() == "WorldSpaceCanvas") {
            for (engine::Transform* c : root->transform()->children()) {
                // The flag must be read before SetActive(false), or every object would be restored
                // as inactive.
                activeDict.emplace_back(engine::Ref<engine::GameObject>(c->gameObject()),
                                        c->gameObject()->activeSelf());
                c->gameObject()->SetActive(false);
            }
            continue;
        }
        if (root->GetComponentInChildren<engine::Animator>(false)) continue;
        activeDict.emplace_back(engine::Ref<engine::GameObject>(root), root->activeSelf());
        root->SetActive(false);
    }
}

void HideSceneAllGameobject::OnDestroy() {
    for (auto& [go, active] : activeDict)
        if (engine::GameObject* g = go.get()) g->SetActive(active);
    activeDict.clear();
}

}  // namespace Modules::GamePlay::TowerBattle

}  // namespace corva
