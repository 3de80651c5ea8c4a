/*
 * Computes each screen colour from its coordinates and the current Screen size, then writes the
 * requested area into a texture one pixel at a time; no frame is stored.
 */
#include "engine/render/screen_pixels.h"

#include <cstdint>

#include "engine/core/application.h"
#include "engine/render/texture2d.h"

namespace engine {

Color32 ScreenPixels::At(int x, int y) {
    if (x < 0 || y < 0 || x >= Screen::width || y >= Screen::height) return Color32{0, 0, 0, 0};
    // The mask keeps the low eight bits, so x = 300 gives red 44.
    return Color32{static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF), 128, 255};
}

void ScreenPixels::Read(Texture2D& into, const Rect& area, int destX, int destY) {
    const int x0 = static_cast<int>(area.x);
    const int y0 = static_cast<int>(area.y);
    const int w = static_cast<int>(area.width);
    const int h = static_cast<int>(area.height);
    for (int y = 0; y < h; ++y) {
        const int ty = destY + y;
        if (ty < 0 || ty >= into.height()) continue;
        for (int x = 0; x < w; ++x) {
            const int tx = destX + x;
            if (tx < 0 || tx >= into.width()) continue;
            // Source positions off the screen are still written, as transparent black.
            into.SetPixel(tx, ty, At(x0 + x, y0 + y));
        }
    }
}

}  // namespace engine
