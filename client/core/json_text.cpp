/*
 * Turns raw text into the body of a JSON string literal, one byte at a time. JsonQuote wraps the
 * result of JsonEscape in quotes.
 */
#include "client/core/json_text.h"

#include <cstdio>

namespace corva {

std::string JsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    // Unsigned, because with a signed char the bytes of UTF-8 text from 0x80 up would be negative,
    // pass the c < 0x20 test and be escaped instead of copied through.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string JsonQuote(std::string_view s) {
    return "\"" + JsonEscape(s) + "\"";
}

}  // namespace corva
