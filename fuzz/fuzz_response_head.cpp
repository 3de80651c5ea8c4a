// The head of an HTTP answer, any header lines: the first byte says whether redirects are
// followed, the rest is split into lines at "\n" and fed in order. A completed head has a
// length that one of its fields states, and a status that its status line states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/web/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    engine::ResponseHeadReader reader(data[0] & 1);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!reader.Feed(line)) continue;
        const engine::ResponseHead& head = reader.head();
        if (head.status < 0 || head.status > 999) std::abort();
        bool stated = false;
        for (const auto& [name, value] : head.headers) {
            if (name.find(':') != std::string::npos) std::abort();
            stated =
                stated || (engine::EqualsIgnoringCase(name, "Content-Length") && !value.empty());
        }
        if (head.contentLength >= 0 && !stated) std::abort();
    }
    return 0;
}
