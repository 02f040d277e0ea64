#include "platform/forms/ListControl.h"

#include "platform/vb/Error.h"
#include "platform/win/CollationOrder.h"

namespace forms {

void ListControl::CheckIndex(int index, int count) {
    if (index < 0 || index >= count) vb::Raise(381);
}

int ListControl::SortedPosition(const std::string& item) const {
    int count = ListCount();
    // The lists keep the tables' text order: "è" beside "e", not after "z".
    for (int i = 0; i < count; ++i)
        if (win::CompareCollation(item, List(i)) < 0) return i;
    return count;
}

} // namespace forms
