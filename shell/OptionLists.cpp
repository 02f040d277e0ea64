#include "shell/OptionLists.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora::shell {

namespace {

// An empty text has no parts, as in the runtime's Split.
std::vector<std::string> Split(const std::string& text, char sep) {
    return vb::Split(text, std::string(1, sep));
}

std::string TrimTrailing(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

std::string Capitalised(const std::string& text) {
    if (text.empty()) return text;
    return vb::UCase(text.substr(0, 1)) + vb::LCase(text.substr(1));
}

void MenuInit(const std::string& text, MenuItemCollection& items, int filter,
              const std::string& mainTableName) {
    try {
        items.Clear();
        if (text.empty()) return;
        int position = 0;
        for (const std::string& raw : Split(text, '#')) {
            ++position;
            std::string entry = vb::Trim(raw);
            // Line breaks of a stored text are no part of a name.
            while (!entry.empty() && (entry.front() == '\r' || entry.front() == '\n'))
                entry.erase(0, 1);
            if (entry.empty()) continue;
            auto item = std::make_shared<MenuItem>();
            item->Index = position;
            std::size_t slash = entry.find('/');
            std::string source = vb::Trim(entry.substr(0, slash));
            std::size_t open = source.find('[');
            if (open != std::string::npos) {
                std::size_t close = source.find(']', open);
                source = source.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                            : close - open - 1);
            }
            item->Origine = source;
            std::string switches = slash == std::string::npos ? std::string() : entry.substr(slash);
            auto text_ = [&](const char* name) { return GetSwitch(switches, name).Text; };
            auto flag = [&](const char* name) { return GetSwitch(switches, name).Flag; };
            item->Caption = text_("C=");
            if (item->Caption.empty()) item->Caption = Capitalised(source);
            std::string t = text_("T=");
            item->tipo = t.empty() ? 1 : vb::CInt(vb::Variant(t));
            std::string f = text_("F=");
            item->FrmType = f.empty() ? 0 : vb::CInt(vb::Variant(f));
            std::string indexes = text_("I=");
            if (!indexes.empty()) {
                int n = 0;
                for (const std::string& one : Split(indexes, '\t')) {
                    std::size_t comma = one.find(',');
                    std::string name = one.substr(0, comma);
                    item->SetIndexes(n, name);
                    item->SetIndexNames(n,
                                        comma == std::string::npos ? name : one.substr(comma + 1));
                    ++n;
                }
            }
            item->MenuName = text_("M=");
            item->ShortKey = text_("K=");
            HotKey key = ParseHotKey(item->ShortKey);
            item->KeyCode = key.KeyCode;
            item->Shift = key.Shift;
            item->IsQuery = flag("ISQUERY");
            item->NoVisible = flag("NOVISIBLE");
            item->NoEmpty = flag("NOEMPTY");
            item->NoDelete = flag("NODELETE");
            item->NoInser = flag("NOINSER");
            item->NoMask = flag("NOMASK");
            item->NoEditable = flag("NOEDITABLE");
            item->Authority = flag("AUTHORITY");
            item->NoPurge = flag("NOPURGE");
            item->CopyFields = flag("COPYFIELDS");
            item->IsPosse = flag("ISPOSSE");
            item->Isbd = flag("ISBD");
            item->Merge = flag("MERGE");
            item->NOKTABLE = flag("NOKTABLE");
            item->Noverum = text_("NOVERUM=");
            item->PrintFile = text_("PRINTFILE=");
            item->PrinterName = text_("PRINTERNAME=");
            item->Libri = flag("LIBRI");
            item->Utenti = flag("UTENTI");
            item->Acquisti = flag("ACQUISTI");
            if (mainTableName.empty())
                item->MainTable = flag("MAINTABLE");
            else
                item->MainTable = vb::SameText(TrimTrailing(source), TrimTrailing(mainTableName));

            if (item->FrmType == filter)
                Collection_Add(items, item, item->Origine);
            else if (filter == 0)
                Collection_Add(items, item, item->Origine + std::to_string(item->FrmType));
        }
    } catch (...) {
        ErrSaveCurrent("MenuInit");
        ErrRaise();
    }
}

namespace {

void ApplyKey(CommandItem& item, const std::string& switches) {
    item.ShortKey = vb::UCase(GetSwitch(switches, "K=").Text);
    HotKey key = ParseHotKey(item.ShortKey);
    item.KeyCode = key.KeyCode;
    item.Shift = key.Shift;
}

} // namespace

void LoanOptionsInit(const std::string& text, CommandCollection& items, bool loansEnabled) {
    items.Clear();
    if (!loansEnabled || text.empty()) return;
    int position = 0;
    for (const std::string& entry : Split(text, '#')) {
        ++position;
        if (vb::Trim(entry).empty()) continue;
        auto item = std::make_shared<CommandItem>();
        std::size_t slash = entry.find('/');
        item->Name = vb::Trim(entry.substr(0, slash));
        std::string switches = slash == std::string::npos ? std::string() : entry.substr(slash);
        item->Caption = Capitalised(GetSwitch(switches, "C=").Text);
        item->Label = GetSwitch(switches, "H=").Text;
        if (item->Label.empty()) item->Label = item->Caption;
        ApplyKey(*item, switches);
        item->NoVisible = GetSwitch(switches, "NOVISIBLE").Flag;
        item->Index = position;
        if (!items.Find(item->Name)) items.Add(item, vb::Variant(item->Name));
    }
}

void QueryInit(const std::string& text, CommandCollection& items) {
    items.Clear();
    if (text.empty()) return;
    int position = 0;
    for (std::string entry : Split(text, '#')) {
        ++position;
        while (!entry.empty() && (entry.front() == '\r' || entry.front() == '\n'))
            entry.erase(0, 1);
        if (vb::Trim(entry).empty()) continue;
        auto item = std::make_shared<CommandItem>();
        std::size_t slash = entry.find('/');
        std::size_t comma = entry.find(',');
        std::string switches, sql;
        if (slash != std::string::npos && (comma == std::string::npos || slash < comma)) {
            item->Name = vb::Trim(entry.substr(0, slash));
            switches =
                entry.substr(slash, comma == std::string::npos ? std::string::npos : comma - slash);
        } else {
            item->Name = vb::Trim(entry.substr(0, comma));
        }
        if (comma != std::string::npos)
            sql = entry.substr(comma + 1);
        else if (slash != std::string::npos)
            sql = entry.substr(slash);
        std::string table = GetSwitch(switches, "T=").Text;
        if (table.empty()) table = item->Name;
        std::string stored = GetSwitch(switches, "Q=").Text;
        item->Argument = "#SQL#" + sql + "#TABLE#" + table;
        if (!stored.empty()) item->Argument += "#QUERYDEF#" + stored;
        ApplyKey(*item, switches);
        item->NoVisible = GetSwitch(switches, "NOVISIBLE").Flag;
        item->Caption = Capitalised(GetSwitch(switches, "C=").Text);
        item->Label = GetSwitch(switches, "H=").Text;
        if (item->Label.empty()) item->Label = item->Caption;
        item->Index = position;
        if (!items.Find(item->Name)) items.Add(item, vb::Variant(item->Name));
    }
}

} // namespace kora::shell
