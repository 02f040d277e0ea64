/*
 * Folds collection keys to upper case, so lookups ignore case.
 */
#include "platform/vb/Collection.h"

#include "platform/vb/Strings.h"

namespace vb {

std::string CollectionKey(const std::string& key) {
    return UCase(key);
}

} // namespace vb
