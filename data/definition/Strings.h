#pragma once
// General holder filed in keyed collections: a text, two collections, a
// recordset and a window under a name.

#include "platform/dao/DaoTypes.h"
#include "platform/vb/Collection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kora {

class Strings;
using StringsRef = std::shared_ptr<Strings>;
using StringsCollection = vb::BasicCollection<StringsRef>;

class Strings : public vb::Object {
public:
    Strings() = default;
    Strings(const Strings&) = delete;
    Strings& operator=(const Strings&) = delete;
    // Releases what the item owns: its first collection, its recordset and
    // its window; the second collection belongs to someone else.
    ~Strings() override;

    std::int16_t Index = 0;
    std::string Stringa;
    std::string Name;

    // Created empty on first use.
    std::shared_ptr<StringsCollection>& StringCol();
    void StringCol(std::shared_ptr<StringsCollection> col) { m_stringCol = std::move(col); }
    // Unset until the owner sets it; shared, never emptied here.
    std::shared_ptr<StringsCollection> StringCol2;
    dao::RecordsetPtr Rs;
    // A window kept for the owner; unloaded (late bound) when the item ends.
    vb::ObjectRef frm;

private:
    std::shared_ptr<StringsCollection> m_stringCol;
};

// A new holder with a name, a text and an index, ready to file.
StringsRef MakeStrings(const std::string& name, const std::string& text = {},
                       std::int16_t index = 0);

} // namespace kora
