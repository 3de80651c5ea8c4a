#pragma once
// JSON string escaping for the small texts written by hand (error records, device facts,
// signed policies), where a full JSON document is not worth building.

#include <string>
#include <string_view>

namespace corva {

// The text escaped for use inside a JSON string literal: quotes, backslashes and control
// characters.
std::string JsonEscape(std::string_view s);
// The same with the surrounding quotes.
std::string JsonQuote(std::string_view s);

}  // namespace corva
