// Database creation: a definition text becomes a catalogue database, or an
// existing one is brought in line with it.

#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/RecordsetHolder.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TransactionGuard.h"
#include "data/definition/Areas.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DefinitionText.h"
#include "data/definition/FieldItems.h"
#include "data/definition/FieldValues.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/TableChanges.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <array>
#include <filesystem>
#include <map>
#include <vector>

namespace kora {

namespace {

// Raises the one error used for a faulty definition text; CreateDataBase catches it and adds the
// line number and object name current at that moment.
[[noreturn]] void TextError(const std::string& message) {
    vb::Raise(ErrGeneral, "CreateDataBase", message);
}

// The same comparison serves for duplicates, for required names and for deciding what is deleted,
// so changing it changes which columns, indexes and tables survive a run.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& n : list)
        if (SameTextTrimmed(n, name)) return true;
    return false;
}
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (!Contains(list, name)) list.push_back(name);
}
// Builds the tab-separated form in which name lists are stored as database properties; TabList
// reads it back. An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& n : list)
        text += (text.empty() ? "" : "\t") + n;
    return text;
}
// Empty pieces are dropped, so an unset property yields no names and a leading tab, as KTables
// has, does no harm.
std::vector<std::string> TabList(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& n : vb::Split(text, "\t"))
        if (!n.empty()) names.push_back(n);
    return names;
}
// When c does not occur, find gives npos and the whole text comes back, so callers need no
// separate test.
std::string Before(const std::string& text, char c) {
    return text.substr(0, text.find(c));
}
// The whole-number value of a text; one out of the 32-bit range overflows
// (error 6) instead of wrapping into some other type or size.
int WholeNumber(const std::string& text) {
    // Val reads a leading number and gives 0 for text without one, so a missing type or size
    // becomes 0 and is not an error here.
    const double value = vb::Val(text);
    // The range is tested on the double before the cast, since casting a value outside int is
    // undefined. Written as a negation it also refuses a NaN. 2147483647 passes, 2147483648 raises
    // error 6.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) vb::Raise(6, "CreateDataBase");
    return static_cast<int>(value);
}

// Sections that hold content, in the order a content line looks for them.
enum Section {
    // The values index m_open and kSectionNames, and Content scans them upwards from here to
    // SJoinTables. A new section therefore needs its name at the same place in the array, and its
    // position decides which section takes a line when several are open.
    SGeneral,
    SIsbd,
    SMacros,
    SQuery,
    SFieldsSec,
    SIndexes,
    SMaskProperties,
    SListProperties,
    SAddRecord,
    SLinkedTables,
    SJoinTables,
    STableSec,
    SQueryDef,
    SLists,
    SSectionCount
};
// Must stay in step with Section, entry for entry; SectionOf returns the position found here as
// the enum value.
const std::array<const char*, SSectionCount> kSectionNames = {
    "GENERAL",    "ISBD",           "MACROS",         "QUERY",     "FIELDS",
    "INDEXES",    "MASKPROPERTIES", "LISTPROPERTIES", "ADDRECORD", "LINKEDTABLES",
    "JOINTABLES", "TABLE",          "QUERYDEF",       "LISTS"};

// The comparison is exact, so callers pass the word already in upper case. -1 means the word names
// no section.
int SectionOf(const std::string& keyword) {
    for (int i = 0; i < SSectionCount; ++i)
        if (keyword == kSectionNames[static_cast<std::size_t>(i)]) return i;
    return -1;
}

struct SystemColumn {
    const char* name;
    int type;
    int size;
    int attributes;
    int width;
};
// Columns a table receives even when its FIELDS section does not list them. EndFields gives
// MAINUNK only to an ISPOSSE table and UNIQUEKEY only when QLOG is on.
const SystemColumn kSystemColumns[] = {{"UNK", dao::dbLong, 0, dao::dbAutoIncrField, 11},
                                       {"DATECREATION", dao::dbDate, 0, 0, 19},
                                       {"DATELASTUPDATE", dao::dbDate, 0, 0, 19},
                                       {"IDCREATOR", dao::dbText, 255, 0, 255},
                                       {"IDLASTUPDATE", dao::dbText, 255, 0, 255},
                                       {"MAINUNK", dao::dbLong, 0, 0, 11},
                                       {"UNIQUEKEY", dao::dbText, 255, 0, 255}};

} // namespace

// The state of one creation run.
class DefinitionRun {
public:
    DefinitionRun(DbDefinition& db, bool clearAuthorities)
        : m_db(db), m_clearAuthorities(clearAuthorities) {}
    void Run(const std::string& fileName);

    DbDefinition& m_db;
    bool m_clearAuthorities;
    // Begun only when an existing catalogue is opened. A newly created one is written without a
    // transaction and deleted as a whole if the run fails.
    TransactionGuard m_transaction;
    // Set only after CreateDatabase has succeeded in this run, because it permits CreateDataBase
    // to delete the catalogue after a failure. It must stay false for a database that was there
    // before.
    bool m_created = false;
    std::string m_dbPath;
    // The line being worked on, or 0 once reading is over; only a positive number is added to the
    // error text.
    int m_lineNumber = 0;
    // The table or query in work, for the error text. It is cleared where an error would no longer
    // belong to one object.
    std::string m_objectName;

private:
    // Everything gathered between BEGIN and END of one table or query definition. StartObject
    // replaces it whole, so nothing kept here passes from one object to the next.
    struct Object {
        std::string name;
        bool isTable = false;
        std::map<std::string, bool> flags;
        std::string noVerum;
        std::string tableOption;
        bool recordHidden = false;
        bool listHidden = false;
        std::string recordCaption;
        std::string listCaption;
        // The names that may stay: FinishTable deletes each column missing from fieldList and each
        // index missing from indexList.
        std::vector<std::string> fieldList;
        std::vector<std::string> indexList;
        std::string visibleIndexes;
        std::string verifyIndex;
        bool direct = false;
        // Hidden mask items made from the FIELDS section. MaskItem takes one out for each field it
        // describes, and the end of MASKPROPERTIES appends the rest to mask.
        std::string autoItems;
        std::string sql, mask, list, seed, linked;
        vb::BasicCollection<std::string> tagMap;
        // tdf is the real table, or the one being built. newDefs holds the declared form of
        // columns that already exist in it, and wanted collects the final form handed to
        // Mod_Fields; neither of these two is appended to the database here.
        dao::TableDefPtr tdf;
        dao::TableDefPtr newDefs;
        dao::TableDefPtr wanted;
    };

    dao::DatabasePtr Db() const { return m_db.WorkDb(); }
    // Looks only at the GENERAL lines gathered so far, so that section has to stand before the
    // tables for /QLOG= to affect their columns and indexes.
    bool QLog() const { return IsYes(DatabaseOption(m_general, "/QLOG=").Text); }
    bool Flag(const char* name) const {
        auto it = m_obj.flags.find(name);
        return it != m_obj.flags.end() && it->second;
    }

