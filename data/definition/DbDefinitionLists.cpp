// DbDefinition: list layouts built from list-field texts, and where a set's list
// text is read from and stored.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/MaskOptions.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Keywords are matched on an upper-case copy, but the value is cut from the text as written, so
// "l=Title" sets FieldLabel to "Title". An option that matches nothing changes no member;
// LFieldInit still keeps it in the normalised text.
void ListOption(ListField& column, const std::string& written) {
    const std::string upper = vb::UCase(written);
    struct Prefix {
        const char* keyword;
        std::string ListField::*member;
    };
    static const Prefix prefixes[] = {
        {"L=", &ListField::FieldLabel},  {"T=", &ListField::Table},
        {"TI=", &ListField::TableIndex}, {"TF=", &ListField::TableField},
        {"ALIAS=", &ListField::Alias},
    };
    // Each keyword carries its "=", so "TI=x" cannot be taken for "T=" and the order of the table
    // does not matter.
    for (const Prefix& p : prefixes) {
        const std::string_view keyword = p.keyword;
        if (upper.starts_with(keyword)) {
            column.*p.member = written.substr(keyword.size());
            return;
        }
    }
    if (upper == "TOTAL") column.ListTotal = -1;
}

} // namespace

// Reads entries of the form NAME[/OPTION...]#width# one after the other; a missing "#" raises 5.
// The list is emptied first, so after an error it holds just the columns added up to that point.
// Options are split at "/" and entries at "#", so neither character can be part of an option
// value.
std::string DbDefinition::LFieldInit(const std::string& lflds, const std::string& handle,
                                     ListCollection& list, const ColumnSource* actTdf) {
    try {
        ClearCollection(list);
        // Must live as long as the parsing: actTdf may point into it.
        std::optional<ColumnSource> own;
        if (!actTdf) {
            if (RecsDefinitionRef set = FindSet(handle)) {
                LetActiveSet(handle);
                own = set->Columns();
            }
            if (!own) return {};
            actTdf = &*own;
        }
        const ColumnSource& source = *actTdf;
        std::string normalised;
        std::int16_t counter = 1;
        bool totalFound = false;
        std::string text = lflds;
        while (!text.empty()) {
            auto column = std::make_shared<ListField>();
            const std::size_t hash = text.find('#');
            if (hash == std::string::npos) vb::Raise(5, "LFieldInit");
            const std::size_t lengthEnd = text.find('#', hash + 1);
            if (lengthEnd == std::string::npos) vb::Raise(5, "LFieldInit");
            const std::string head = text.substr(0, hash);
            const std::string bare = BareFieldName(head);
            // With an alias, the column is looked for in the source under the alias, while the
            // entry keeps its bare name. "CODE/ALIAS=X#10#" searches for X and is filed as CODE.
            std::string columnName = GetSwitch(head, "/ALIAS=").Text;
            if (columnName.empty()) columnName = bare;
            if (!source.Find(columnName)) {
                // Second try with the set name in front. If that fails too, the entry is left out
                // of both the list and the normalised text, so storing the result drops it for
                // good.
                columnName = SetName(handle) + "." + columnName;
                if (!source.Find(columnName)) {
                    // The entry has to be cut off before continuing, or the loop would read it
                    // again without end.
                    text.erase(0, lengthEnd + 1);
                    continue;
                }
            }
            const std::string written = text.substr(hash + 1, lengthEnd - hash - 1);
            text.erase(0, lengthEnd + 1);
            column->Name = bare;
            column->FieldLen = WholeNumber(written);
            // Set before the options are read, so that an "L=" option can replace it.
            column->FieldLabel = column->Name;
            const std::size_t slash = head.find('/');
            const std::string optionText =
                slash == std::string::npos ? std::string() : head.substr(slash);
            // Written before a zero width is worked out below: the text keeps "#0#", and the width
            // is derived afresh at each reading.
            normalised += column->Name + optionText + "#" + std::to_string(column->FieldLen) + "#";
            if (!optionText.empty())
                for (const std::string& option : vb::Split(optionText.substr(1), "/"))
                    ListOption(*column, option);
            const ColumnInfo& info = *source.Find(columnName);
            column->FldSize = vb::CInt(vb::Variant(info.Size));
            column->FldType = info.Type;
            // A zero width needs the set's mask to be built already and to contain the column;
            // otherwise 5 is raised. Entries with a width of their own never look at the mask.
            if (column->FieldLen == 0) {
                // The width of the type the mask gives the column.
                auto mask = MFIELDS(handle);
                MaskFieldRef* field = mask ? mask->Find(column->Fieldname()) : nullptr;
                if (!field) vb::Raise(5, "LFieldInit");
                column->FieldLen = ColumnDisplayLen((*field)->OriginalType, info.Size);
            }
            // Counts kept columns from 1; skipped entries leave no gap.
            column->Index = counter++;
            if (column->ListTotal) totalFound = true;
            Collection_Add(list, column, column->Name);
        }
        // Bit 4 records that a column has TOTAL. It is only added here, so a later list without
        // totals does not clear it.
        if (totalFound && !handle.empty())
            Flags(handle, static_cast<std::int16_t>(Flags(handle) | 4));
        return normalised;
    } catch (...) {
        ErrSaveCurrent("LFieldInit");
        ErrRaise();
    }
    return {};
}

