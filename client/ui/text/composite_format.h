#pragma once
// Composite formatting of localised texts: "{0}", "{1,5}", "{0:x}" take the arguments in
// order (an alignment pads to width, a format part is ignored for text), "{{" and "}}" are
// braces. A placeholder past the arguments, or a stray brace, is a failure, never an
// exception: the caller keeps what it showed before.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corva::ui {

std::optional<std::string> FormatComposite(std::string_view format,
                                           std::span<const std::string> args);

}  // namespace corva::ui
