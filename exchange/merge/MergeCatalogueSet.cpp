/*
 * Walks the editor's set for the merge run; SeekFrom comes first, since it sets the order MoveNext
 * follows.
 */
#include "exchange/merge/MergeCatalogueSet.h"

#include "data/access/DbObj.h"
#include "platform/vb/Conversion.h"

namespace kora {

bool MergeCatalogueSet::SeekFrom(std::int32_t unk) {
    m_db.Order(m_workSet, "-1");
    // RsSeek answers true when nothing was found. With ">=", a missing number leads to the next
    // higher one.
    return !m_db.RsSeek(m_workSet, {std::to_string(unk)}, ">=");
}

bool MergeCatalogueSet::MoveNext() {
    return !m_db.MoveNext(m_workSet);
}

std::int32_t MergeCatalogueSet::CurrentUnk() {
    return vb::CLng(m_db.FieldValue(m_workSet, "UNK"));
}

std::string MergeCatalogueSet::Load(MaskCollection& record) {
    return m_db.LoadRecord(m_workSet, record);
}

std::int64_t MergeCatalogueSet::RecordCount() {
    return m_db.RecordCount(m_workSet);
}

} // namespace kora
