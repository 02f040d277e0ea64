/*
 * Turns a vb::Error thrown by a callable into a return value; other exceptions pass through.
 */
#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

namespace kora::test {

int ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const vb::Error& error) {
        return error.Number();
    }
    return 0;
}

vb::Error RaisedBy(const std::function<void()>& body) {
    try {
        body();
    } catch (const vb::Error& error) {
        // Copies only the vb::Error part of a derived error.
        return error;
    }
    ADD_FAILURE() << "no error raised";
    return vb::Error(0, "", "");
}

} // namespace kora::test