// The first text that is not empty wins: the temporary one of LFieldsSet, the one of the KName
// table, the named layout, the table's own property, and last all columns with default widths.
std::string DbDefinition::ListFields(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        const RecsDefinition& set = SetOf(workSet);
        if (!set.LFieldsProperty.empty()) return set.LFieldsProperty;
        std::string text = KFields(workSet);
        if (text.empty()) text = ListProperty(set.OptName);
        if (text.empty()) text = GetDbProperty(TableDef(workSet), "ListFields");
        if (text.empty()) text = FieldsDefaults(workSet);
        return text;
    } catch (...) {
        ErrSaveCurrent("GetListFields");
        ErrRaise();
    }
    return {};
}

// An existing list object is refilled in place, so whoever shares it sees the new columns. The
// normalised text is stored before the list is assigned to the set.
void DbDefinition::ListFields(const std::string& workSet, std::string& text) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        auto list = set.LFIELDS ? set.LFIELDS : std::make_shared<ListCollection>();
        text = LFieldInit(text, workSet, *list);
        ListFieldsAssign(workSet, text);
        set.AssignLFIELDS(list);
    } catch (...) {
        ErrSaveCurrent("LetListFields");
        ErrRaise();
    }
}

// Chooses the destination in the order ListFields reads: the table in KName up to "/", then the
// table's property when OptName is empty, else the named layout.
void DbDefinition::ListFieldsAssign(const std::string& workSet, const std::string& value) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        const RecsDefinition& set = SetOf(workSet);
        if (!set.KName.substr(0, set.KName.find('/')).empty()) {
            KFields(workSet, value);
        } else if (set.OptName.empty()) {
            SetDbProperty(TableDef(workSet), "ListFields", value);
        } else {
            // The database property gets just the layout's name, once, in a tab-separated list;
            // the layout text itself goes to memory through ListProperty.
            std::string names = GetDbProperty(m_workDb, "ListProperties");
            if (!InList(names, set.OptName, vb::vbTab)) {
                AppendItem(names, set.OptName, vb::vbTab);
                SetDbProperty(m_workDb, "ListProperties", names);
            }
            ListProperty(set.OptName, value);
        }
    } catch (...) {
        ErrSaveCurrent("ListFieldsAssign");
        ErrRaise();
    }
}

// A temporary text stays in LFieldsProperty, which ListFields returns before any stored one. An
// empty value is ignored, so it cannot be used to remove a temporary text.
void DbDefinition::LFieldsSet(const std::string& workSet, const std::string& value,
                              bool savePermanent) {
    if (workSet.empty() || value.empty()) return;
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        if (savePermanent) {
            // Cleared so that the temporary text does not hide the one about to be stored.
            set.LFieldsProperty.clear();
            std::string text = value;
            ListFields(workSet, text);
        } else {
            auto list = set.LFIELDS ? set.LFIELDS : std::make_shared<ListCollection>();
            set.LFieldsProperty = LFieldInit(value, workSet, *list);
            set.AssignLFIELDS(list);
        }
    } catch (...) {
        ErrSaveCurrent("LFieldsSet");
        ErrRaise();
    }
}

// Tries the name as it stands, then its other form: with table BOOKS, "TITLE" is tried as
// "BOOKS.TITLE", and "BOOKS.TITLE" as "TITLE". Gives "" when neither is in the list. The set must
// already have its list.
std::string DbDefinition::GetLFieldName(const std::string& workSet, const std::string& f) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        const RecsDefinition& set = SetOf(workSet);
        std::string form = f;
        const std::string table = set.GetFieldName(form);
        if (set.LFIELDS->Contains(form)) return form;
        const std::size_t dot = form.find('.');
        const std::string other =
            dot == std::string::npos ? table + "." + form : form.substr(dot + 1);
        return set.LFIELDS->Contains(other) ? other : std::string();
    } catch (...) {
        ErrSaveCurrent("GetLFieldName");
        ErrRaise();
    }
    return {};
}

} // namespace kora
