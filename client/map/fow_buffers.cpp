/*
 * Texel work for one fog pass, done in place on the four equally sized buffers of FogBuffers.
 * RunBufferPass first moves the display buffer toward the result of the previous pass, then wipes
 * and redraws visibility through RevealCircle and RevealRect, softens it with BlurVisibility and
 * folds it into the explored channel. The fresh result is finally stored beside the old one, so a
 * single texture carries both ends of the next fade. Nothing here locks, so the caller must keep
 * other threads off the buffers.
 */
#include "client/map/fow_buffers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corva {

// Wipes the explored state along with everything else. The cast to size_t comes before the
// multiplication, so the square is not computed in int.
void FogBuffers::Allocate(int textureSize) {
    size = textureSize;
    const size_t n = static_cast<size_t>(textureSize) * textureSize;
    const Texel zero{0, 0, 0, 0};
    last.assign(n, zero);
    now.assign(n, zero);
    temp.assign(n, zero);
    select.assign(n, zero);
}

// Swapping with an empty temporary gives the memory back, whereas clear() would keep the capacity.
void FogBuffers::Release() {
    size = 0;
    std::vector<Texel>().swap(last);
    std::vector<Texel>().swap(now);
    std::vector<Texel>().swap(temp);
    std::vector<Texel>().swap(select);
}

namespace {

// A loop bound clipped to 0..size before it becomes an int, so extreme script values cost
// nothing and convert safely.
int Clip(double v, int size) {
    // Written as a negation so that NaN also lands on 0 instead of reaching the integer cast.
    if (!(v > 0)) return 0;
    return v >= size ? size : static_cast<int>(v);
}

}  // namespace

void RevealCircle(std::span<Texel> buffer, int size, const FogMapping& m, engine::Vector3 centre,
                  float radius) {
    const float px = (centre.x - m.origin.x) * m.worldToTex;
    const float pz = (centre.z - m.origin.z) * m.worldToTex;
    // With radius 5, worldToTex 0.5 and radiusOffset 0.5, r is 2. Around texel (4, 4) the loops
    // then cover 2 to 5 and rr is 4; an offset of 2 fails the strict test, which leaves the 3 x 3
    // block from 3 to 5.
    const float r = radius * m.worldToTex - m.radiusOffset;
    if (!(r > 0) || !std::isfinite(px) || !std::isfinite(pz)) return;
    const int x0 = Clip(std::nearbyint(px - r), size), x1 = Clip(std::nearbyint(px + r), size);
    const int y0 = Clip(std::nearbyint(pz - r), size), y1 = Clip(std::nearbyint(pz + r), size);
    // The true centre, even outside the texture: clamping it would stretch the disc.
    const double cx = std::nearbyint(px), cy = std::nearbyint(pz);
    const double rr = std::nearbyint(r * r);
    for (int y = y0; y < y1; ++y) {
        const double dy = y - cy;
        for (int x = x0; x < x1; ++x) {
            const double dx = x - cx;
            if (dx * dx + dy * dy < rr) buffer[static_cast<size_t>(y) * size + x].r = 255;
        }
    }
}

// The far edges are exclusive, and corners given in the wrong order leave the loops empty.
void RevealRect(std::span<Texel> buffer, int size, const FogMapping& m, engine::Vector3 lb,
                engine::Vector3 rt) {
    const int x0 = Clip(std::trunc((lb.x - m.origin.x) * m.worldToTex), size);
    const int y0 = Clip(std::trunc((lb.z - m.origin.z) * m.worldToTex), size);
    const int x1 = Clip(std::trunc((rt.x - m.origin.x) * m.worldToTex), size);
    const int y1 = Clip(std::trunc((rt.z - m.origin.z) * m.worldToTex), size);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) buffer[static_cast<size_t>(y) * size + x].r = 255;
}

void BlurVisibility(FogBuffers& b) {
    const int n = b.size;
    for (int y = 0; y < n; ++y) {
        // Repeating the edge keeps nine samples at the border: a corner texel counts itself four
        // times, so a lone 255 there becomes 1020 / 9 = 113.
        const int ys[3] = {std::max(y - 1, 0), y, std::min(y + 1, n - 1)};
        for (int x = 0; x < n; ++x) {
            const int xs[3] = {std::max(x - 1, 0), x, std::min(x + 1, n - 1)};
            int sum = 0;
            for (int yy : ys)
                for (int xx : xs) sum += b.now[static_cast<size_t>(yy) * n + xx].r;
            const size_t i = static_cast<size_t>(y) * n + x;
            b.temp[i] = b.now[i];
            b.temp[i].r = static_cast<uint8_t>(sum / 9);
        }
    }
    std::swap(b.now, b.temp);
}

namespace {
// Truncates, so 0 toward 255 at 0.5 gives 127. The factor must lie in 0..1 for the result to fit a
// byte.
uint8_t Lerp(uint8_t a, uint8_t b, float f) {
    return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - a) * f);
}
}  // namespace

void RunBufferPass(FogBuffers& b, const FogMapping& m, std::span<const RevealShape> reveal,
                   std::span<const RevealShape> selections, float f, int blurIterations) {
    if (b.empty()) return;
    const size_t count = b.last.size();
    for (size_t i = 0; i < count; ++i) {
        Texel& l = b.last[i];
        const Texel& c = b.now[i];
        // Must read the old result before its r is cleared below. Channel g is not cleared, which
        // is how explored ground outlasts the revealers.
        l = {Lerp(l.r, c.r, f), Lerp(l.g, c.g, f), Lerp(l.b, c.b, f), Lerp(l.a, c.a, f)};
        b.now[i].r = 0;
        b.select[i].r = 0;
    }
    for (const auto& s : reveal) {
        if (s.rectangle)
            RevealRect(b.now, b.size, m, s.leftBottom, s.rightTop);
        else
            RevealCircle(b.now, b.size, m, s.position, s.radius);
    }
    for (int i = 0; i < blurIterations; ++i) BlurVisibility(b);
    // Taken after the blur, so the explored area gets the same soft edge as the visible one.
    for (auto& t : b.now) t.g = std::max(t.g, t.r);
    for (size_t i = 0; i < count; ++i) {
        b.last[i].b = b.now[i].r;
        b.last[i].a = b.now[i].g;
    }
    for (const auto& s : selections) RevealCircle(b.select, b.size, m, s.position, s.radius);
}

}  // namespace corva
