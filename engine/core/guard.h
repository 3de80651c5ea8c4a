#pragma once
// One way to run a step whose failure must not stop its caller (a frame step, a callback, a
// dispose): a failure is logged at the caller's level and the caller goes on. Parsers return
// errors instead; this is for the dispatch boundaries.

#include <exception>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

// What an exception says: what() of a standard exception, "unknown exception" otherwise.
std::string ExceptionText(const std::exception_ptr& error);

// Runs `step`; when it throws, writes `prefix` + describe(the exception) at `level`. True
// when the step completed.
template <class Step, class Describe = std::string (*)(const std::exception_ptr&)>
bool Guarded(LogType level, std::string_view prefix, Step&& step,
             Describe&& describe = &ExceptionText) {
    try {
        step();
        return true;
    } catch (...) {
        std::string line(prefix);
        line += describe(std::current_exception());
        Log::Write(level, line);
        return false;
    }
}

}  // namespace engine
