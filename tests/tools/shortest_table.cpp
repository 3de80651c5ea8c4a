// Prints the health bar's number texts for a fixed set of 10,000 floats, one per line as
// "<bits in hex> <text>", for scripts/check_shortest.py to compare with an independent
// formatter.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "client/minigames/tower_battle.h"

int main() {
    std::vector<float> values;
    for (int i = 0; i <= 1000; ++i) values.push_back(static_cast<float>(i));
    // The literal 16777217 has no float of its own and rounds to 16777216, so two lines carry the
    // same bits. 0.3f + 0.6f lands one step above 0.9f and needs more digits than "0.9".
    const float edges[] = {
        0.1f,  0.2f,  0.3f + 0.6f, 1e-7f,       1e-30f,      3.4028235e38f, 1.17549435e-38f,
        -0.0f, -2.5f, 0.5f,        16777216.0f, 16777217.0f, 123456.789f};
    values.insert(values.end(), std::begin(edges), std::end(edges));
    std::mt19937 rng(4107);
    std::uniform_real_distribution<float> hp(0, 100000), frac(0, 1);
    std::uniform_int_distribution<int> exp10(-12, 12);
    // The upper bound is the largest finite float, so infinities and NaNs never come up, while
    // subnormals can.
    std::uniform_int_distribution<uint32_t> bits(0, 0x7f7fffffu);
    // The size picks the case, so the four kinds take turns. It starts at 1001 + 13 = 1014, which
    // is case 2.
    while (values.size() < 10000) {
        switch (values.size() % 4) {
            case 0:
                values.push_back(hp(rng) + hp(rng) * frac(rng));
                break;
            case 1:
                values.push_back(frac(rng) * std::pow(10.0f, static_cast<float>(exp10(rng))));
                break;
            case 2: {
                // In this case the size modulo 8 is 2 or 6, so every second value drawn here is
                // negative.
                const uint32_t b = bits(rng) | (values.size() % 8 == 2 ? 0x80000000u : 0u);
                float f;
                std::memcpy(&f, &b, sizeof f);
                values.push_back(f);
                break;
            }
            default:
                values.push_back(std::round(hp(rng)) / 100.0f);
                break;
        }
    }
    for (float v : values) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        std::printf("%08x %s\n", b, corva::FormatShortest(v).c_str());
    }
    return 0;
}
