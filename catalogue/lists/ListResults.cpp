#include "catalogue/lists/ListResults.h"

#include "common/SharedResults.h"

namespace kora::lists {

// The program's one pair of result cells: a record window and a list
// window answering each other read and write the same ones.
vb::Variant& SharedVariantResult() {
    return ResultVariant();
}

std::string& SharedResultText() {
    return ResultText();
}

} // namespace kora::lists
