/*
 * Converts JSON values into numbers and short arrays, throwing TemplateValueError when the kind,
 * length or range is wrong. The array readers collect into a local buffer and copy it out after
 * the last element has passed, so a failed read leaves the caller's values as they were.
 */
#include "engine/assets/template_value.h"

namespace engine::detail {

double TemplateNumber(const nlohmann::json& j) {
    if (!j.is_number()) throw TemplateValueError("a number expected");
    const double d = j.get<double>();
    if (!std::isfinite(d)) throw TemplateValueError("a finite number expected");
    return d;
}

void TemplateFloats(const nlohmann::json& j, float* out, size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) throw TemplateValueError(what);
    // The buffer sets the limit: `n` must be at most 4.
    float v[4];
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) throw TemplateValueError(what);
        const double d = j[i].get<double>();
        if (!std::isfinite(d)) throw TemplateValueError(what);
        v[i] = static_cast<float>(d);
    }
    for (size_t i = 0; i < n; ++i) out[i] = v[i];
}

void TemplateInts(const nlohmann::json& j, int* out, size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) throw TemplateValueError(what);
    int v[4];
    for (size_t i = 0; i < n; ++i) {
        // A number written with a fraction, such as 3.0, is stored as floating point and is
        // refused here.
        if (!j[i].is_number_integer()) throw TemplateValueError(what);
        const auto x = j[i].get<int64_t>();
        // Checked in 64 bits before narrowing: with a 32-bit int, 2147483648 throws and does not
        // turn into another number.
        if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
            throw TemplateValueError(what);
        v[i] = static_cast<int>(x);
    }
    for (size_t i = 0; i < n; ++i) out[i] = v[i];
}

}  // namespace engine::detail
