// The extended configuration "<database>.EXT": queries, query texts and
// named list layouts laid over the open database in memory.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DefinitionText.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora {

namespace {

[[noreturn]] void TextError(const std::string& message) {
    vb::Raise(ErrGeneral, "UpdateDataBase", message);
}

// One QUERYDEF or LISTPROPERTIES section as gathered. The BEGIN line is kept whole because its
// switches, such as /Q=, are read after the file has ended.
struct NamedText {
    std::string name;
    std::string beginLine;
    std::string text;
};

// Items of a query list: "NAME/switches,SQL#..."
std::vector<std::string> QueryItems(const std::string& text) {
    // "A/T=1,SELECT 1##B" gives "A/T=1,SELECT 1" and "B": the empty stretch between two "#" is
    // dropped, and the last item needs no closing "#".
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t hash = text.find('#', start);
        std::string item =
            text.substr(start, hash == std::string::npos ? std::string::npos : hash - start);
        if (!item.empty()) items.push_back(item);
        if (hash == std::string::npos) break;
        start = hash + 1;
    }
    return items;
}

std::string ItemHead(const std::string& item) {
    return item.substr(0, item.find(','));
}
// "LOANS/T=1,SELECT 1" has the head "LOANS/T=1" and the name "LOANS". The SQL is cut off first, so
// a "/" inside it cannot end the name.
std::string ItemName(const std::string& item) {
    std::string head = ItemHead(item);
    return head.substr(0, head.find('/'));
}

} // namespace

