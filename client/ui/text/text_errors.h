#pragma once
// The error kinds the text components raise to their callers (scripts see the message).

#include <stdexcept>
#include <string>

namespace corva::ui {

// A call that the object's state or the input's content does not allow.
class InvalidOperationError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// A required argument that was not given; `param` names it.
class ArgumentNullError : public std::invalid_argument {
  public:
    explicit ArgumentNullError(const std::string& param)
        : std::invalid_argument("Value cannot be null. (Parameter '" + param + "')"),
          param_(param) {}
    const std::string& param() const { return param_; }

  private:
    std::string param_;
};

// An argument outside the values the call accepts; `param` names it.
class ArgumentOutOfRangeError : public std::out_of_range {
  public:
    ArgumentOutOfRangeError(const std::string& param, const std::string& message)
        : std::out_of_range(message.empty() ? "Specified argument was out of the range of "
                                              "valid values. (Parameter '" +
                                                  param + "')"
                                            : message + " (Parameter '" + param + "')"),
          param_(param) {}
    const std::string& param() const { return param_; }

  private:
    std::string param_;
};

}  // namespace corva::ui

namespace corva::ui {

// A value that is not of the kind the call needs.
class InvalidCastError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace corva::ui
