/*
 * Turns a graphic's colour, rectangle and modifiers into a mesh, and keeps the list of enabled
 * graphics. Setters only raise dirty flags; Rebuild later fills a scratch helper, lets the mesh
 * modifiers edit it and writes the result to mesh_. Material modifiers are instead run on each
 * call of materialForRendering, with nothing cached. Raycast and canvas walk up the parents each
 * time, so their answers follow the hierarchy as it is at that moment.
 */
#include "engine/ui/graphic.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

namespace {
std::vector<Ref<Graphic>>& EnabledGraphics() {
    static std::vector<Ref<Graphic>> all;
    return all;
}
}  // namespace

// The tint, the canvas renderer's material, the mesh and the rebuild count are not copied. A copy
// starts with a white tint and all flags dirty, and so builds its own mesh.
Graphic::Graphic(const Graphic& other)
    : Component(),
      raycastPadding(other.raycastPadding),
      color_(other.color_),
      raycastTarget_(other.raycastTarget_),
      material_(other.material_) {}

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::CrossFadeColor(Color target, float, bool, bool useAlpha) {
    // With useAlpha off, a tint at alpha 0.5 faded to an opaque target stays at 0.5. No flag is
    // raised, since the default mesh is coloured from color_ alone.
    if (!useAlpha) target.a = tint_.a;
    tint_ = target;
}

Material* Graphic::material() const {
    return material_ ? material_ : &Canvas::GetDefaultCanvasMaterial();
}

Material* Graphic::materialForRendering() const {
    Material* m = material();
    for (IMaterialModifier* mod : gameObject()->GetComponents<IMaterialModifier>()) {
        auto* c = dynamic_cast<Component*>(mod);
        if (c && !c->enabled()) continue;
        // Modifiers chain: each one receives the material the previous one returned.
        m = mod->GetModifiedMaterial(m);
    }
    return m;
}

void Graphic::SetMaterial(Material* m) {
    material_ = m;
    SetMaterialDirty();
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    for (Transform* t = transform(); t; t = t->parent())
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}
void Graphic::SetVerticesDirty() {
    verticesDirty_ = true;
}
void Graphic::SetMaterialDirty() {
    materialDirty_ = true;
}
void Graphic::SetLayoutDirty() {
    layoutDirty_ = true;
}

// Only the vertex flag causes work here. After SetMaterial alone the mesh and rebuildCount_ stay
// as they were, and the material flag is just cleared.
void Graphic::Rebuild() {
    if (verticesDirty_) {
        scratch_.Clear();
        // Without a RectTransform nothing is populated, but the modifiers still run on the empty
        // helper.
        if (rectTransform()) OnPopulateMesh(scratch_);
        for (IMeshModifier* m : gameObject()->GetComponents<IMeshModifier>()) {
            auto* c = dynamic_cast<Component*>(m);
            if (c && !c->enabled()) continue;
            m->ModifyMesh(scratch_);
        }
        // Checked after the modifiers because they can add vertices. At four vertices a quad,
        // 16383 quads (65532) fit and 16384 (65536) do not.
        if (scratch_.currentVertCount() > kMaxVertices) {
            Log::Error("Graphic \"" + gameObject()->name() + "\": a mesh of " +
                       std::to_string(scratch_.currentVertCount()) +
                       " vertices is more than a UI mesh takes (65535); drawn empty");
            scratch_.Clear();
        }
        scratch_.FillMesh(mesh_);
        ++rebuildCount_;
    }
    // Cleared last, so a flag raised by OnPopulateMesh or a modifier during the rebuild does not
    // cause another one.
    verticesDirty_ = materialDirty_ = layoutDirty_ = false;
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    return RectTransformUtility::PixelAdjustRect(*rt, canvas());
}

void Graphic::AddQuad(VertexHelper& vh, Rect r, Color32 color, Rect uv) {
    // Indices are offset by the vertices already present, so calls can be chained: a second quad
    // uses 4, 5, 6 and 6, 7, 4.
    const int start = vh.currentVertCount();
    vh.AddVert({r.xMin(), r.yMin(), 0}, color, Vector2{uv.xMin(), uv.yMin()});
    vh.AddVert({r.xMin(), r.yMax(), 0}, color, Vector2{uv.xMin(), uv.yMax()});
    vh.AddVert({r.xMax(), r.yMax(), 0}, color, Vector2{uv.xMax(), uv.yMax()});
    vh.AddVert({r.xMax(), r.yMin(), 0}, color, Vector2{uv.xMax(), uv.yMin()});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    AddQuad(vh, GetPixelAdjustedRect(), Color32::From(color_), {0, 0, 1, 1});
}

// Neither the rectangle nor raycastTarget is tested here; a true result only means that no filter
// or canvas group objected.
bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) {
    if (!isActiveAndEnabled()) return false;
    bool groupsChecked = false;
    for (Transform* t = transform(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        for (const auto& c : go->components()) {
            if (!c->alive() || !c->enabled()) continue;
            if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(c.get()))
                if (!f->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        if (!groupsChecked) {
            // Asked once, for the graphic's own object, after the filters on that object have
            // agreed.
            if (!CanvasGroup::AllowsRaycasts(go)) return false;
            groupsChecked = true;
        }
    }
    return true;
}

void Graphic::OnEnable() {
    EnabledGraphics().push_back(this);
    // Whatever changed while the graphic was disabled is picked up by the next Rebuild.
    SetAllDirty();
}

void Graphic::OnDisable() {
    // Also drops references whose graphic is gone; the others keep their order.
    std::erase_if(EnabledGraphics(),
                  [this](const Ref<Graphic>& g) { return !g || g.get() == this; });
}

// A view into the live list: enabling or disabling a graphic while walking it can invalidate the
// span.
std::span<const Ref<Graphic>> Graphic::enabledGraphics() {
    return EnabledGraphics();
}

}  // namespace engine