// Works in two passes: the loop gathers the sections into locals, then the second part writes the
// overlays, the layouts and the query texts. A syntax error therefore stops the call before
// anything of the new file is applied; the previous extension is gone by then too.
void DbDefinition::UpdateDataBase(const std::string& fileName) {
    auto clear = [&] {
        m_queriesOverlay.clear();
        m_menuItemsOverlay.clear();
        ClearCollection(m_listLayouts);
        ClearCollection(m_querySql);
    };
    int lineNumber = 0;
    try {
        // Must come before Queries() and MenuItems() are called below: they return the overlay
        // while it holds text, so an earlier extension would be merged into the new one.
        clear();
        DefinitionLines lines(ReadDefinitionFile(fileName));
        int begins = 0;
        bool inMacros = false, inQuery = false, inQueryDef = false, inFields = false,
             inLists = false, inLayout = false;
        std::string queryText;
        NamedText queryDef;
        NamedText layout;
        std::vector<NamedText> queryDefs;
        std::vector<NamedText> layouts;

        DefinitionLine line;
        while (lines.Next(line, inMacros)) {
            lineNumber = line.Number;
            std::string first = vb::UCase(line.First);
            if (begins == 0 && first != "BEGIN") continue;
            std::string keyword = vb::UCase(line.Second);
            bool opening = first == "BEGIN";
            bool closing = first == "END";
            // Counts BEGIN lines and does not go down at END, so it tells how many were met, not
            // the depth. The MACROS test below relies on this.
            if (opening) ++begins;
            if (opening || closing) {
                bool known = true;
                if (keyword == "TABLE") {
                    if (opening) TextError("SEZIONE TABLE NON SUPPORTATA IN CONFIGURAZIONE ESTESA");
                } else if (keyword == "QUERYDEF") {
                    if (opening) {
                        inQueryDef = true;
                        queryDef = NamedText{line.Third, line.Text, {}};
                    } else {
                        if (!inQueryDef) TextError("MISSING BEGIN QUERYDEF");
                        if (queryDef.name.empty()) TextError("MISSING QUERYDEF NAME");
                        if (queryDef.text.empty())
                            TextError("MISSING QUERYDEF " + queryDef.name + " EXPRESSION");
                        queryDefs.push_back(queryDef);
                        inQueryDef = false;
                        inFields = false;
                    }
                } else if (keyword == "FIELDS") {
                    if (opening) {
                        if (!inQueryDef)
                            TextError("SEZIONE FIELDS NON SUPPORTATA IN CONFIGURAZIONE ESTESA");
                        inFields = true;
                    } else {
                        if (!inFields) TextError("MISSING BEGIN FIELDS");
                        inFields = false;
                    }
                } else if (keyword == "INDEXES" || keyword == "MASKPROPERTIES" ||
                           keyword == "ADDRECORD" || keyword == "LINKEDTABLES" ||
                           keyword == "JOINTABLES" || keyword == "GENERAL" || keyword == "ISBD") {
                    if (opening)
                        TextError("SEZIONE " + keyword +
                                  " NON SUPPORTATA IN CONFIGURAZIONE ESTESA");
                } else if (keyword == "LISTPROPERTIES") {
                    if (opening) {
                        inLayout = true;
                        // Outside LISTS the name stays empty and none is demanded here; END
                        // LISTPROPERTIES tests for the open LISTS.
                        layout = NamedText{inLists ? line.Third : std::string(), line.Text, {}};
                        if (inLists && layout.name.empty()) TextError("MISSING LISTPROPERTY NAME");
                    } else {
                        if (!inLists) TextError("MISSING BEGIN LISTS");
                        if (!inLayout) TextError("MISSING BEGIN LISTPROPERTIES");
                        layouts.push_back(layout);
                        inLayout = false;
                    }
                } else if (keyword == "MACROS") {
                    if (opening)
                        inMacros = true;
                    else if (!inMacros)
                        TextError("MISSING BEGIN MACROS");
                    else
                        inMacros = false;
                } else if (keyword == "QUERY") {
                    if (opening)
                        inQuery = true;
                    else if (!inQuery)
                        TextError("MISSING BEGIN QUERY");
                    else
                        inQuery = false;
                } else if (keyword == "LISTS") {
                    if (opening)
                        inLists = true;
                    else if (!inLists)
                        TextError("MISSING BEGIN LISTS");
                    else
                        inLists = false;
                } else {
                    // BEGIN or END before any other word is content: the line falls through and
                    // joins the text of the open section.
                    known = false;
                }
                if (known) continue;
            } else if (IsSectionKeyword(first)) {
                // A bare keyword at the start of a line: those listed here drop the line, the
                // others raise an error. A content line that must start with such a word needs a
                // leading blank, which makes First empty.
                static const char* skipped[] = {"TABLE",     "INDEXES",      "MASKPROPERTIES",
                                                "ADDRECORD", "LINKEDTABLES", "JOINTABLES",
                                                "GENERAL",   "ISBD"};
                bool skip = false;
                for (const char* k : skipped)
                    if (first == k) skip = true;
                if (skip) continue;
                TextError("MISSING BEGIN " + first);
            }
            // Content.
            if (inMacros) {
                // With BEGIN QUERY before BEGIN MACROS the count is 2 at the first macro line,
                // which raises the error. Next expands each line as it is read, so a macro cannot
                // reach lines above it.
                if (begins > 1) TextError("LA SEZIONE MACROS DEVE ESSERE LA PRIMA");
                lines.AddMacroLine(line.Text);
            } else if (inQuery) {
                // Lines are joined with nothing between them, here and in the two branches below:
                // "SELECT *" and "FROM T" give "SELECT *FROM T", so a needed blank must stand in
                // the file.
                queryText += line.Text;
            } else if (inQueryDef) {
                queryDef.text += line.Text;
            } else if (inLayout) {
                layout.text += line.Text;
            }
        }

        // Apply what was read.
        std::string queryNames = GetDbProperty(m_workDb, "QueryNames");
        std::string newQueries;
        std::string newOptions;
        for (const std::string& item : QueryItems(queryText)) {
            std::string name = ItemName(item);
            newQueries += item + "#";
            std::string option;
            // A query with its own /T= gets no menu entry here. For a name that is neither table
            // nor stored query, MenuDefaults gives two items, NAME/F=1 and NAME/F=2, each with
            // these switches.
            if (GetSwitch(ItemHead(item), "/T=").Text.empty())
                option =
                    MenuDefaults(name, 0, "/NOEDITABLE/NODELETE/NOINSER/NOMASK/NOVISIBLE/ISQUERY");
            if (!InList(queryNames, name, "\t", true)) newOptions += option;
        }
        // The overlay is still empty, so this is the stored list; its items go after those of the
        // file.
        for (const std::string& item : QueryItems(Queries())) {
            std::string names = queryNames;
            if (InList(names, ItemName(item), "\t")) newQueries += item + "#";
        }
        m_queriesOverlay = newQueries;
        std::string menu = MenuItems();
        // The closing "#" goes because one is put before the new options: "A/F=1#" and "Q/F=1#"
        // give "A/F=1#Q/F=1#", with no empty item between.
        if (!menu.empty() && menu.back() == '#') menu.pop_back();
        if (!newOptions.empty()) menu += "#" + newOptions;
        m_menuItemsOverlay = menu;
        for (const NamedText& l : layouts)
            ListProperty(l.name, l.text);
        for (const NamedText& q : queryDefs) {
            // The text "SELECT 1" with /Q=Base on the BEGIN line is kept as "#SQL#SELECT
            // 1#QUERYDEF#Base".
            std::string sql = "#SQL#" + q.text;
            std::string qd = GetSwitch(q.beginLine, "/Q=").Text;
            if (!qd.empty()) sql += "#QUERYDEF#" + qd;
            MyQuerySql(q.name, sql);
        }
    } catch (...) {
        // Saved before the cleanup, so that the line number goes onto the original error. The
        // number is still 0 when the file could not be read, and nothing is appended.
        ErrSaveCurrent("UpdateDataBase");
        if (lineNumber > 0)
            ErrState().Description += "\r\n[Riga " + std::to_string(lineNumber) + "]";
        {
            // Drops whatever was applied before the failure, so that readers go back to the stored
            // definitions.
            ErrLockGuard quiet;
            clear();
        }
        ErrRaise();
    }
}

} // namespace kora
