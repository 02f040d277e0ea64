// Search tables of lookup fields and the automatic linked-table entries
// that database creation derives from them.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Gets the entry of that name, adding an empty one first if needed, so callers can write through
// the returned reference at once.
StringsRef& Holder(StringsCollection& col, const std::string& name) {
    if (!col.Contains(name)) Collection_Add(col, MakeStrings(name), name);
    return *col.Find(name);
}

// " ORDER BY T.F1,T.F2" over the default index of a table; "" without one.
std::string DefaultOrder(DbDefinition& db, const std::string& table) {
    // A missing default index name, table or index gives an empty text instead of an error,
    // leaving the query unsorted.
    std::string index = db.TbGeneral({}, "DEFAULTINDEX", table).Text;
    if (index.empty()) return {};
    dao::TableDefPtr tdf = db.TableDefs(table);
    if (!tdf) return {};
    dao::IndexPtr idx = tdf->Indexes().Find(index);
    if (!idx) return {};
    std::string order;
    for (const dao::FieldPtr& f : idx->Fields())
        order += (order.empty() ? "" : ",") + table + "." + f->Name();
    return order.empty() ? std::string() : " ORDER BY " + order;
}

} // namespace

// A table counts as searchable when its K_ table exists, is not marked special and is not left out
// of the KTables list.
bool DbDefinition::HasKTable(const std::string& tName) {
    dao::TableDefPtr k = TableDefs("K_" + tName);
    if (!k) return false;
    std::string special = GetDbProperty(k, "IsSpecial");
    if (vb::Val(special) != 0) return false;
    std::string listed = GetDbProperty(m_workDb, "KTables");
    // The list limits the answer only when it begins with a TAB: "\tK_A\tK_B" admits A and B
    // alone. An empty list, or one in another form, admits every K_ table that got this far.
    if (!listed.empty() && listed[0] == '\t' && !InList(listed, "K_" + tName, "\t")) return false;
    return true;
}