    void OpenSection(int section, const DefinitionLine& line);
    void CloseSection(int section);
    void Content(const DefinitionLine& line);
    void StartObject(const DefinitionLine& line, bool isTable);
    void FieldLine(const std::string& line);
    void EndFields();
    void IndexLine(const std::string& line);
    void MaskItem(const std::string& line);
    void FinishTable();
    void FinishQueryDef();
    std::string OptionText() const;
    void SearchSteps(MaskField& field, MaskCollection& mask);
    dao::TableDefPtr SearchTable(const std::string& name);
    void EndSteps();
    void LinkSteps();

    // Several sections can be open together, such as TABLE with FIELDS inside it, hence one flag
    // for each instead of a single current section.
    bool m_open[SSectionCount] = {};
    // Counts BEGIN lines, unknown keywords included, and does not go down at END. It tells whether
    // anything has begun and whether MACROS came first.
    int m_begins = 0;
    DefinitionLines* m_lines = nullptr;
    Object m_obj;
    std::string m_layoutName;
    std::vector<std::pair<std::string, std::string>> m_layouts;
    std::string m_general, m_isbd, m_queries, m_queryGather, m_menuItems;
    std::vector<std::string> m_queryNames;
    std::vector<std::string> m_tables, m_queryDefs, m_kTables, m_relations;
    std::string m_main, m_posse, m_users, m_acqui, m_libri;
    // Link texts by table name, filled by FinishTable and by the search steps while the text is
    // read. LinkSteps merges them and stores the result once all tables are known.
    StringsCollection m_links;
    std::string m_printFile, m_printerName;
    bool m_isbdFlag = false, m_mergeFlag = false;
};

// Opens or creates the database, feeds each line to the section handlers, which build the objects
// as their END arrives, then leaves the work that needs the whole text to EndSteps.
void DefinitionRun::Run(const std::string& fileName) {
    // The text is read before a database is touched, so an unreadable file fails while m_created
    // is still false and nothing is deleted.
    DefinitionLines lines(ReadDefinitionFile(fileName));
    // Points at a local object, so it is valid only while Run is active; Content needs it to hand
    // over macro lines.
    m_lines = &lines;
    m_dbPath = PathNoExt(fileName) + ".MDB";
    std::error_code ec;
    dao::WorkspacePtr ws = dao::engine().Workspaces(0);
    if (!CatalogueServerConnect(m_dbPath).empty()) {
        // The tables on a server: the catalogue is changed when there, else
        // made; its side files stay beside the path as for a file.
        m_db.m_exclusive = 0;
        try {
            m_db.m_workDb = ws->OpenDatabase(m_dbPath, false, false);
            m_transaction.Begin(ws);
        } catch (const vb::Error& e) {
            // 3024 is the data engine's "file not found" and is the one error that means the
            // catalogue is still to be made. Others, such as a refused connection, go on to the
            // caller, so an existing catalogue is not taken for a missing one.
            if (e.Number() != 3024) throw;
            vb::Err().Clear();
            m_db.m_workDb = ws->CreateDatabase(m_dbPath, dao::dbLangGeneral, 0);
            m_created = true;
        }
    } else if (std::filesystem::exists(m_dbPath, ec)) {
        // Exclusive use is tried only when nobody else has the file open; otherwise it is opened
        // shared. -1 is the Basic form of true.
        m_db.m_exclusive = DbInUse(m_dbPath) ? 0 : -1;
        m_db.m_workDb = ws->OpenDatabase(m_dbPath, m_db.Exclusive() != 0, false);
        m_transaction.Begin(ws);
    } else {
        m_db.m_exclusive = 0;
        m_db.m_workDb = ws->CreateDatabase(m_dbPath, dao::dbLangGeneral, 0);
        m_created = true;
    }

    DefinitionLine line;
    // The MACROS flag is read anew for each line, so the reader learns at once when that section
    // opens or closes.
    while (lines.Next(line, m_open[SMacros])) {
        m_lineNumber = line.Number;
        const std::string first = vb::UCase(line.First);
        // Anything ahead of the first BEGIN is skipped as free text, even a line starting with END
        // or a section name.
        if (m_begins == 0 && first != "BEGIN") continue;
        const std::string keyword = vb::UCase(line.Second);
        const int section = SectionOf(keyword);
        if (first == "BEGIN") {
            // Counted before the keyword is checked. A BEGIN with an unknown word opens nothing
            // and falls through to Content as an ordinary line.
            ++m_begins;
            if (section >= 0) {
                OpenSection(section, line);
                continue;
            }
        } else if (first == "END") {
            if (section >= 0) {
                CloseSection(section);
                continue;
            }
        } else if (SectionOf(first) >= 0) {
            // A section name at the start of a line without BEGIN is taken as a forgotten BEGIN: a
            // lone FIELDS raises "MISSING BEGIN FIELDS".
            TextError("MISSING BEGIN " + first);
        }
        Content(line);
    }
    // Errors from here on concern the whole text, so they must not cite the last line read. The
    // check that follows lists inner sections before TABLE, so an unclosed FIELDS is reported
    // instead of the table around it.
    m_lineNumber = 0;

    // Only a complete text may remove what it no longer names.
    for (int s : {SFieldsSec, SIndexes, SMaskProperties, SListProperties, SAddRecord, SLinkedTables,
                  SJoinTables, STableSec, SQueryDef, SGeneral, SIsbd, SMacros, SQuery, SLists})
        if (m_open[s])
            TextError("MISSING END " + std::string(kSectionNames[static_cast<std::size_t>(s)]));
    // Otherwise a failure in EndSteps would be put down to the last table of the text.
    m_objectName.clear();
    EndSteps();
}

// Checks nesting and the required name first, then marks the section open and reads the options on
// its BEGIN line.
void DefinitionRun::OpenSection(int section, const DefinitionLine& line) {
    if (section == STableSec && m_open[STableSec]) TextError("MISSING END TABLE");
    if (section == SQueryDef && m_open[SQueryDef]) TextError("MISSING END QUERYDEF");
    // The third word is the name. LISTPROPERTIES needs one only inside LISTS, where it names a
    // layout; inside a table it belongs to that table.
    if (line.Third.empty()) {
        if (section == STableSec) TextError("MISSING TABLE NAME");
        if (section == SQueryDef) TextError("MISSING QUERYDEF NAME");
        if (section == SListProperties && m_open[SLists]) TextError("MISSING LISTPROPERTY NAME");
    }
    m_open[section] = true;
    const std::string& text = line.Text;
    switch (section) {
    case STableSec:
        StartObject(line, true);
        break;
    case SQueryDef:
        StartObject(line, false);
        break;
    case SMaskProperties:
        m_printFile = GetSwitch(text, "/PRINTFILE=").Text;
        m_printerName = GetSwitch(text, "/PRINTERNAME=").Text;
        m_isbdFlag = GetSwitch(text, "/ISBD").Flag;
        m_mergeFlag = GetSwitch(text, "/MERGE").Flag;
        // Refines what the TABLE or QUERYDEF line set: /NOVISIBLE can hide the record view but its
        // absence does not show it again, and a missing /C= keeps the earlier caption.
        // LISTPROPERTIES does the same for the list view.
        if (GetSwitch(text, "/NOVISIBLE").Flag) m_obj.recordHidden = true;
        if (std::string c = GetSwitch(text, "/C=").Text; !c.empty()) m_obj.recordCaption = c;
        break;
    case SListProperties:
        if (m_open[SLists]) {
            // Inside LISTS the list text of m_obj serves as a buffer, so it must be emptied or the
            // new layout would start with the previous one. CloseSection saves it under
            // m_layoutName.
            m_obj.list.clear();
            m_layoutName = line.Third;
        } else {
            if (GetSwitch(text, "/NOVISIBLE").Flag) m_obj.listHidden = true;
            if (std::string c = GetSwitch(text, "/C=").Text; !c.empty()) m_obj.listCaption = c;
        }
        break;
    default:
        break;
    }
}

