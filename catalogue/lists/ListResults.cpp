#include "catalogue/lists/ListResults.h"

namespace kora::lists {

vb::Variant& SharedVariantResult() {
    static vb::Variant value;
    return value;
}

std::string& SharedResultText() {
    static std::string text;
    return text;
}

} // namespace kora::lists
