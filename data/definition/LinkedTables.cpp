// Linked tables: the links of a table read from its linked-table text.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/StoredProperties.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

void LinkOption(LinkedTbl& link, const std::string& written) {
    const std::string upper = vb::UCase(written);
    struct Prefix {
        const char* keyword;
        std::string LinkedTbl::*member;
    };
    static const Prefix prefixes[] = {
        {"K=", &LinkedTbl::ShortKey},
        {"L=", &LinkedTbl::Caption},
        {"TESTFIELD=", &LinkedTbl::TestField},
        {"TESTVALUE=", &LinkedTbl::TestValue},
        {"TESTNOVALUE=", &LinkedTbl::TestNOValue},
    };
    for (const Prefix& p : prefixes) {
        const std::string_view keyword = p.keyword;
        if (upper.starts_with(keyword)) {
            link.*p.member = written.substr(keyword.size());
            return;
        }
    }
    if (upper == "ISCHILD")
        link.IsChild = -1;
    else if (upper == "ISPOSSE")
        link.IsPosse = -1;
    else if (upper == "BACKLINK")
        link.BackLink = -1;
    else if (upper == "SEARCH")
        link.Search = -1;
    else if (upper == "SQLUPDATE")
        link.Search = link.SqlUpdate = -1;
    else if (upper == "AUTO")
        link.Search = link.Auto = -1;
    else if (upper == "LINKED")
        link.Search = link.Auto = link.Linked = -1;
    else if (upper == "LINKS")
        link.Search = link.Auto = link.Links = -1;
    else if (upper == "SPECIAL")
        link.Special = -1;
}

// The modifier is matched as written: "ctrl+f5" is no hot key.
void ReadHotKey(LinkedTbl& link) {
    std::string key = link.ShortKey;
    if (key.starts_with("SHIFT")) {
        link.Shift = 1;
        key = key.size() > 6 ? key.substr(6) : std::string();
    } else if (key.starts_with("CTRL")) {
        link.Shift = 2;
        key = key.size() > 5 ? key.substr(5) : std::string();
    } else if (key.starts_with("ALT")) {
        link.Shift = 4;
        key = key.size() > 4 ? key.substr(4) : std::string();
    }
    if (key.starts_with("F") && IsNumberText(key.substr(1)))
        link.KeyCode = static_cast<std::int16_t>(111 + vb::CInt(vb::Variant(key.substr(1))));
}

LinkedTblRef ReadLink(const std::string& entry) {
    auto link = std::make_shared<LinkedTbl>();
    const std::size_t comma = entry.find(',');
    const std::string tablePart = entry.substr(0, comma);
    link->SQL = comma == std::string::npos ? std::string() : entry.substr(comma + 1);
    link->TableName = BareFieldName(tablePart);
    link->Caption = link->TableName;
    const std::size_t slash = tablePart.find('/');
    if (slash != std::string::npos)
        for (const std::string& option : vb::Split(tablePart.substr(slash + 1), "/"))
            LinkOption(*link, option);
    ReadHotKey(*link);
    return link;
}

} // namespace

void LTablesInit(const std::string& text, LinkCollection& links) {
    try {
        ClearCollection(links);
        if (text == "NULL") return;
        const std::vector<std::string> entries = vb::Split(text, "#");
        std::int16_t index = 0;
        std::int16_t autoCount = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& entry : entries) {
                if (entry.empty()) continue;
                LinkedTblRef link = ReadLink(entry);
                const bool isAuto = link->Auto != 0;
                if (isAuto != (pass == 1)) continue;
                link->Key = isAuto ? "AUTO" + std::to_string(++autoCount) : link->Caption;
                link->Index = ++index;
                Collection_Add(links, link, link->Key);
            }
        }
    } catch (...) {
        ErrSaveCurrent("LTablesInit");
        ErrRaise();
    }
}

std::string DbDefinition::LinkedTables(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        return GetDbProperty(TableDef(workSet), "LinkedTables");
    } catch (...) {
        ErrSaveCurrent("GetLinkedTables");
        ErrRaise();
    }
    return {};
}

void DbDefinition::LinkedTables(const std::string& workSet, const std::string& text) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        auto links = set.LTABLES ? set.LTABLES : std::make_shared<LinkCollection>();
        LTablesInit(text, *links);
        SetDbProperty(TableDef(workSet), "LinkedTables", text);
        set.AssignLTABLES(links);
    } catch (...) {
        ErrSaveCurrent("LetLinkedTables");
        ErrRaise();
    }
}

const LinkedTbl* FirstHoldingsLink(const LinkCollection* links) {
    if (!links) return nullptr;
    for (int i = 1; i <= links->Count(); ++i)
        if (links->Item(vb::Variant(i))->IsPosse) return links->Item(vb::Variant(i)).get();
    return nullptr;
}

} // namespace kora
