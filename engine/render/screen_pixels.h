#pragma once
// Reading back the screen. Nothing is drawn on this headless engine, so the screen shows a
// fixed picture that depends only on the pixel's position: red = x mod 256, green = y mod
// 256, blue 128, opaque (origin bottom left). Reads, captures and rotations of it can then
// be checked pixel by pixel.

#include "engine/math/color.h"
#include "engine/math/rect.h"

namespace engine {

class Texture2D;

struct ScreenPixels {
    // The colour of a screen pixel; outside the screen transparent black.
    static Color32 At(int x, int y);
    // Copies the screen area (fractions cut) into the texture with its lower-left corner at
    // (destX, destY); what falls outside the texture is dropped.
    static void Read(Texture2D& into, const Rect& area, int destX, int destY);
};

}  // namespace engine
