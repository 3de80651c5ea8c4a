/*
 * Rethrows a stored exception so that catch clauses can pick its text.
 */
#include "engine/core/guard.h"

namespace engine {

std::string ExceptionText(const std::exception_ptr& error) {
    try {
        // `error` must not be null here.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace engine
