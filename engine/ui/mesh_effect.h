#pragma once
// The base of components that edit the mesh of the graphic on their object after it was
// built (outline, shadow, mirror, gradient). Switching the effect on or off marks the graphic
// for a rebuild; while the effect is inactive its graphic's rebuild skips it.

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {

class BaseMeshEffect : public Component, public IMeshModifier {
  public:
    // The graphic on the same object, or null (also before the effect is on an object, as
    // while a template's fields are read).
    Graphic* graphic() const {
        GameObject* go = gameObject();
        return go ? go->GetComponent<Graphic>() : nullptr;
    }
    // Enabled on an active object.
    bool IsActive() const { return isActiveAndEnabled(); }

    void OnEnable() override { MarkGraphic(); }
    void OnDisable() override { MarkGraphic(); }

  protected:
    void MarkGraphic() {
        if (Graphic* g = graphic()) g->SetVerticesDirty();
    }
};

}  // namespace engine
