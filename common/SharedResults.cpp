#include "common/SharedResults.h"

namespace kora {

std::string& ResultText() {
    static std::string text;
    return text;
}

vb::Variant& ResultVariant() {
    static vb::Variant value;
    return value;
}

} // namespace kora
