#pragma once
// The texel work of the texture fog of war, as plain functions over buffers: one pass blends
// the display buffer toward the current one, reveals the revealers' shapes, blurs, keeps the
// explored state and merges. The fog system runs it on its worker; tests call it directly.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace corva {

using Texel = engine::Color32;

// What a pass reads of one revealer, copied under the revealer-data lock.
struct RevealShape {
    bool rectangle = false;
    engine::Vector3 position;  // circle centre
    float radius = 0;
    engine::Vector3 leftBottom, rightTop;  // rectangle corners (x and z)
};

struct FogBuffers {
    int size = 0;               // texels per side
    std::vector<Texel> last;    // display: r, g previous visible and explored; b, a current
    std::vector<Texel> now;     // r visible in this pass, g explored
    std::vector<Texel> temp;    // the blur's scratch; swaps roles with `now`
    std::vector<Texel> select;  // r = 255 inside a selection circle

    void Allocate(int textureSize);
    void Release();
    bool empty() const { return size == 0; }
};

struct FogMapping {
    engine::Vector3 origin;  // world point of texel (0, 0)
    float worldToTex = 0;    // texels per world unit
    float radiusOffset = 0;  // texels taken off every circle radius
};

// Texels (x, y) with x0 <= x < x1 and y0 <= y < y1 of the disc around the rounded centre,
// rounding halves to even; the loop range is clipped to the buffer first.
void RevealCircle(std::span<Texel> buffer, int size, const FogMapping& m, engine::Vector3 centre,
                  float radius);
void RevealRect(std::span<Texel> buffer, int size, const FogMapping& m, engine::Vector3 leftBottom,
                engine::Vector3 rightTop);
// 3 x 3 box blur of r with the edges repeated, into temp (other channels carried over so
// the explored state survives the swap), then now and temp swap.
void BlurVisibility(FogBuffers& b);
// One whole pass; `blend` is the factor the display buffer moves toward the current one.
void RunBufferPass(FogBuffers& b, const FogMapping& m, std::span<const RevealShape> reveal,
                   std::span<const RevealShape> selections, float blend, int blurIterations);

}  // namespace corva
