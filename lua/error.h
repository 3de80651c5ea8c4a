#pragma once
// The exception a Lua error becomes on the C++ side, and the internal errors the binder's
// conversions raise before they are turned into Lua errors at the call boundary.

#include <stdexcept>
#include <string>
#include <utility>

namespace lua {

// A Lua error seen from C++: what() is the message, traceback() the Lua stack at the error.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), traceback_(std::move(traceback)) {}

    const std::string& traceback() const { return traceback_; }

  private:
    std::string traceback_;
};

namespace detail {

// A stack value that does not convert to the wanted type. The call boundary adds the
// argument position, the function's name and what was found instead.
struct TypeError {
    const char* expected;
    bool destroyed = false;         // a bound engine object that is gone
    const char* problem = nullptr;  // replaces "X expected, got Y" when set
};

// A TypeError at a stack position, raised while converting a call's arguments.
struct ArgError {
    int index;
    TypeError error;
};

// No overload of a function accepts the arguments it was given.
struct NoOverload {};

}  // namespace detail
}  // namespace lua
