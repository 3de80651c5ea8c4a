/*
 * Expands the format in one pass from left to right, with i as the read position that each branch
 * moves forward. Any syntax error returns nullopt at once and drops the partial output. A
 * placeholder is read as index, optional width and optional format part, and its argument is
 * looked up only after the closing brace.
 */
#include "client/ui/text/composite_format.h"

#include "engine/ui/utf16.h"

namespace corva::ui {

std::optional<std::string> FormatComposite(std::string_view f, std::span<const std::string> args) {
    std::string out;
    out.reserve(f.size());
    size_t i = 0;
    const size_t n = f.size();
    auto spaces = [&] {
        while (i < n && f[i] == ' ') ++i;
    };
    while (i < n) {
        const char c = f[i];
        if (c == '}') {
            if (i + 1 < n && f[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        if (i >= n || f[i] < '0' || f[i] > '9') return std::nullopt;
        size_t index = 0;
        while (i < n && f[i] >= '0' && f[i] <= '9') {
            index = index * 10 + static_cast<size_t>(f[i] - '0');
            // Checked after each digit, so a long run of digits stops before the number can
            // overflow.
            if (index > 1000000) return std::nullopt;
            ++i;
        }
        spaces();
        long width = 0;
        bool left = false;
        if (i < n && f[i] == ',') {
            ++i;
            spaces();
            if (i < n && f[i] == '-') left = true, ++i;
            if (i >= n || f[i] < '0' || f[i] > '9') return std::nullopt;
            while (i < n && f[i] >= '0' && f[i] <= '9') {
                width = width * 10 + (f[i] - '0');
                if (width > 1000000) return std::nullopt;
                ++i;
            }
            spaces();
        }
        if (i < n && f[i] == ':') {
            ++i;
            while (i < n && f[i] != '}') {
                if (f[i] == '{') return std::nullopt;
                ++i;
            }
        }
        if (i >= n || f[i] != '}') return std::nullopt;
        ++i;
        if (index >= args.size()) return std::nullopt;
        const std::string& a = args[index];
        // Width counts UTF-16 units, not UTF-8 bytes, so 中 counts as 1 and not 3. A width of 5
        // turns ab into three spaces and ab, -5 puts the spaces after it, and a longer argument is
        // never cut.
        const long len = static_cast<long>(engine::Utf8ToUtf16(a).size());
        const std::string pad(width > len ? static_cast<size_t>(width - len) : 0, ' ');
        out += left ? a + pad : pad + a;
    }
    return out;
}

}  // namespace corva::ui