// END is where gathered text takes effect: closing TABLE or QUERYDEF writes the object to the
// database, closing an inner section completes its part of m_obj.
void DefinitionRun::CloseSection(int section) {
    // An object may be finished only when its inner sections are closed, since FinishTable would
    // otherwise work on half a field list and delete the columns not yet named.
    if (section == STableSec || section == SQueryDef) {
        for (int s : {SFieldsSec, SIndexes, SMaskProperties, SListProperties, SAddRecord,
                      SLinkedTables, SJoinTables})
            if (m_open[s])
                TextError("MISSING END " + std::string(kSectionNames[static_cast<std::size_t>(s)]));
    }
    if (!m_open[section])
        TextError("MISSING BEGIN " + std::string(kSectionNames[static_cast<std::size_t>(section)]));
    m_open[section] = false;
    switch (section) {
    case STableSec:
        FinishTable();
        break;
    case SQueryDef:
        FinishQueryDef();
        break;
    case SFieldsSec:
        // In a query definition the FIELDS section holds SQL text, so there are no system columns
        // to add.
        if (m_obj.isTable) EndFields();
        break;
    case SMaskProperties:
        // Fields without a line of their own follow the described ones as hidden items. Clearing
        // afterwards keeps a second MASKPROPERTIES section from appending them again.
        m_obj.mask += m_obj.autoItems;
        m_obj.autoItems.clear();
        break;
    case SListProperties:
        if (m_open[SLists]) m_layouts.emplace_back(m_layoutName, m_obj.list);
        break;
    default:
        break;
    }
}

// Gives the line to the first open section in enum order. With TABLE and FIELDS both open, FIELDS
// gets it, because the scan stops at SJoinTables and does not reach the enclosing sections.
void DefinitionRun::Content(const DefinitionLine& line) {
    const std::string& text = line.Text;
    int target = -1;
    for (int s = SGeneral; s <= SJoinTables; ++s)
        if (m_open[s]) {
            target = s;
            break;
        }
    switch (target) {
    case SGeneral:
        m_general += (m_general.empty() ? "" : "/") + text;
        break;
    case SIsbd:
        m_isbd += (m_isbd.empty() ? "" : "\r\n") + text;
        break;
    case SMacros:
        // The counter does not fall at END, so a MACROS section after any other BEGIN, even a
        // closed one, is refused. The error comes with its first content line, not with its BEGIN.
        if (m_begins > 1) TextError("LA SEZIONE MACROS DEVE ESSERE LA PRIMA");
        m_lines->AddMacroLine(text);
        break;
    case SQuery:
        m_queries += text;
        // A query may run over several lines and is complete when a '#' arrives. The lines
        // "Q1/C=Open,SELECT *" and " FROM T#" give the head "Q1/C=Open" and the name "Q1"; as the
        // head has no /T=, menu defaults are added for it.
        m_queryGather += text;
        if (m_queryGather.find('#') != std::string::npos) {
            std::string head = Before(m_queryGather, ',');
            std::string name = Before(head, '/');
            if (GetSwitch(head, "/T=").Text.empty())
                m_menuItems += m_db.MenuDefaults(
                    name, 0, "/NOEDITABLE/NODELETE/NOINSER/NOMASK/NOVISIBLE/ISQUERY");
            m_queryNames.push_back(name);
            m_queryGather.clear();
        }
        break;
    case SFieldsSec:
        if (m_obj.isTable)
            FieldLine(text);
        else
            m_obj.sql += text;
        break;
    case SIndexes:
        IndexLine(text);
        break;
    case SMaskProperties:
        MaskItem(text);
        break;
    case SListProperties:
        m_obj.list += text;
        break;
    case SAddRecord:
        // Records are parted by line breaks and their items by '#': the lines "COD,1", "NAME,X"
        // and "STOP" become "COD,1#NAME,X#" and a line break. FinishTable splits the text the same
        // way.
        m_obj.seed += text == "STOP" ? std::string("\r\n") : text + "#";
        break;
    case SLinkedTables:
        m_obj.linked += text;
        break;
    default:
        break; // joins and lines outside any content section
    }
}

// Resets the object state, reads the switches of the BEGIN line and, for a table, fetches or
// prepares its definition. A new table is not appended until FinishTable, when its columns are
// known.
void DefinitionRun::StartObject(const DefinitionLine& line, bool isTable) {
    m_obj.tagMap.Clear();
    m_obj = Object();
    m_obj.name = line.Third;
    m_obj.isTable = isTable;
    m_objectName = m_obj.name;
    const std::string& text = line.Text;
    for (const char* f :
         {"AUTHORITY", "NOPURGE", "COPYFIELDS", "NOEMPTY", "NODELETE", "NOEDITABLE", "NOINSER",
          "NOMASK", "ISPOSSE", "NOKTABLE", "LIBRI", "UTENTI", "ACQUISTI", "BUDGET", "MAINTABLE"})
        m_obj.flags[f] = GetSwitch(text, std::string("/") + f).Flag;
    m_obj.noVerum = GetSwitch(text, "/NOVERUM=").Text;
    m_obj.tableOption = GetSwitch(text, "/T=").Text;
    // One switch and one caption set both views; the MASKPROPERTIES and LISTPROPERTIES lines can
    // then set them apart.
    m_obj.recordHidden = m_obj.listHidden = GetSwitch(text, "/NOVISIBLE").Flag;
    m_obj.recordCaption = m_obj.listCaption = GetSwitch(text, "/C=").Text;
    // The table whose name Tables gives for USERS counts as UTENTI even without the switch, so its
    // options and the Users property agree.
    const std::string users = Tables("USERS");
    if (!users.empty() && SameTextTrimmed(users, m_obj.name)) m_obj.flags["UTENTI"] = true;

    // Each role holds one name: if two objects carry the same switch, the later one wins.
    if (Flag("MAINTABLE")) m_main = m_obj.name;
    if (Flag("ISPOSSE")) m_posse = m_obj.name;
    if (Flag("UTENTI")) m_users = m_obj.name;
    if (Flag("ACQUISTI")) m_acqui = m_obj.name;
    if (Flag("BUDGET")) m_db.m_budgetName = m_obj.name;
    if (Flag("LIBRI")) m_libri = m_obj.name;

    if (!isTable) return;
    m_obj.newDefs = dao::TableDef::Create(m_obj.name);
    m_obj.wanted = dao::TableDef::Create(m_obj.name);
    // Dropping the table before the lookup makes the next step start a new, empty one, so the old
    // rows are gone. In an existing catalogue this is part of the transaction and is undone if the
    // run fails.
    if (m_clearAuthorities && Flag("AUTHORITY") && Db()->TableDefs().Find(m_obj.name))
        Db()->TableDefs().Delete(m_obj.name);
    m_obj.tdf = Db()->TableDefs().Find(m_obj.name);
    if (!m_obj.tdf) m_obj.tdf = Db()->CreateTableDef(m_obj.name);
}

