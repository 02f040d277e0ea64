// Default archive options and the options of one table.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Tab-separated, the form in which the /I= switch carries them; a null table gives an empty list.
std::string IndexNames(const dao::TableDefPtr& tdf) {
    std::string names;
    if (!tdf) return names;
    for (const dao::IndexPtr& index : tdf->Indexes())
        names += (names.empty() ? "" : "\t") + index->Name();
    return names;
}

// Form type 0 stands for both forms: "BOOKS" with the index PK gives "BOOKS/F=1#BOOKS/F=2/I=PK#".
// The index list goes to /F=2 alone, and is left out when addOptions brings its own /I=.
std::string TableItems(const std::string& name, const std::string& indexes, std::int16_t frmType,
                       const std::string& addOptions) {
    std::string i = GetSwitch(addOptions, "/I=").Text.empty() ? indexes : std::string();
    if (frmType == 0)
        return name + "/F=1" + addOptions + "#" + name + "/F=2" + (i.empty() ? "" : "/I=" + i) +
               addOptions + "#";
    return name + "/F=" + std::to_string(frmType) + (frmType == 2 && !i.empty() ? "/I=" + i : "") +
           addOptions + "#";
}

std::string QueryItems(const std::string& name, std::int16_t frmType,
                       const std::string& addOptions) {
    if (frmType == 0) return name + "/T=2/F=1#" + name + "/T=2/F=2#";
    return name + "/T=2/F=" + std::to_string(frmType) + addOptions + "#";
}

// Attached tables are known by the flag or by a connect text. The prefix tests run on the
// upper-case name, so "k_log" is left out as well.
bool Listed(const dao::TableDefPtr& tdf) {
    if (tdf->Attributes() & dao::dbSystemObject) return false;
    if ((tdf->Attributes() & dao::dbAttachedTable) || !tdf->Connect().empty()) return false;
    std::string name = vb::UCase(tdf->Name());
    return name.rfind("K_", 0) != 0 && name.rfind("@", 0) != 0;
}

} // namespace

// A given name is tried as a table, then as a query, and gets table items without indexes when it
// is neither. An empty name lists the whole database; the filters on tables and on BREVE apply to
// that listing, not to a name asked for.
std::string DbDefinition::MenuDefaults(const std::string& tdfName, std::int16_t frmType,
                                       const std::string& addOptions) {
    if (!tdfName.empty()) {
        try {
            if (dao::TableDefPtr tdf = TableDefs(tdfName))
                return TableItems(tdfName, IndexNames(tdf), frmType, addOptions);
            if (QueryDefs(tdfName)) return QueryItems(tdfName, frmType, addOptions);
        } catch (...) {
            // A failed lookup counts as not found: control goes on to the items without indexes
            // below.
            vb::Err().Clear();
        }
        return TableItems(tdfName, {}, frmType, addOptions);
    }
    std::string items;
    for (const dao::TableDefPtr& tdf : m_workDb->TableDefs())
        if (Listed(tdf)) items += TableItems(tdf->Name(), IndexNames(tdf), frmType, addOptions);
    for (const dao::QueryDefPtr& qdf : m_workDb->QueryDefs())
        if (!SameTextTrimmed(qdf->Name(), "BREVE"))
            items += QueryItems(qdf->Name(), frmType, addOptions);
    return items;
}

// Indexes alone make up the default, as in "/I=PK"; a query, an unknown name or a table without
// indexes gives an empty text.
std::string DbDefinition::TbGeneralDefaults(const std::string& tbName) {
    dao::TableDefPtr tdf = TableDefs(tbName);
    if (!tdf) return {};
    std::string names = IndexNames(tdf);
    return names.empty() ? std::string() : "/I=" + names;
}

// Finds the options text of a table or query, then picks from it the switch that opName names.
// Names are matched exactly, in upper case; an empty opName gives the whole text and an unknown
// one an empty value.
SwitchValue DbDefinition::TbGeneral(const std::string& workSet, const std::string& opName,
                                    const std::string& tbName) {
    try {
        if (workSet.empty() && tbName.empty()) return {};
        std::string table = tbName;
        std::string options;
        dao::TableDefPtr tdf;
        // tbName wins when both names are given.
        if (!table.empty()) {
            tdf = TableDefs(table);
            if (tdf)
                options = GetDbProperty(tdf, "General");
            else if (dao::QueryDefPtr qdf = QueryDefs(table))
                options = GetDbProperty(qdf, "General");
        } else {
            tdf = TableDef(workSet);
            if (tdf) options = GetDbProperty(tdf, "General");
            table = Name(workSet);
            // Comes after the stored options were read, so a table found here serves TABLE and the
            // index fallback.
            if (!tdf) tdf = TableDefs(table);
        }
        if (options.empty()) options = TbGeneralDefaults(table);

        static const char* flags[] = {
            "NOVISIBLE", "AUTHORITY", "COPYFIELDS", "NOEMPTY",  "NODELETE", "NOEDITABLE",
            "NOINSER",   "NOMASK",    "ISPOSSE",    "NOKTABLE", "ACQUISTI", "BUDGET",
            "UTENTI",    "LIBRI",     "ISBD",       "MERGE",    "ISQUERY",  "NOPURGE"};
        // Bare switches: the answer is in Flag, and Text stays empty.
        for (const char* flag : flags)
            if (opName == flag)
                return SwitchValue{GetSwitch(options, std::string("/") + flag).Flag, {}};
        // Braces evaluate left to right, so emptiness is tested before the text is moved away.
        auto text = [](std::string t) { return SwitchValue{!t.empty(), std::move(t)}; };
        // "/I=PK,1" followed by a TAB and more names is cut to "PK,1" and then to "PK". Without a
        // list the table's first index answers.
        auto defaultIndex = [&]() {
            std::string first = GetSwitch(options, "/I=").Text;
            first = first.substr(0, first.find('\t'));
            first = first.substr(0, first.find(','));
            if (first.empty() && tdf && tdf->Indexes().Count() > 0) first = tdf->Indexes(0)->Name();
            return first;
        };
        if (opName == "CAPTION") return text(GetSwitch(options, "/C=").Text);
        if (opName == "TABLE") {
            std::string t = GetSwitch(options, "/TABLE=").Text;
            // A query has no table definition, so it gets no name here unless /TABLE= gives one.
            if (t.empty() && tdf) t = table;
            return text(t);
        }
        if (opName == "NOVERUM") return text(GetSwitch(options, "/NOVERUM=").Text);
        if (opName == "DEFAULTINDEX") return text(defaultIndex());
        if (opName == "VERIFYINDEX") {
            std::string v = GetSwitch(options, "/VERIFY=").Text;
            return text(v.empty() ? defaultIndex() : v);
        }
        if (opName == "DIRECTINDEX") return SwitchValue{GetSwitch(options, "/DIRECT").Flag, {}};
        if (opName == "MENUNAME") return text(GetSwitch(options, "/M=").Text);
        if (opName == "SHORTKEY") return text(GetSwitch(options, "/K=").Text);
        if (opName == "PRINTFILE") return text(GetSwitch(options, "/PRINTFILE=").Text);
        if (opName == "PRINTERNAME") return text(GetSwitch(options, "/PRINTERNAME=").Text);
        if (opName.empty()) return text(options);
        return {};
    } catch (...) {
        ErrSaveCurrent("TbGeneral");
        ErrRaise();
    }
    return {};
}

} // namespace kora
