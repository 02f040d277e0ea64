#include "catalogue/windows/TList.h"
#include "catalogue/windows/TblStruct.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"

namespace kora::lists {

// A set without a table of its own (a query) has no structure to show.
void TList::MnuProperties_Click() {
    dao::TableDefPtr tdf;
    try {
        if (m_db && !MySet.empty()) tdf = m_db->TableDef(MySet);
    } catch (...) {
        ErrSaveCurrent("MnuProperties");
        ShowError(true);
    }
    // The viewer shows the stamps of the record the operator sees selected.
    if (tdf) ShowTableStructure(tdf, *this, [this] { MoveToCurrentRow(); });
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

} // namespace kora::lists