// Takes "tag,name,type,size", adds the column if the table lacks it and prepares a hidden mask
// item. "245,TITLE,10,255" gives a text column TITLE of 255 and an item starting
// "TITLE/NOINMASK/NOVISIBLE/TAG=245/ORIGINALTYPE=10#".
void DefinitionRun::FieldLine(const std::string& line) {
    std::vector<std::string> parts = vb::Split(line, ",");
    // Missing parts become empty texts, so a short line can be indexed up to the size without
    // reading past the end.
    parts.resize(std::max<std::size_t>(parts.size(), 4));
    const std::string& tag = parts[0];
    const std::string name = vb::UCase(parts[1]);
    m_obj.fieldList.push_back(parts[1]);
    const int type = WholeNumber(parts[2]);
    // Only text columns have a declared size; for other types the fourth part is ignored.
    const int size = type == dao::dbText ? WholeNumber(parts[3]) : 0;
    dao::FieldPtr field = m_obj.tdf->CreateField(name, type, size);
    int attributes = name == "UNK" ? dao::dbAutoIncrField : 0;
    attributes |=
        (IsNumericType(type) || type == dao::dbDate) ? dao::dbFixedField : dao::dbVariableField;
    field->SetAttributes(attributes);
    m_obj.autoItems += name + "/NOINMASK/NOVISIBLE/TAG=" + tag +
                       "/ORIGINALTYPE=" + std::to_string(type) + "#" +
                       std::to_string(FieldDisplayLen(field)) + "#";
    Collection_Add(m_obj.tagMap, tag, name);
    // An existing column is left alone at this point. Its declared form waits in newDefs until the
    // mask pass in FinishTable compares the two and decides on a rebuild.
    if (!m_obj.tdf->Fields().Find(name)) {
        m_obj.tdf->Fields().Append(field);
    } else {
        dao::FieldPtr scratch = m_obj.newDefs->CreateField(name, type, size);
        scratch->SetAttributes(attributes);
        m_obj.newDefs->Fields().Append(scratch);
    }
}

// Adds the system columns the text left out. Those that do not apply are skipped and stay out of
// fieldList, so FinishTable removes a leftover UNIQUEKEY column once QLOG is off, unless the text
// names it.
void DefinitionRun::EndFields() {
    for (const SystemColumn& c : kSystemColumns) {
        const std::string name = c.name;
        if (name == "MAINUNK" && !Flag("ISPOSSE")) continue;
        if (name == "UNIQUEKEY" && !QLog()) continue;
        if (!m_obj.tdf->Fields().Find(name)) {
            dao::FieldPtr f = m_obj.tdf->CreateField(name, c.type, c.size);
            f->SetAttributes(c.attributes);
            m_obj.tdf->Fields().Append(f);
        }
        // Listing the name protects the column from that removal. A system column the text
        // declares itself already has its mask item from FieldLine and must not get a second one.
        if (!Contains(m_obj.fieldList, name)) {
            m_obj.fieldList.push_back(name);
            m_obj.autoItems += name + "/NOINMASK/NOVISIBLE/TAG=0#" +
                               std::to_string(FieldDisplayLen(m_obj.tdf->Fields(name))) + "#";
        }
    }
}

void DefinitionRun::IndexLine(const std::string& line) {
    // Index lines before any table, or inside a query definition, have no
    // table to act on.
    if (!m_obj.tdf) TextError("MISSING BEGIN TABLE");
    const std::string name = Before(line, ',');
    dao::IndexPtr index = m_obj.tdf->CreateIndex(name);
    m_obj.indexList.push_back(name);
    if (!GetSwitch(line, "/NOVISIBLE").Flag) {
        std::string label = GetSwitch(line, "/L=").Text;
        // Collected as "name,label" pairs parted by tabs for the /I= option; an index without a
        // label shows its own name.
        m_obj.visibleIndexes += (m_obj.visibleIndexes.empty() ? "" : "\t") + name + "," +
                                (label.empty() ? name : label);
    }
    index->SetUnique(GetSwitch(line, "/UNIQUE").Flag);
    // Only the first index marked /VERIFY counts, and /DIRECT is read from that same line.
    if (m_obj.verifyIndex.empty() && GetSwitch(line, "/VERIFY").Flag) {
        m_obj.verifyIndex = name;
        m_obj.direct = GetSwitch(line, "/DIRECT").Flag;
    }
    // The columns stand between the first comma and the first slash after it, parted by hyphens:
    // "BYNAME,NAME - CITY/UNIQUE" gives NAME and CITY. A column name containing a hyphen or a
    // slash cannot be written here.
    std::string rest =
        line.find(',') == std::string::npos ? std::string() : line.substr(line.find(',') + 1);
    rest = vb::Trim(Before(rest, '/'));
    std::vector<std::string> columns;
    for (const std::string& part : vb::Split(rest, "-"))
        columns.push_back(vb::Trim(part));
    for (const std::string& c : columns)
        index->Fields().Append(index->CreateField(c));
    // These two names are also built by FinishTable on a fixed column. Another column under the
    // same name would be replaced there, so the text is refused instead.
    for (const char* reserved : {"PRIMARY", "UNIQUEKEY"}) {
        if (!SameTextTrimmed(name, reserved)) continue;
        const std::string column = std::string(reserved) == "PRIMARY" ? "UNK" : "UNIQUEKEY";
        if (columns.size() != 1 || !SameTextTrimmed(columns[0], column))
            TextError("Nome indice " + name + " riservato");
        index->SetUnique(true);
        index->SetPrimary(std::string(reserved) == "PRIMARY");
        // The engine keeps a primary index required; so must the wanted one,
        // or every run would find it different and replace it.
        if (std::string(reserved) == "PRIMARY") index->SetRequired(true);
    }
    // An equal index is kept, which spares rebuilding it on each run. A differing one has to be
    // deleted first, because the name is still taken.
    if (dao::IndexPtr existing = m_obj.tdf->Indexes().Find(name)) {
        if (SameIndexDef(existing, index)) return;
        m_obj.tdf->Indexes().Delete(name);
    }
    m_obj.tdf->Indexes().Append(index);
}

