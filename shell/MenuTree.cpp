/*
 * Builds the command menu as a tree, either from a menu file or from a fixed default, in both
 * cases through one Loader that lives for a single load. The tree keeps one flat collection for
 * each depth, and items refer to one another by 1-based index within a depth. AddChild goes one
 * depth down and CloseDepth comes back up, so the two must balance. An item with a fill kind gets
 * its children generated when its block ends, from the lists in MenuSources. An error during a
 * load is passed on to the caller under the source name LoadMenu.
 */
#include "shell/MenuTree.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace kora::shell {

// Depths count from 1, so depth must be at least 1. Asking for a deeper level than exists creates
// it, and those between, empty.
CommandCollection& MenuTree::Level(int depth) {
    EnsureDepth(depth);
    return m_levels[depth - 1];
}

// The reading form cannot grow the tree, so a depth outside it gets a shared empty collection.
const CommandCollection& MenuTree::Level(int depth) const {
    static const CommandCollection empty;
    return depth >= 1 && depth <= Depths() ? m_levels[depth - 1] : empty;
}

// A null result stands for no such item at either a wrong depth or a wrong index; callers use it
// to test for a father or a twin.
CommandItemRef MenuTree::At(int depth, int index) const {
    const CommandCollection& level = Level(depth);
    if (index < 1 || index > level.Count()) return nullptr;
    return level.Item(vb::Variant(index));
}

void MenuTree::Reset() {
    m_levels.clear();
    m_levels.resize(1);
}

// Only ever grows, so going back to a shallow depth does not lose the levels below it.
void MenuTree::EnsureDepth(int depth) {
    if (depth > Depths()) m_levels.resize(depth);
}

