/*
 * Each function hands out a reference to its own function-local static, built on first call.
 */
#include "data/definition/DbOptions.h"

namespace kora {

DbOptionsRecord& DbOptions() {
    static DbOptionsRecord record;
    return record;
}

std::string& LibCode() {
    static std::string code;
    return code;
}

std::string& LibCodeAlt() {
    static std::string code;
    return code;
}

} // namespace kora