// Turns one mask line into a stored item by adding the column's type and, if missing, its tag. For
// a text column with tag 245, "[TITLE]/C=Title#60#" becomes
// "[TITLE]/C=Title/ORIGINALTYPE=10/TAG=245#60#".
void DefinitionRun::MaskItem(const std::string& line) {
    std::string name = line.substr(0, line.find('/'));
    // The field name is the part before the first slash unless the line gives it in brackets,
    // which then takes precedence.
    if (auto open = line.find('['); open != std::string::npos) {
        auto close = line.find(']', open);
        name = line.substr(open + 1,
                           close == std::string::npos ? std::string::npos : close - open - 1);
    }
    name = vb::UCase(name);
    int start = 0, end = 0;
    FindFieldEntry(m_obj.autoItems, name, start, end);
    // Positions count from 1, so 0 means not found. The field is then unknown, was already
    // described by an earlier mask line, or its FIELDS section has not come yet.
    if (start == 0) TextError("MISSING FIELD " + name);
    std::string options = PopHashField(m_obj.autoItems, name);
    // System columns added by EndFields carry no /ORIGINALTYPE=, so their empty text becomes 0
    // here.
    const std::string type = std::to_string(WholeNumber(GetSwitch(options, "/ORIGINALTYPE=").Text));
    auto firstHash = line.find('#');
    std::string head = line.substr(0, firstHash);
    std::string length;
    if (firstHash != std::string::npos) {
        auto second = line.find('#', firstHash + 1);
        length = line.substr(firstHash + 1, second == std::string::npos ? std::string::npos
                                                                        : second - firstHash - 1);
    }
    std::string item = head + "/ORIGINALTYPE=" + type + "#" + length + "#";
    if (GetSwitch(item.substr(0, item.find('#')), "/TAG=").Text.empty()) {
        // Columns that EndFields added are not in tagMap and get tag 0, the same as in their
        // hidden item.
        const std::string* tag = m_obj.tagMap.Find(name);
        item = item.substr(0, item.find('#')) + "/TAG=" + (tag ? *tag : std::string("0")) + "#" +
               length + "#";
    }
    m_obj.mask += item;
}

// Puts the gathered options back into one switch text, used both as the General property and for
// the menu entry. Index and verify options are written only for tables, /TABLE= only for queries.
std::string DefinitionRun::OptionText() const {
    std::string t;
    auto flag = [&](const char* name) {
        if (Flag(name)) t += std::string("/") + name;
    };
    if (m_obj.recordHidden) t += "/NOVISIBLE";
    if (m_obj.isTable) flag("MAINTABLE");
    flag("AUTHORITY");
    if (!m_obj.noVerum.empty()) t += "/NOVERUM=" + m_obj.noVerum;
    flag("COPYFIELDS");
    if (m_obj.isTable) t += "/I=" + m_obj.visibleIndexes;
    if (!m_obj.recordCaption.empty()) t += "/C=" + m_obj.recordCaption;
    flag("NOEMPTY");
    flag("NODELETE");
    if (m_obj.isTable && !m_obj.verifyIndex.empty())
        t += "/VERIFY=" + m_obj.verifyIndex + (m_obj.direct ? "/DIRECT" : "");
    flag("NOEDITABLE");
    flag("NOINSER");
    flag("NOMASK");
    flag("ISPOSSE");
    flag("NOPURGE");
    flag("NOKTABLE");
    if (m_isbdFlag) t += "/ISBD";
    if (m_mergeFlag) t += "/MERGE";
    flag("LIBRI");
    flag("UTENTI");
    flag("ACQUISTI");
    flag("BUDGET");
    if (!m_printFile.empty()) t += "/PRINTFILE=" + m_printFile;
    if (!m_printerName.empty()) t += "/PRINTERNAME=" + m_printerName;
    if (!m_obj.isTable && !m_obj.tableOption.empty()) t += "/TABLE=" + m_obj.tableOption;
    return t;
}

