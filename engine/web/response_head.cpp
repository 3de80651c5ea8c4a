/*
 * Builds one head from successive lines, beginning afresh at each status line so that fields of a
 * skipped answer do not leak into the next. Feed returns true just for the blank line that closes
 * a block it does not skip, and the body length is worked out at that moment.
 */
#include "engine/web/response_head.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters because tolower is undefined for negative char values.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const std::string* ResponseHead::Find(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (EqualsIgnoringCase(k, name)) return &v;
    return nullptr;
}

bool ResponseHeadReader::Feed(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        head_ = ResponseHead{};
        head_.statusLine = std::string(line);
        const size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives
            // 404. Without a space the status stays 0.
            const long code = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
            head_.status = code > 0 ? code : 0;  // "-12" is no status either
        }
        return false;
    }
    if (!line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        head_.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                   std::string(Trim(line.substr(colon + 1))));
        return false;
    }
    // End of a block: interim answers and followed redirects are not the final head.
    if (head_.status >= 100 && head_.status < 200) return false;
    // A 3xx answer without Location has nowhere to lead, so it counts as final.
    if (followRedirects_ && head_.status >= 300 && head_.status < 400 && head_.Find("Location"))
        return false;
    head_.contentLength = -1;
    for (const auto& [k, v] : head_.headers) {
        if (!EqualsIgnoringCase(k, "Content-Length")) continue;
        char* end = nullptr;
        const long long n = std::strtoll(v.c_str(), &end, 10);
        // The whole value must be a number: "12a" stops at the 'a' and is ignored. If the field
        // repeats, the last readable one wins.
        if (end && *end == '\0' && n >= 0 && !v.empty()) head_.contentLength = n;
    }
    return true;
}

}  // namespace engine
