#pragma once
// Sizes a UI background so that it covers the screen without distortion, against the
// reference resolution of the scaler on "UI/Canvas"; logs the sizes it chose. The scripting
// helpers and the unpacking screen both use it.

namespace engine {
class RectTransform;
}

namespace corva {

// Nothing happens without a background or without the canvas scaler; zero sizes are logged
// and change nothing.
void CoverScreen(engine::RectTransform* bg);

}  // namespace corva
