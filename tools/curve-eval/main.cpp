// curve-eval: reads "n", n lines "time value inTangent outTangent", "m", m sample times from
// stdin and prints the curve's value at each time, one a line.
#include <cstdio>
#include <vector>

#include "engine/math/animation_curve.h"

int main() {
    int n = 0;
    if (std::scanf("%d", &n) != 1 || n < 0) {
        std::fprintf(stderr, "curve-eval: expected a key count\n");
        return 2;
    }
    std::vector<engine::Keyframe> keys(static_cast<size_t>(n));
    for (auto& k : keys)
        if (std::scanf("%f %f %f %f", &k.time, &k.value, &k.inTangent, &k.outTangent) != 4) {
            std::fprintf(stderr, "curve-eval: bad key line\n");
            return 2;
        }
    engine::AnimationCurve curve(keys);
    int m = 0;
    if (std::scanf("%d", &m) != 1 || m < 0) {
        std::fprintf(stderr, "curve-eval: expected a sample count\n");
        return 2;
    }
    for (int i = 0; i < m; ++i) {
        float t = 0;
        if (std::scanf("%f", &t) != 1) {
            std::fprintf(stderr, "curve-eval: bad sample time\n");
            return 2;
        }
        std::printf("%.9g\n", static_cast<double>(curve.Evaluate(t)));
    }
    return 0;
}
