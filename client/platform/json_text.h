#pragma once
// Small JSON text helpers for the texts this folder writes by hand.

#include <string>
#include <string_view>

namespace corva {

// The text as a JSON string literal, quotes included; control characters escaped.
std::string JsonQuote(std::string_view text);

}  // namespace corva