// Brings the stored table in line with the text. The order matters: the table must exist before it
// gets properties, its columns must be final before rows are added, and the options are stored
// before the mask pass reaches SearchSteps.
void DefinitionRun::FinishTable() {
    const std::string name = m_obj.name;
    if (!Db()->TableDefs().Find(name)) Db()->TableDefs().Append(m_obj.tdf);
    // Fetched again so that the following steps work on the definition held by the database,
    // whether it was just appended or already there.
    dao::TableDefPtr tdf = Db()->TableDefs(name);
    m_obj.tdf = tdf;
    AddOnce(m_tables, name);

    struct SystemIndex {
        const char* name;
        const char* column;
        bool unique;
        bool primary;
    };
    const SystemIndex indexes[] = {{"PRIMARY", "UNK", true, true},
                                   {"LEGAME", "UNKLNK", false, false},
                                   {"DATELASTUPDATE", "DATELASTUPDATE", false, false},
                                   {"DATECREATION", "DATECREATION", false, false},
                                   {"UNIQUEKEY", "UNIQUEKEY", true, false}};
    for (const SystemIndex& s : indexes) {
        // LEGAME is built only when the text declares UNKLNK, as an index on a missing column
        // cannot be appended.
        if (std::string(s.name) == "LEGAME" && !Contains(m_obj.fieldList, "UNKLNK")) continue;
        if (std::string(s.name) == "UNIQUEKEY" && !QLog()) continue;
        dao::IndexPtr index = tdf->CreateIndex(s.name);
        index->Fields().Append(index->CreateField(s.column));
        index->SetUnique(s.unique);
        index->SetPrimary(s.primary);
        if (s.primary) index->SetRequired(true);
        dao::IndexPtr existing = tdf->Indexes().Find(s.name);
        if (!existing || !SameIndexDef(existing, index)) {
            if (existing) tdf->Indexes().Delete(s.name);
            tdf->Indexes().Append(index);
        }
        // Without this the removal below would delete the system indexes just made.
        AddOnce(m_obj.indexList, s.name);
    }

    // What the text no longer names goes, data included.
    for (bool again = true; again;) {
        again = false;
        // Names are copied first because deleting while walking the collection would disturb the
        // walk; passes repeat until one deletes nothing.
        std::vector<std::string> names;
        for (const dao::IndexPtr& i : tdf->Indexes())
            names.push_back(i->Name());
        for (const std::string& n : names)
            if (!Contains(m_obj.indexList, n)) {
                tdf->Indexes().Delete(n);
                again = true;
            }
    }
    // Columns go after indexes, since the data engine refuses to delete a column that an index
    // still uses.
    for (bool again = true; again;) {
        again = false;
        std::vector<std::string> names;
        for (const dao::FieldPtr& f : tdf->Fields())
            names.push_back(f->Name());
        for (const std::string& n : names)
            if (!Contains(m_obj.fieldList, n)) {
                tdf->Fields().Delete(n);
                again = true;
            }
    }

    if (!m_obj.linked.empty()) {
        if (!m_links.Contains(name)) Collection_Add(m_links, MakeStrings(name), name);
        (*m_links.Find(name))->Stringa += m_obj.linked;
    } else {
        SetDbProperty(tdf, "LinkedTables", "");
    }
    const std::string options = OptionText();
    SetDbProperty(tdf, "MaskFields", m_obj.mask);
    SetDbProperty(tdf, "ListFields", m_obj.list);
    SetDbProperty(tdf, "General", options);
    // LinkSteps appends to Fathers and Childs, so they must start empty, or each run would add the
    // same names again.
    SetDbProperty(tdf, "Fathers", "");
    SetDbProperty(tdf, "Childs", "");
    std::string listOptions = std::string(m_obj.listHidden ? "/NOVISIBLE" : "") +
                              (m_obj.listCaption.empty() ? "" : "/C=" + m_obj.listCaption);
    m_menuItems += m_db.MenuDefaults(name, 2, options) + m_db.MenuDefaults(name, 1, listOptions);

    // The mask pass: each mask column gets the definition it is to have.
    MaskCollection mask;
    if (!m_obj.mask.empty()) {
        ColumnSource columns = ColumnSource::FromTableDef(*tdf);
        m_db.MFieldInit(m_obj.mask, "", mask, &columns);
        FieldsInit(mask);
        bool rebuild = false;
        // Three cases: a replicated field becomes a memo, a column that existed before takes its
        // declared form, and a column just created stays as it is. Only a real difference in the
        // first two asks for a rebuild.
        for (const MaskFieldRef& m : mask) {
            dao::FieldPtr column = tdf->Fields(m->Fieldname);
            dao::FieldPtr want =
                m_obj.wanted->CreateField(column->Name(), column->Type(), column->Size());
            if (m->IsInAreaRep || m->Replicable) {
                CopyFieldDef(want, column);
                if (want->Type() != dao::dbMemo) {
                    want->SetType(dao::dbMemo);
                    want->SetSize(0);
                    want->SetAttributes(dao::dbVariableField);
                    rebuild = true;
                }
            } else if (dao::FieldPtr declared = m_obj.newDefs->Fields().Find(m->Fieldname)) {
                CopyFieldDef(want, declared);
                // A column may grow but not shrink, so stored text is not cut: declared 100
                // against a stored 255 stays 255, declared 255 against 100 becomes 255.
                if (want->Size() < column->Size()) want->SetSize(column->Size());
                if (!SameFieldDef(want, column)) rebuild = true;
            } else {
                CopyFieldDef(want, column);
            }
            m_obj.wanted->Fields().Append(want);
            if (!m->Table.empty()) SearchSteps(*m, mask);
        }
        if (rebuild) {
            Mod_Fields(Db(), m_obj.wanted);
            // The definition held so far describes the table before the rebuild, so it is fetched
            // again.
            tdf = Db()->TableDefs(name);
            m_obj.tdf = tdf;
        }
    }

    if (!m_obj.seed.empty()) {
        RecordsetHolder rs(Open_Recordset(Db(), name, dao::dbOpenTable, false));
        // Starting records go only into an empty table; running the same text again neither
        // repeats them nor touches rows entered since.
        if (RsIsEmpty(rs)) {
            for (const std::string& record : vb::Split(m_obj.seed, "\r\n")) {
                if (record.empty()) continue;
                rs->AddNew();
                for (const std::string& item : vb::Split(record, "#")) {
                    // Each item ends with '#', so the split can leave an empty last piece, which
                    // is no field.
                    if (item.empty()) continue;
                    std::vector<std::string> pair = vb::Split(item, ",");
                    std::string value = pair.size() > 1 ? pair[1] : std::string();
                    SetFieldValue(rs->Fields(pair[0]), m_db.GetValue(value));
                }
                rs->Update();
            }
        }
        rs.Close();
        m_obj.seed.clear();
    }
    // Looked at after the starting records: if those filled the table, no row of default values is
    // added.
    if (Flag("NOEMPTY")) {
        RecordsetHolder rs(Open_Recordset(Db(), name, dao::dbOpenTable, false));
        if (RsIsEmpty(rs)) {
            rs->AddNew();
            for (const MaskFieldRef& m : mask)
                SetFieldValue(rs->Fields(m->Fieldname), vb::Variant(m->Default()));
            rs->Update();
        }
        rs.Close();
    }
    ClearCollection(mask);
}

// Finds or builds a search table with the fixed columns and indexes used here and returns it as
// the database holds it. For an existing table only its indexes are compared; its columns are left
// as they are.
dao::TableDefPtr DefinitionRun::SearchTable(const std::string& name) {
    dao::TableDefPtr existing = Db()->TableDefs().Find(name);
    dao::TableDefPtr s = existing ? existing : Db()->CreateTableDef(name);
    if (!existing) {
        struct Column {
            const char* name;
            int type;
            int size;
            int attributes;
        };
        for (const Column& c :
             {Column{"UNK", dao::dbLong, 0, dao::dbAutoIncrField},
              Column{"VALUE", dao::dbText, 255, 0}, Column{"TABLELNK", dao::dbText, 255, 0},
              Column{"UNKLNK", dao::dbLong, 0, 0}, Column{"FLDLNK", dao::dbText, 255, 0}}) {
            dao::FieldPtr f = s->CreateField(c.name, c.type, c.size);
            f->SetAttributes(c.attributes);
            s->Fields().Append(f);
        }
    }
    // Registration keeps the table: EndSteps drops search tables of the previous run that are not
    // in this list.
    AddOnce(m_kTables, name);
    struct Wanted {
        const char* name;
        std::vector<const char*> columns;
        bool primary;
    };
    // VALUE leads with the text for finding a value, LEGAME with UNKLNK for finding the entries of
    // one record. Neither is unique, as values may repeat.
    const Wanted wanted[] = {{"PRIMARY", {"UNK"}, true},
                             {"VALUE", {"VALUE", "TABLELNK", "UNKLNK", "FLDLNK"}, false},
                             {"LEGAME", {"UNKLNK", "TABLELNK", "FLDLNK"}, false}};
    for (const Wanted& w : wanted) {
        dao::IndexPtr index = s->CreateIndex(w.name);
        for (const char* c : w.columns)
            index->Fields().Append(index->CreateField(c));
        index->SetPrimary(w.primary);
        if (w.primary) index->SetRequired(true);
        index->SetUnique(w.primary);
        if (!existing) {
            s->Indexes().Append(index);
        } else if (dao::IndexPtr old = s->Indexes().Find(w.name);
                   old && !SameIndexDef(old, index)) {
            s->Indexes().Delete(w.name);
            dao::IndexPtr copy = s->CreateIndex(w.name);
            CopyIndexDef(copy, index);
            s->Indexes().Append(copy);
        }
    }
    if (!existing) Db()->TableDefs().Append(s);
    return Db()->TableDefs(name);
}

