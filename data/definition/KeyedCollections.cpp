#include "data/definition/KeyedCollections.h"

#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"

namespace kora {

void CollectionAddFailed(const std::string& key) {
    ErrSaveCurrent("Collection_Add");
    if (ErrState().SavedNumber == 457) AppendItem(ErrState().Description, key);
    ErrRaise();
}

} // namespace kora
