#include "engine/render/line_renderer.h"

#include <algorithm>

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    positions_.resize(static_cast<size_t>(std::max(count, 0)));
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 point) {
    if (index < 0 || index >= positionCount()) return;
    positions_[static_cast<size_t>(index)] = point;
}

}  // namespace engine