// Prepares the search table of a mask field that refers to another table, then has MakeSearches
// work on m_links, which LinkSteps reads later.
void DefinitionRun::SearchSteps(MaskField& field, MaskCollection& mask) {
    const std::string& t = m_obj.name;
    const std::string k = "K_" + field.Table;
    if (!field.GetDbg && !m_db.TbGeneral({}, "NOKTABLE", t).Flag)
        SetDbProperty(SearchTable(k), "IsSpecial", "0");
    // Looked up separately because the table may exist even when the step above was skipped.
    if (dao::TableDefPtr kdef = Db()->TableDefs().Find(k)) {
        std::string stored = GetDbProperty(kdef, "ListFields");
        std::string defaults;
        for (const dao::FieldPtr& f : kdef->Fields())
            defaults += f->Name() + "#" + std::to_string(FieldDisplayLen(f)) + "#";
        // A stored layout equal to the plain list of all columns, "name#width#" for each, says
        // nothing of its own and is blanked.
        if (!stored.empty() && SameTextTrimmed(stored, defaults))
            SetDbProperty(kdef, "ListFields", "");
    }
    std::string copy =
        !field.CopyField.empty() && IsAutoCopyField(mask, field.CopyField) ? field.CopyField : "";
    m_db.MakeSearches(m_links, field, t, copy);
}

void DefinitionRun::FinishQueryDef() {
    const std::string name = m_obj.name;
    AddOnce(m_queryDefs, name);
    // An existing query gets its new SQL in place. CreateQueryDef with a name also adds the query
    // to the database, so no append follows.
    dao::QueryDefPtr qdf = Db()->QueryDefs().Find(name);
    if (qdf)
        qdf->SetSQL(m_obj.sql);
    else
        qdf = Db()->CreateQueryDef(name, m_obj.sql);
    const std::string options = OptionText();
    SetDbProperty(qdf, "MaskFields", m_obj.mask);
    SetDbProperty(qdf, "ListFields", m_obj.list);
    SetDbProperty(qdf, "General", options);
    SetDbProperty(qdf, "Fathers", "");
    SetDbProperty(qdf, "Childs", "");
    std::string listOptions = std::string(m_obj.listHidden ? "/NOVISIBLE" : "") +
                              (m_obj.listCaption.empty() ? "" : "/C=" + m_obj.listCaption);
    m_menuItems += m_db.MenuDefaults(name, 2, options) + m_db.MenuDefaults(name, 1, listOptions);
}

// Joins the link texts, derives which table is father or child of which, finds the main table and
// stores the results. It needs all tables of the text finished and must run once, since it appends
// to Fathers, Childs and the link texts.
void DefinitionRun::LinkSteps() {
    auto appendProperty = [&](const std::string& table, const char* property,
                              const std::string& name) {
        dao::TableDefPtr tdf = Db()->TableDefs(table);
        std::string text = GetDbProperty(tdf, property);
        SetDbProperty(tdf, property, text + (text.empty() ? "" : "\t") + name);
    };
    // Notes for each link entry the first item that asked for it, so that a missing table can be
    // reported against that object and not against its own absent name.
    std::map<std::string, std::string> firstAsker;
    for (const StringsRef& entry : m_links)
        if (entry->StringCol()->Count() > 0)
            firstAsker[vb::UCase(entry->Name)] = (*entry->StringCol())[vb::Variant(1)]->Name;

    for (const std::string& t : m_tables) {
        m_objectName = t;
        StringsRef* found = m_links.Find(t);
        if (!found) {
            SetDbProperty(Db()->TableDefs(t), "LinkedTables", "");
            continue;
        }
        // Keeps the entry itself instead of a pointer into m_links, as that collection is handed
        // to MakeKSearchSql further down.
        StringsRef entry = *found;
        std::string text;
        for (const StringsRef& item : *entry->StringCol())
            text += item->Stringa;
        text += entry->Stringa;
        // The merged text, search links first and then those of the definition, is kept in the
        // entry because the second loop stores it from there.
        entry->Stringa = text;
        LinkCollection items;
        m_db.LTablesInit(text, items);
        for (const LinkedTblRef& link : items) {
            // Update statements and names starting with '$' are no tables of the text, so they are
            // neither checked nor related.
            if (link->SqlUpdate || link->TableName.rfind('$', 0) == 0) continue;
            if (!Contains(m_tables, link->TableName))
                TextError("MISSING LINKEDTABLE " + link->TableName);
            if (!link->IsPosse && !link->IsChild) continue;
            const std::string c = link->TableName;
            // If BOOKS has COPIES as child, COPIES gets BOOKS in Fathers, BOOKS gets COPIES in
            // Childs, both join m_relations, and the search table K_@COPIES is made.
            appendProperty(c, "Fathers", t);
            AddOnce(m_relations, t);
            appendProperty(t, "Childs", c);
            AddOnce(m_relations, c);
            SetDbProperty(SearchTable("K_@" + c), "IsSpecial", "-1");
            m_db.MakeKSearchSql(m_links, c, t);
        }
    }
    // A second loop, because a table can be judged to have no father only after the links of all
    // tables have been followed.
    for (const StringsRef& entry : m_links) {
        const std::string name = entry->Name;
        if (!Contains(m_tables, name)) {
            m_objectName = firstAsker[vb::UCase(name)];
            TextError("MISSING TABLE " + name);
        }
        m_objectName = name;
        dao::TableDefPtr tdf = Db()->TableDefs(name);
        // A related table with children but no father is the top of the hierarchy. It becomes the
        // main table if none was named; if it differs from the one known, the text contradicts
        // itself and the run stops.
        if (Contains(m_relations, name) && GetDbProperty(tdf, "Fathers").empty() &&
            !GetDbProperty(tdf, "Childs").empty()) {
            if (!m_main.empty() && !SameTextTrimmed(m_main, name))
                TextError("MAINTABLENAME INCONGRUENTE: " + m_main + "<>" + name);
            if (m_main.empty()) m_main = name;
        }
        SetDbProperty(tdf, "LinkedTables", entry->Stringa);
    }
    if (!m_posse.empty() && !m_main.empty()) {
        m_objectName = m_posse;
        StringsRef* found = m_links.Find(m_posse);
        if (!found) TextError("MISSING TABLE " + m_posse);
        std::vector<std::string> childs = TabList(GetDbProperty(Db()->TableDefs(m_main), "Childs"));
        std::vector<std::string> fathers =
            TabList(GetDbProperty(Db()->TableDefs(m_posse), "Fathers"));
        // Counts the tables standing between the two, children of the main table that are fathers
        // of m_posse. With BOOKS over VOLUMES over COPIES the count is 1, and COPIES gets a direct
        // link to BOOKS through MAINUNK.
        int count = 0;
        for (const std::string& c : childs)
            if (Contains(fathers, c)) ++count;
        if (count > 0) {
            const std::string& m = m_main;
            const std::string& p = m_posse;
            std::string line = m + "/L=PRINCIPALE/AUTO/SPECIAL,SELECT DISTINCTROW " + m +
                               ".* FROM " + m + " INNER JOIN " + p + " ON " + m + ".UNK=" + p +
                               ".MAINUNK@@@ WHERE (" + p + ".UNK=$UNK$<< OR " + p + ".UNK=$$>>)@@@";
            // The link follows the main table's default index when it has one: columns TITLE and
            // UNK of BOOKS give " ORDER BY BOOKS.TITLE,BOOKS.UNK".
            std::string index = m_db.TbGeneral({}, "DEFAULTINDEX", m).Text;
            if (!index.empty()) {
                if (dao::IndexPtr idx = Db()->TableDefs(m)->Indexes().Find(index)) {
                    std::string order;
                    for (const dao::FieldPtr& f : idx->Fields())
                        order += (order.empty() ? "" : ",") + m + "." + f->Name();
                    line += " ORDER BY " + order;
                }
            }
            line += "#";
            (*found)->Stringa += line;
            // The loop above has already stored this table's links, so they are written again with
            // the added one.
            SetDbProperty(Db()->TableDefs(p), "LinkedTables", (*found)->Stringa);
        }
    }
    m_objectName.clear();
}

