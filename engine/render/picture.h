#pragma once
// Pictures for a person to look at: an RGBA canvas with rows from the top, as image files
// have them, drawn with flat triangles and lines, and written as PNG.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

class Texture2D;

class Picture {
  public:
    Picture(int width, int height, Color32 background = {255, 255, 255, 255});
    int width() const { return width_; }
    int height() const { return height_; }

    Color32 Get(int x, int y) const;
    void Set(int x, int y, Color32 c);  // ignored outside
    // Points in canvas pixels (y down).
    void FillTriangle(Vector2 a, Vector2 b, Vector2 c, Color32 colour);
    void Line(Vector2 a, Vector2 b, Color32 colour);
    void FillRect(int x0, int y0, int x1, int y1, Color32 colour);  // inclusive corners

    std::vector<uint8_t> EncodeToPNG() const;
    // Creates the folders; false (logged) when the file cannot be written.
    bool WritePNG(const std::string& path) const;

    // A texture scaled up `scale` times by nearest neighbour, turned so row 0 is at the
    // bottom. With `channels`, the r, g, b and a channels side by side as grey panels.
    static Picture FromTexture(const Texture2D& texture, int scale, bool channels = false);

  private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
};

}  // namespace engine