// Adds to links, under the lookup table, the query that finds records of tName by a looked-up
// value. The same links must be passed for all fields of one run, as its contents show which
// tables were already met.
void DbDefinition::MakeSearches(StringsCollection& links, MaskField& field,
                                const std::string& tName, const std::string& orderField) {
    const std::string l = field.Table;
    const std::string k = "K_" + l;
    const std::string tf = field.TableField;
    try {
        if (field.GetDbg || field.NoVisible() || l.empty() || TbGeneral({}, "NOKTABLE", tName).Flag)
            return;
        dao::TableDefPtr kdef = TableDefs(k);
        // With no entry yet for the lookup table, this field fixes TableField and TableIndex on
        // the K_ table and empties the OtherField left by an earlier run. Later fields must name
        // the same TableField or the run stops with an error.
        if (!links.Contains(l)) {
            Holder(links, l);
            SetDbProperty(kdef, "TableField", tf);
            SetDbProperty(kdef, "TableIndex", field.TableIndex);
            SetDbProperty(kdef, "OtherField", "");
        } else if (!SameTextTrimmed(GetDbProperty(kdef, "TableField"), tf)) {
            vb::Raise(
                ErrGeneral, "MakeSearches",
                l + vb::Ansi(
                        " non può essere usata per catturare campi diversi: usare OtherField"));
        }
        // Each field adds one line, table name, TAB and its OtherField, to what earlier fields
        // stored.
        if (!field.OtherField.empty()) {
            std::string other = GetDbProperty(kdef, "OtherField");
            AppendItem(other, tName + "\t" + field.OtherField, "\r\n");
            SetDbProperty(kdef, "OtherField", other);
        }
        StringsRef& holder = Holder(links, l);
        StringsRef& entry = Holder(*holder->StringCol(), tName);
        const bool linked = SameTextTrimmed(field.Fieldname, "LINKEDUNK");
        const std::string order = orderField.empty() ? k + ".VALUE" : tName + "." + orderField;
        // For tName LIBRI, lookup table AUTORI and TableField NOME it begins "LIBRI/AUTO,SELECT
        // DISTINCTROW LIBRI.* FROM LIBRI INNER JOIN K_AUTORI" and compares K_AUTORI.VALUE with
        // '$NOME$'. The text is assigned, not appended, so a second field of the same table
        // replaces the entry instead of doubling it.
        entry->Stringa = tName + "/AUTO" + (linked ? "/L=LEGATI/LINKED" : "") +
                         ",SELECT DISTINCTROW " + tName + ".* FROM " + tName + " INNER JOIN " + k +
                         " ON " + tName + ".UNK=" + k + ".UNKLNK" + " WHERE @@@(" + k +
                         ".VALUE='$" + tf + "$'<< OR " + k + ".VALUE='$$'>>) AND @@@" + k +
                         ".TABLELNK='" + tName + "'" + " ORDER BY " + order + "#";
        // LINKEDUNK also needs the opposite direction: from a record to those it points at. Their
        // UNK is stored as text in VALUE, hence the VAL in the join.
        if (linked) {
            StringsRef& own = Holder(links, tName);
            // The "$LINKED$" item only marks that the query was added, so it appears once per
            // table.
            if (!own->StringCol()->Contains("$LINKED$")) {
                own->Stringa += tName + "/AUTO/LINKS/L=" + vb::UCase(field.FieldLabel) +
                                ",SELECT DISTINCTROW " + tName + ".* FROM " + tName +
                                " INNER JOIN " + k + " ON " + tName + ".UNK=VAL(" + k +
                                ".VALUE) WHERE @@@(" + k + ".UNKLNK=$UNK$<< OR " + k +
                                ".UNKLNK=$$>>) AND @@@" + k + ".TABLELNK='" + tName + "' AND " + k +
                                ".FLDLNK='" + field.Fieldname + "'" + DefaultOrder(*this, tName) +
                                "#";
                Collection_Add(*own->StringCol(), MakeStrings("$LINKED$"), "$LINKED$");
            }
        }
    } catch (...) {
        ErrSaveCurrent("MakeSearches");
        ErrRaise();
    }
}

// Adds the query leading from a child record to its father: for child COPIE and father LIBRI it
// joins LIBRI.UNK with COPIE.UNKLNK. A table that is its own father gets none.
void DbDefinition::MakeKSearchSql(StringsCollection& links, const std::string& childName,
                                  const std::string& fatherName) {
    const std::string& c = childName;
    const std::string& f = fatherName;
    if (SameTextTrimmed(c, f)) return;
    dao::TableDefPtr child = TableDefs(c);
    // A child with a TABLELNK column can belong to several tables, and UNKLNK alone would also
    // match records of another father, so the father's name is tested too.
    const bool hasTableLnk = child && child->Fields().Find("TABLELNK");
    std::string where = hasTableLnk ? " WHERE @@@(" + c + ".UNK=$UNK$<< OR " + c +
                                          ".UNK=$$>>) AND @@@" + c + ".TABLELNK='" + f + "'"
                                    : "@@@ WHERE (" + c + ".UNK=$UNK$<< OR " + c + ".UNK=$$>>)@@@";
    std::string entry = f + "/AUTO/SPECIAL, SELECT DISTINCTROW " + f + ".* FROM " + f +
                        " INNER JOIN " + c + " ON " + f + ".UNK=" + c + ".UNKLNK" + where +
                        DefaultOrder(*this, f) + "#";
    StringsRef& holder = Holder(links, c);
    // The query text collects in the child's own entry, and the nested item records that this
    // father is done; without this test a repeated call would append the query again.
    if (holder->StringCol()->Contains(f)) return;
    holder->Stringa += entry;
    Collection_Add(*holder->StringCol(), MakeStrings(f), f);
}

} // namespace kora