// Stores what concerns the whole database, removes what an earlier run left and the text no longer
// names, and commits. Each old name list is read before the new one overwrites it.
void DefinitionRun::EndSteps() {
    m_db.MenuItems(m_menuItems);
    m_db.General(m_general);
    m_db.Isbd(m_isbd);
    m_db.Queries(m_queries);
    SetDbProperty(Db(), "QueryNames", Joined(m_queryNames));

    std::string storedLayouts = GetDbProperty(Db(), "ListProperties");
    std::vector<std::string> layoutNames;
    for (const auto& [name, text] : m_layouts) {
        SetDbProperty(Db(), name, text);
        AddOnce(layoutNames, name);
        // Names still in use are taken off the stored list; the layouts left on it are no longer
        // in the text and are blanked below.
        InList(storedLayouts, name, "\t", true);
    }
    for (const std::string& old : TabList(storedLayouts))
        SetDbProperty(Db(), old, "");
    SetDbProperty(Db(), "ListProperties", Joined(layoutNames));

    // Must come before the properties below, as it can set m_main and fills m_relations and
    // m_kTables.
    LinkSteps();

    SetDbProperty(Db(), "MainTable", m_main);
    SetDbProperty(Db(), "Posse", m_posse);
    SetDbProperty(Db(), "Users", m_users);
    SetDbProperty(Db(), "Acquisti", m_acqui);
    SetDbProperty(Db(), "BudgetName", m_db.BudgetName());
    SetDbProperty(Db(), "Libri", m_libri);
    SetDbProperty(Db(), "MainTables", Joined(m_relations));

    // Only tables recorded by an earlier run are dropped, with their data; a table that was not
    // recorded is left alone.
    for (const std::string& old : TabList(GetDbProperty(Db(), "Tables")))
        if (!Contains(m_tables, old)) Db()->TableDefs().Delete(old);
    SetDbProperty(Db(), "Tables", Joined(m_tables));
    for (const std::string& old : TabList(GetDbProperty(Db(), "QueryDefs")))
        if (!Contains(m_queryDefs, old)) Db()->QueryDefs().Delete(old);
    SetDbProperty(Db(), "QueryDefs", Joined(m_queryDefs));
    std::string kTables = GetDbProperty(Db(), "KTables");
    // Deletion relies on the stored list only if it begins with a tab, the form written below. A
    // listed table may already be gone, hence the lookup before the delete.
    if (!kTables.empty() && kTables[0] == '\t')
        for (const std::string& old : TabList(kTables))
            if (!Contains(m_kTables, old) && Db()->TableDefs().Find(old))
                Db()->TableDefs().Delete(old);
    SetDbProperty(Db(), "KTables", "\t" + Joined(m_kTables));

    // Made once and then kept. It is not entered in the Tables list, so the cleanup above does not
    // drop it in later runs.
    if (IsYes(DatabaseOption(m_general, "/EXPORT330=").Text) &&
        !Db()->TableDefs().Find("TBEXPORT")) {
        dao::TableDefPtr t = Db()->CreateTableDef("TBEXPORT");
        t->Fields().Append(t->CreateField("UNK", dao::dbLong));
        t->Fields().Append(t->CreateField("MOTIVO", dao::dbText, 1));
        dao::IndexPtr primary = t->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK"));
        primary->SetPrimary(true);
        primary->SetUnique(true);
        t->Indexes().Append(primary);
        Db()->TableDefs().Append(t);
    }
    // The point of no return for an existing catalogue: an error in the two calls below can no
    // longer undo the changes.
    m_transaction.Commit();
    m_db.InitDb();
    m_db.InitLock(m_db.Exclusive() != 0);
    TraceMsg("Created...");
}

// Runs the creation and closes the database afterwards, on success too. A failure of the run is
// recorded in ErrState and not thrown on, so the caller has to look there for the outcome.
void DbDefinition::CreateDataBase(const std::string& fileName, bool clearAuthorities) {
    DefinitionRun run(*this, clearAuthorities);
    bool failed = false;
    try {
        // The first object in use takes the shared slot; if it already has a database open, the
        // run is refused.
        if (!FirstDbObj()) {
            SetFirstDbObj(this);
            m_tookFirstSlot = true;
            if (m_workDb) vb::Raise(ErrGeneral, "CreateDataBase", "Database in uso");
        }
        m_exclusive = 0;
        TraceMsg("Creating...");
        run.Run(fileName);
    } catch (...) {
        failed = true;
        // Has to come first, because the line and object are added to the description it saves,
        // such as "[Riga 12]".
        ErrSaveCurrent("CreateDataBase");
        if (run.m_lineNumber > 0)
            ErrState().Description += "\r\n[Riga " + std::to_string(run.m_lineNumber) + "]";
        if (!run.m_objectName.empty())
            ErrState().Description += "\r\n[Tabella " + run.m_objectName + "]";
    }
    {
        ErrLockGuard quiet;
        // Before the shutdown closes the database the transaction runs on.
        run.m_transaction.Rollback();
        // A catalogue made on a server goes as a file made goes.
        if (failed && run.m_created && m_workDb) {
            // A failure to drop the catalogue is swallowed so that the shutdown below still takes
            // place.
            try {
                m_workDb->DropCreatedCatalogue();
            } catch (...) {
                vb::Err().Clear();
            }
        }
        ShutDown();
        // Only a database made by this run is deleted, and only after the shutdown has closed it;
        // one that existed before stays, with its changes rolled back if they were not yet
        // committed. The extra names are the side files SQLite keeps next to a database.
        if (failed && run.m_created) {
            KillFile(run.m_dbPath);
            std::error_code ec;
            for (const char* extra : {"-wal", "-shm", "-journal"})
                std::filesystem::remove(run.m_dbPath + extra, ec);
        }
    }
    vb::Err().Clear();
}

} // namespace kora
