// Whether a caught error was of a given type, for tests that keep the error of a run.
#pragma once

#include <exception>

namespace qor::test {

template <typename Error>
bool is_error_of_type(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace qor::test
