/*
 * Builds one default UI material on first use and shares that same changeable object with callers.
 */
#include "client/startup/canvas_scaler.h"

namespace corva::startup {

engine::Material& Canvas::GetDefaultCanvasMaterial() {
    static engine::Material material("UI/Default", "Default UI Material");
    return material;
}

}  // namespace corva::startup
