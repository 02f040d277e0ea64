/*
 * Builds the named holder items, creates their first collection on demand and releases what an
 * item owns when it ends.
 */
#include "data/definition/Strings.h"

#include "data/definition/DaoHelpers.h"
#include "data/definition/KeyedCollections.h"
#include "platform/dao/Recordset.h"

namespace kora {

std::shared_ptr<StringsCollection>& Strings::StringCol() {
    if (!m_stringCol) m_stringCol = std::make_shared<StringsCollection>();
    return m_stringCol;
}

Strings::~Strings() {
    // Teardown never fails: each step ignores its errors.
    try {
        ReleaseCollection(m_stringCol);
    } catch (...) {
    }
    // Drops only this item's reference; the collection's contents are left alone because others
    // may still use it.
    StringCol2.reset();
    CloseRs(Rs);
    // Guarded separately, so that a window failing to unload cannot let an exception out of the
    // destructor.
    try {
        if (frm) {
            std::vector<vb::Variant*> none;
            frm->Invoke("Unload", vb::vbMethod, none);
        }
    } catch (...) {
    }
    frm.reset();
}

StringsRef MakeStrings(const std::string& name, const std::string& text, std::int16_t index) {
    auto item = std::make_shared<Strings>();
    item->Name = name;
    item->Stringa = text;
    item->Index = index;
    return item;
}

} // namespace kora