namespace {

bool FileThere(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(win::ResolvePathNoCase(path), ec);
}

// Keeps the separator, so a file name can be appended directly: "data/cat.mdb" gives "data/". A
// bare file name gives an empty folder.
std::string FolderOf(const std::string& path) {
    std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A dot before the last separator belongs to a folder: "a.b/cat" stays as it is, "a.b/cat.mdb"
// becomes "a.b/cat".
std::string WithoutExtension(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

[[noreturn]] void MenuError(const std::string& text) {
    vb::Raise(ErrGeneral, "LoadMenu", text);
}

// The run of siblings being filled at one depth. Father is an index in the level above and
// FirstItem one in this level; FirstItem 0 means that the run has not begun. Count includes the
// generated close item.
struct Block {
    int Father = 0;
    int FirstItem = 0;
    int Count = 0;
};

// One load: the state the menu-file lines and the fills share.
class Loader {
public:
    // Slot 0 of both vectors stays idle so that they can be indexed by depth. The top level is a
    // single run that begins at item 1 and has no father.
    Loader(MenuTree& tree, MenuSources& sources) : m_tree(tree), m_sources(sources) {
        m_tree.Reset();
        m_counts.assign(2, 0);
        m_blocks.assign(2, Block{});
        m_blocks[1].FirstItem = 1;
    }

    // Adds an item one depth below the current one.
    CommandItemRef AddChild(CommandItemRef item) {
        ++m_depth;
        Grow();
        // The new item has no children yet, so runs left below by an earlier item are forgotten.
        // The run at this depth is kept, since the item may be one more sibling in it.
        for (int d = m_depth + 1; d < static_cast<int>(m_blocks.size()); ++d)
            m_blocks[d] = Block{};
        Block& block = m_blocks[m_depth];
        if (m_depth >= 2) {
            // The father is the item entered last in the level above.
            CommandItemRef father = m_tree.At(m_depth - 1, m_counts[m_depth - 1]);
            if (!father) MenuError("Voce di menu senza voce superiore");
            block.Father = father->Index;
            // A level holds the children of many fathers one after another. If earlier fathers put
            // 4 items here, this run begins at 5.
            if (block.FirstItem == 0) block.FirstItem = m_counts[m_depth] + 1;
            father->FirstChild = block.FirstItem;
            // True only for the first item of a run: once something is entered, the count has
            // moved past FirstItem. The close item therefore goes in first, and the father's
            // FirstChild points to it.
            if (block.FirstItem == m_counts[m_depth] + 1) {
                auto close = std::make_shared<CommandItem>();
                // The name is built from the first real item, which keeps the close items of
                // different runs apart.
                close->Name = item->Name + "/CLOSE";
                close->Command = "CLOSE";
                close->Action = "CLOSE";
                if (m_depth == 2) {
                    close->Caption = "Chiude tutto";
                    close->Label = "Chiude tutte le opzioni attive";
                } else {
                    close->Caption = "Indietro";
                    close->Label = "Chiude tutte le opzioni attive e torna al livello precedente";
                }
                Enter(close, true);
            }
        }
        return Enter(item, false);
    }

    // Adds a further generated item at the current depth.
    CommandItemRef AddSibling(CommandItemRef item) { return Enter(item, false); }

    // "END": closes the current depth, running the fill of the latest menu line.
    void End() {
        m_inBlock = false;
        // An END with nothing open is accepted. The one that closes the MAIN block arrives here,
        // as that block adds no item.
        if (m_depth == 0) return;
        if (IsFillKind(m_loadKind)) {
            std::string kind = m_loadKind;
            Fill(kind);
            // Fill has gone one depth down and stays there, so this call closes the generated run
            // and the next one the item that owns it.
            CloseDepth();
        }
        CloseDepth();
    }

    void CloseDepth() {
        Block& block = m_blocks[m_depth];
        // The size of a run is kept on its first item. It is written again each time the depth is
        // closed, so the last closing leaves the full count.
        if (CommandItemRef first = m_tree.At(m_depth, block.FirstItem))
            first->ItemsCount = block.Count;
        --m_depth;
        // Cleared so that the END of an outer block does not run the same fill again.
        m_loadKind.clear();
        if (m_depth < m_hiddenDepth) m_hiddenDepth = 0;
    }

    // Generated children of the current item.
    void Fill(const std::string& kind) {
        // The item whose children are to be generated; its name is the stem of the database and
        // archive item names.
        CommandItemRef current = m_tree.At(m_depth, m_counts[m_depth]);
        std::string baseName = current ? current->Name : std::string();
        // Items are prepared first and entered afterwards, because the first must go through
        // AddChild, which opens the new run, and the others through AddSibling.
        std::vector<CommandItemRef> items;
        auto make = [&](std::string name, std::string caption, std::string label,
                        std::string command, std::string argument) {
            auto item = std::make_shared<CommandItem>();
            item->Name = std::move(name);
            item->Caption = std::move(caption);
            item->Label = std::move(label);
            item->Command = std::move(command);
            item->Action = "SHOW";
            item->Argument = std::move(argument);
            items.push_back(item);
            return item;
        };
        std::vector<MenuListEntry>* list = nullptr;
        bool removeList = false;
        // A source that was not supplied matches no branch and ends up like an empty one, with the
        // hidden item below.
        if (kind == "LOAN" && m_sources.LoanOptions) {
            for (const CommandItemRef& o : *m_sources.LoanOptions)
                make(o->Name, o->Caption, o->Label, "LOAN", o->Name);
        } else if ((kind == "MASK" || kind == "LIST") && m_sources.DbOptions) {
            int n = 0;
            int wanted = kind == "MASK" ? 2 : 1;
            for (const MenuItemRef& o : *m_sources.DbOptions) {
                if (o->FrmType != wanted || o->NoVisible) continue;
                // Counts only the options that are offered, so the names run MASK1, MASK2 without
                // gaps whatever was left out.
                ++n;
                make(kind + std::to_string(n), o->Caption, "Archivio " + o->Caption,
                     kind == "MASK" ? "RECORD" : "BROWSE", o->Name());
            }
        } else if (kind == "QUERY" && m_sources.Queries) {
            for (const CommandItemRef& q : *m_sources.Queries)
                make(q->Name, q->Caption, q->Label, "QUERY", q->Name);
        } else if (kind == "DATABASE" || kind == "NOVERUM") {
            // Points at the loader's stored list and not at a copy: the item indexes written into
            // it by one fill are read by the other.
            list = kind == "DATABASE" ? &DbList() : &ArchiveList();
            removeList = m_loadArgument == "DELETE";
            int i = 0;
            for (const MenuListEntry& e : *list) {
                ++i;
                // For the second entry under M_DB1 opened with OPEN, the name is "M_DB12" and the
                // argument "OPEN#INDEX#2".
                auto item = make(baseName + std::to_string(i), e.Name,
                                 (removeList ? "Rimuove " : "Seleziona ") + e.Name,
                                 removeList ? "DELETE" : kind,
                                 m_loadArgument + "#INDEX#" + std::to_string(i));
                item->ListPath = e.Path;
                item->ListName = e.Name;
            }
        }
        // An empty list still gets one invisible item. Without it the depth would not go down, and
        // the two closings in End would close one depth too many.
        if (items.empty()) {
            auto hidden = std::make_shared<CommandItem>();
            hidden->Name = (kind == "DATABASE" || kind == "NOVERUM" ? baseName : kind) + "1";
            hidden->NoVisible = true;
            AddChild(hidden);
            hidden->NoVisible = true;
            return;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            CommandItemRef added = i == 0 ? AddChild(items[i]) : AddSibling(items[i]);
            if (!list) continue;
            MenuListEntry& entry = (*list)[i];
            // The same entry appears in a selecting and in a removing menu. Whichever fill comes
            // second finds the other's index in the entry and links the two both ways. With two
            // databases in the default menu, the first is item 2 for selection and item 5 for
            // removal, after the close items 1 and 4.
            if (removeList) {
                entry.RemoveItem = added->Index;
                added->LinkedIndex = entry.SelectItem;
            } else {
                entry.SelectItem = added->Index;
                added->LinkedIndex = entry.RemoveItem;
            }
            if (added->LinkedIndex > 0)
                if (CommandItemRef twin = m_tree.At(m_depth, added->LinkedIndex))
                    twin->LinkedIndex = added->Index;
            if (kind == "DATABASE" && !removeList) {
                // DbIndex 0 means not yet known: the first entry whose path is the open database
                // sets it, in the caller's sources. The entry at that position is the underlined
                // one.
                if (m_sources.DbIndex == 0 && SameTextTrimmed(entry.Path, m_sources.DbName))
                    m_sources.DbIndex = static_cast<int>(i) + 1;
                added->Font.Underline = m_sources.DbIndex == static_cast<int>(i) + 1;
            }
        }
    }

    void Finish(const std::string& file) {
        if (m_tree.Level(1).Count() == 0)
            MenuError("Il file di menu " + file + " non contiene alcuna voce");
    }

    // ---- menu-file lines ---------------------------------------------------

    void ReadFile(const std::string& file) {
        // Resolved and in upper case, so that two spellings of one file count as the same.
        std::string name = vb::UCase(win::ResolvePathNoCase(file));
        // Only files still open are compared: a file may be read twice in turn, but not from
        // within itself.
        for (const std::string& open : m_openFiles)
            if (open == name) MenuError("File di menu incluso in se stesso: " + file);
        if (static_cast<int>(m_openFiles.size()) >= MaxMenuFileNesting)
            MenuError("Troppi file di menu annidati: " + file);
        std::ifstream in(win::ResolvePathNoCase(file), std::ios::binary);
        if (!in) MenuError("Impossibile leggere il file di menu " + file);
        // Entered once the file has opened and taken off when it is read. m_openFiles serves the
        // comparison above; m_fileNames keeps the name as given, for messages.
        m_openFiles.push_back(name);
        m_fileNames.push_back(file);
        std::string line;
        // The flag belongs to the whole load, so a stop inside a nested file also ends the reading
        // of the files around it.
        while (!m_stopped && std::getline(in, line)) {
            if (!ReadLine(line)) m_stopped = true;
        }
        m_openFiles.pop_back();
        m_fileNames.pop_back();
    }

    bool Stopped() const { return m_stopped; }

private:
    static bool IsFillKind(const std::string& kind) {
        return kind == "LOAN" || kind == "MASK" || kind == "LIST" || kind == "QUERY" ||
               kind == "DATABASE" || kind == "NOVERUM";
    }

    // Counts, runs and tree levels grow together, so the current depth is a valid index in all
    // three.
    void Grow() {
        if (static_cast<int>(m_counts.size()) <= m_depth) {
            m_counts.resize(m_depth + 1, 0);
            m_blocks.resize(m_depth + 1, Block{});
        }
        m_tree.EnsureDepth(m_depth);
    }

    CommandItemRef Enter(CommandItemRef item, bool closeItem) {
        Block& block = m_blocks[m_depth];
        // The index is the position the item is about to take in its level, so it has to be set
        // before the count moves on.
        item->Index = m_counts[m_depth] + 1;
        ++m_counts[m_depth];
        ++block.Count;
        item->Father = m_depth == 1 ? 0 : block.Father;
        item->FirstItem = block.FirstItem;
        // A hidden stretch hides the items entered in it, but not the close item. An item that
        // arrives hidden stays so.
        item->NoVisible = item->NoVisible || (!closeItem && m_hiddenDepth > 0);
        try {
            Collection_Add(m_tree.Level(m_depth), item, item->Name);
        } catch (...) {
            ErrSaveCurrent();
            // The item's name is added to the error text, as the message alone would not tell
            // which entry failed.
            AppendItem(ErrState().Description, "(" + item->Name + ")");
            ErrRaise();
        }
        return item;
    }

    std::vector<MenuListEntry>& DbList() {
        // Asked for once in a load. A second call to the source would bring fresh entries without
        // the item indexes that link selection and removal.
        if (!m_dbListRead) {
            m_dbList = m_sources.DbList ? m_sources.DbList() : std::vector<MenuListEntry>{};
            m_dbListRead = true;
        }
        return m_dbList;
    }
    std::vector<MenuListEntry>& ArchiveList() {
        if (!m_archiveListRead) {
            m_archiveList =
                m_sources.ArchiveList ? m_sources.ArchiveList() : std::vector<MenuListEntry>{};
            m_archiveListRead = true;
        }
        return m_archiveList;
    }

    // Names the innermost open file, so it may be called only while a file is being read.
    [[noreturn]] void LineError(const std::string& line) {
        MenuError("Riga non valida nel file di menu " + m_fileNames.back() + ": " + vb::Trim(line));
    }

    // Answers false when the load must stop without an error.
    bool ReadLine(std::string line) {
        for (char& c : line)
            if (c == '\t' || c == '\r') c = ' ';
        std::string trimmed = vb::Trim(line);
        // A line that begins with an apostrophe is a comment; further on, a word beginning with
        // one ends the line.
        if (trimmed.empty() || trimmed[0] == '\'') return true;
        std::vector<std::string> tokens;
        {
            std::istringstream words(trimmed);
            std::string w;
            while (words >> w)
                tokens.push_back(w);
        }
        // BEGIN and END let the loop go on, so "BEGIN MENU FILE" is handled in one line. A named
        // menu and a property take the whole line and end it.
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            std::string token = vb::UCase(tokens[t]);
            if (token[0] == '\'') return true;
            if (token == "BEGIN") {
                m_inBlock = true;
                // BEGIN must be followed by something on its own line.
                if (t + 1 == tokens.size()) LineError(trimmed);
                continue;
            }
            if (token == "END") {
                End();
                continue;
            }
            if (token == "MENU") {
                if (!m_inBlock) {
                    // Outside a block the word is passed over; only a keyword may follow.
                    if (t + 1 < tokens.size() && !IsKeyword(vb::UCase(tokens[t + 1]))) return true;
                    continue;
                }
                std::string name = t + 1 < tokens.size() ? vb::UCase(tokens[t + 1]) : std::string();
                // A word beginning with a slash is a switch, so the name is missing. The user is
                // told by message, and the load ends without raising an error.
                if (name.empty() || name[0] == '/') {
                    ShowMessage("MISSING MENU NAME", mb::Critical);
                    return false;
                }
                // MAIN stands for the root: it adds no item and the depth stays 0.
                if (name == "MAIN") return true;
                MenuLine(name, trimmed);
                return true;
            }
            if (token == "COMMAND" || token == "ACTION" || token == "ARGUMENT" ||
                token == "CAPTION" || token == "LABEL") {
                PropertyLine(token, tokens, t, trimmed);
                return true;
            }
            // An unknown word is an error inside a block and is ignored outside one.
            if (m_inBlock) LineError(trimmed);
            return true;
        }
        return true;
    }

    static bool IsKeyword(const std::string& token) {
        return token == "BEGIN" || token == "END" || token == "MENU" || token == "COMMAND" ||
               token == "ACTION" || token == "ARGUMENT" || token == "CAPTION" || token == "LABEL";
    }

    void MenuLine(const std::string& name, const std::string& line) {
        // Both values wait until the block's END. A menu line nested inside replaces them, so only
        // the latest line's kind is filled.
        m_loadKind = GetSwitch(line, "LOAD=").Text;
        m_loadArgument = GetSwitch(line, "ARGUMENT=").Text;
        if (GetSwitch(line, "NOVISIBLE").Flag && m_hiddenDepth == 0) m_hiddenDepth = m_depth;
        auto item = std::make_shared<CommandItem>();
        item->Name = name;
        // Goes one depth down; the END of this block brings the load back up.
        AddChild(item);
    }

    void PropertyLine(const std::string& keyword, const std::vector<std::string>& tokens,
                      std::size_t t, const std::string& line) {
        if (!m_inBlock) return;
        // Inside MAIN no item exists yet that could take a property.
        if (m_depth == 0) LineError(line);
        // Words are split at blanks, so the equals sign needs one on each side: "COMMAND = QUIT"
        // is read, "COMMAND =QUIT" is an error.
        if (t + 1 >= tokens.size() || tokens[t + 1] != "=") LineError(line);
        CommandItemRef item = m_tree.At(m_depth, m_counts[m_depth]);
        if (!item) LineError(line);
        if (keyword == "CAPTION" || keyword == "LABEL") {
            // Taken from the whole line, not from the words, so that blanks inside the quotes
            // survive. Without a closing quote the rest of the line is the value; without any
            // quote it is empty.
            std::string value;
            std::size_t equals = line.find('=');
            std::size_t q1 = line.find('"', equals);
            if (q1 != std::string::npos) {
                std::size_t q2 = line.find('"', q1 + 1);
                value =
                    line.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
            }
            if (keyword == "CAPTION") {
                item->Caption = value;
            } else {
                item->Label = value;
                // The label triggers the nested file, so ACTION and ARGUMENT must stand before it
                // in the block. The nested items become children of this item, and a file that is
                // not there is passed over.
                if (item->Action == "MENU" && !item->Argument.empty()) {
                    std::string nested = m_folder + item->Argument + ".MNU";
                    if (FileThere(nested)) ReadFile(nested);
                }
            }
            return;
        }
        // One word only, in the letter case of the file; nothing after the equals sign gives an
        // empty value.
        std::string value = t + 2 < tokens.size() ? tokens[t + 2] : std::string();
        if (keyword == "COMMAND")
            item->Command = value;
        else if (keyword == "ACTION")
            item->Action = value;
        else
            item->Argument = value;
    }

public:
    // The folder of the outermost menu file, where nested ones are looked for too. It is set
    // before reading starts.
    std::string m_folder;

private:
    MenuTree& m_tree;
    MenuSources& m_sources;
    // 0 while no item is open, else the depth of the item being described.
    int m_depth = 0;
    // Items entered so far at each depth, over all fathers; never set back during a load, so it is
    // also the index of the latest item.
    std::vector<int> m_counts;
    std::vector<Block> m_blocks;
    bool m_inBlock = false;
    std::string m_loadKind;
    std::string m_loadArgument;
    int m_hiddenDepth = 0;
    std::vector<std::string> m_openFiles;
    std::vector<std::string> m_fileNames;
    bool m_stopped = false;
    std::vector<MenuListEntry> m_dbList, m_archiveList;
    bool m_dbListRead = false, m_archiveListRead = false;

public:
    void SetLoadArgument(const std::string& a) { m_loadArgument = a; }
    void SetLoadKind(const std::string& k) { m_loadKind = k; }
};

} // namespace

// The menu named by the setting comes first, then the one named after the database. For
// data/CATALOGO.MDB and the value ALTRO, these are data/ALTRO.MNU and data/CATALOGO.MNU. An empty
// answer means that neither exists.
std::string ChooseMenuFile(const std::string& dbName, const std::string& profile,
                           const std::string& menuValue) {
    (void)profile;
    if (dbName.empty()) return {};
    if (!menuValue.empty()) {
        std::string named = FolderOf(dbName) + menuValue + ".MNU";
        if (FileThere(named)) return named;
    }
    std::string own = WithoutExtension(dbName) + ".MNU";
    return FileThere(own) ? own : std::string();
}

void LoadMenuFile(MenuTree& tree, const std::string& file, MenuSources& sources) {
    try {
        Loader loader(tree, sources);
        loader.m_folder = FolderOf(file);
        loader.ReadFile(file);
        // A load that was stopped on purpose may have left the tree empty, which is no error in
        // that case.
        if (!loader.Stopped()) loader.Finish(file);
    } catch (...) {
        ErrSaveCurrent("LoadMenu");
        ErrRaise();
    }
}

void LoadDefaultMenu(MenuTree& tree, MenuSources& sources) {
    try {
        Loader loader(tree, sources);
        // Enters an item one depth below the loader's position and leaves it open. The depth comes
        // from the calls made before, not from the helper, so each use needs its CloseDepth or
        // leaf.
        auto top = [&](const std::string& name, const std::string& caption,
                       const std::string& label, const std::string& command,
                       const std::string& action) {
            auto item = std::make_shared<CommandItem>();
            item->Name = name;
            item->Caption = caption;
            item->Label = label;
            item->Command = command;
            item->Action = action;
            return loader.AddChild(item);
        };
        auto child = [&](const std::string& name, const std::string& caption,
                         const std::string& label, const std::string& command,
                         const std::string& action, const std::string& argument) {
            auto item = std::make_shared<CommandItem>();
            item->Name = name;
            item->Caption = caption;
            item->Label = label;
            item->Command = command;
            item->Action = action;
            item->Argument = argument;
            return loader.AddChild(item);
        };
        // Acts like the END of a menu line with these values: generates the children, then closes
        // them and the item opened just before. No further CloseDepth is needed for that item.
        auto leaf = [&](const std::string& kind, const std::string& argument) {
            loader.SetLoadArgument(argument);
            loader.SetLoadKind(kind);
            loader.End();
        };
        top("QUIT", "Uscita", "Abbandona il programma", "QUIT", "QUIT");
        loader.CloseDepth();
        top("HELP", "Aiuto", "Aiuto in linea", "HELP", "HELP");
        loader.CloseDepth();
        // A section whose list is missing or empty is left out altogether.
        if (sources.LoanOptions && sources.LoanOptions->Count() > 0) {
            top("LOAN", "Prestito", vb::Ansi("Menù funzioni di prestito"), "LOAN", "MENU");
            leaf("LOAN", "");
        }
        if (sources.DbOptions && sources.DbOptions->Count() > 0) {
            top("MASK", "Archivi", vb::Ansi("Menù scelta archivio in formato editabile"), "RECORD",
                "MENU");
            leaf("MASK", "");
            top("LIST", "Elenchi", vb::Ansi("Menù scelta archivio in formato elenco"), "BROWSE",
                "MENU");
            leaf("LIST", "");
        }
        if (sources.Queries && sources.Queries->Count() > 0) {
            top("QUERY", "Ricerche", vb::Ansi("Menù elenco ricerche predefinite"), "QUERY", "MENU");
            leaf("QUERY", "");
        }
        top("DATABASE", "Database", vb::Ansi("Menù selezione del database di lavoro"), "DATABASE",
            "MENU");
        child("M_DB1", "Elenco", "Elenco dei database utilizzabili", "DATABASE", "MENU", "OPEN");
        leaf("DATABASE", "OPEN");
        // Runs over the same database entries as the fill for OPEN, which is what links each
        // removal to its selection.
        child("M_DB2", "Rimuove", "Rimuove database dall'elenco dei database utilizzabili",
              "DELETE", "MENU", "DELETE");
        leaf("DATABASE", "DELETE");
        child("M_DB3", "Nuovo",
              "Seleziona database da aggiungere all'elenco dei database utilizzabili", "OPEN",
              "SHOW", "ADD");
        // The first call closes M_DB3, the second DATABASE, so the next item lands at the top
        // level again.
        loader.CloseDepth();
        loader.CloseDepth();
        // Offered only where loans are not enabled; built like the database menu, over the archive
        // list.
        if (!sources.LoansEnabled) {
            top("NOVERUM", "Noverum",
                vb::Ansi("Menù selezione della base dati Noverum di recupero"), "NOVERUM", "MENU");
            child("M_QDB1", "Elenco", "Elenco dei database Noverum di recupero", "NOVERUM", "MENU",
                  "OPEN");
            leaf("NOVERUM", "OPEN");
            child("M_QDB2", "Rimuove",
                  "Rimuove database Noverum dall'elenco dei database di recupero", "DELETE", "MENU",
                  "DELETE");
            leaf("NOVERUM", "DELETE");
            child("M_QDB3", "Nuovo",
                  "Seleziona database Noverum da aggiungere all'elenco dei database di recupero",
                  "OPEN", "SHOW", "ADD");
            loader.CloseDepth();
            loader.CloseDepth();
        }
        top("CONFIG", "Manutenzione", vb::Ansi("Menù funzioni di manutenzione"), "PASSWORD",
            "SHOW");
        loader.CloseDepth();
    } catch (...) {
        ErrSaveCurrent("LoadMenu");
        ErrRaise();
    }
}

} // namespace kora::shell
