#include "catalogue/lists/TestKTable.h"

#include "catalogue/lists/KeyTableFilter.h"
#include "catalogue/lists/QueryTemplate.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Error.h"

#include <algorithm>
#include <map>
#include <optional>

namespace kora::lists {

namespace {

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    if (separator.empty()) return {text};
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) return parts;
        at = next + separator.size();
    }
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

std::string Text(const vb::Variant& value) {
    return value.IsNull() ? std::string() : value.ToString();
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct KeyRow {
    vb::Variant Bookmark;
    std::string Table;
    std::int32_t Unk = 0;
    std::string Field;
    std::string Value;
};

// The pairs X-Y of the other-field lines that name table, or no table.
std::vector<std::pair<std::string, std::string>> CopyPairs(const std::string& otherFields,
                                                           const std::string& table) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string line : Split(otherFields, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && !SameTextTrimmed(line.substr(0, tab), table)) continue;
        for (const std::string& pair :
             Split(tab == std::string::npos ? line : line.substr(tab + 1), ";")) {
            const std::size_t dash = pair.find('-');
            if (dash == std::string::npos) continue;
            const std::string x = Trim(pair.substr(0, dash)), y = Trim(pair.substr(dash + 1));
            if (!x.empty() && !y.empty()) pairs.emplace_back(x, y);
        }
    }
    return pairs;
}

MaskField* FindField(MaskCollection& mask, const std::string& name) {
    for (const MaskFieldRef& f : mask)
        if (SameTextTrimmed(f->Fieldname, name)) return f.get();
    return nullptr;
}

bool IsHead(const MaskField& f) {
    return f.Level > 0 && f.Father == f.Index;
}

// The fields after the head in mask order that share its area.
std::vector<MaskField*> AreaFollowers(MaskCollection& mask, const MaskField& head) {
    std::vector<MaskField*> followers;
    bool after = false;
    for (const MaskFieldRef& f : mask) {
        if (f.get() == &head) {
            after = true;
            continue;
        }
        if (!after) continue;
        if (f->Level < head.Level || (f->Level == head.Level && IsHead(*f))) break;
        followers.push_back(f.get());
    }
    return followers;
}

class LinkingSets {
public:
    LinkingSets(DbObj& db, std::string formId) : m_db(db), m_formId(std::move(formId)) {}
    ~LinkingSets() {
        for (auto& [table, entry] : m_sets)
            IgnoreErrors([this, &set = entry.Set] { m_db.CloseRecordset(set); });
    }
    struct Entry {
        std::string Set;
        std::shared_ptr<MaskCollection> Mask;
    };
    Entry& Open(const std::string& table) {
        Entry& entry = m_sets[Upper(table)];
        if (entry.Set.empty()) {
            entry.Set = m_db.OpenRecordset(m_formId, table, 1, "PRIMARY");
            entry.Mask = m_db.MFIELDS(entry.Set);
        }
        return entry;
    }
    void UndoAll() {
        for (auto& [table, entry] : m_sets)
            IgnoreErrors([this, &set = entry.Set] { m_db.RecUndo(set); });
    }

private:
    DbObj& m_db;
    std::string m_formId;
    std::map<std::string, Entry> m_sets;
};

} // namespace

std::string RemoveOccurrence(const std::string& text, int n, const std::string& areaSep) {
    std::vector<std::string> occurrences = Split(text, areaSep);
    if (n < 1 || n > static_cast<int>(occurrences.size())) return text;
    occurrences.erase(occurrences.begin() + (n - 1));
    return Join(occurrences, areaSep);
}

FieldRewrite RewriteLinkingField(const std::string& text, const std::string& oldValue,
                                 const std::string& newValue, bool areaField, bool severalValues,
                                 bool headField, const std::string& areaSep,
                                 const std::string& fieldSep) {
    FieldRewrite result;
    if (!areaField && !severalValues) {
        result.Text = newValue;
        return result;
    }
    std::vector<std::string> kept;
    const std::vector<std::string> occurrences =
        areaField ? Split(text, areaSep) : std::vector<std::string>{text};
    for (std::size_t o = 0; o < occurrences.size(); ++o) {
        std::vector<std::string> values;
        int copies = 0;
        bool removed = false;
        for (std::string value : Split(occurrences[o], fieldSep)) {
            if (SameTextTrimmed(value, oldValue)) value = newValue;
            if (newValue.empty()) {
                // Removing: the old value and any empty value go.
                if (Trim(value).empty()) {
                    removed = true;
                    continue;
                }
            } else if (SameTextTrimmed(value, newValue) && ++copies > 1) {
                continue;
            }
            values.push_back(value);
        }
        if (copies > 1) result.Duplicated = true;
        if (areaField && headField && values.empty() && removed) {
            result.DroppedOccurrences.push_back(static_cast<int>(o) + 1);
            continue;
        }
        kept.push_back(Join(values, fieldSep));
    }
    result.Text = Join(kept, areaSep);
    return result;
}

bool TestKTable(DbObj& db, const std::string& formId, const std::string& workSet,
                const std::string& tName, const std::optional<std::string>& newValueIn,
                const std::optional<std::string>& oldValues, std::int32_t skipUnk) {
    const vb::Variant lookupRecord = db.BookMark(workSet);
    if (!db.HasKTable(tName)) return false;
    const std::string kName = "K_" + tName;
    std::string kSet;
    bool stopped = false;
    bool progress = false;
    std::optional<FormTransaction> transaction;
    std::optional<LinkingSets> linking;
    try {
        transaction.emplace(db, formId);
        const dao::TableDefPtr kdef = db.TableDefs(kName);
        const std::string tableField = GetDbProperty(kdef, "TableField");
        const std::string otherFields = GetDbProperty(kdef, "OtherField");
        const std::string newValue =
            newValueIn ? *newValueIn : Text(db.FieldValue(workSet, tableField));

        std::string sql;
        std::string filterText;
        if (!oldValues) {
            sql = SetQuery(db, workSet,
                           "SELECT * FROM " + kName + " WHERE VALUE='$" + tableField +
                               "$'<< OR VALUE='$$'>> ORDER BY TABLELNK,UNKLNK,FLDLNK");
        } else {
            const std::size_t eol = oldValues->find("\r\n");
            const std::string old = oldValues->substr(0, eol);
            if (eol != std::string::npos) filterText = oldValues->substr(eol + 2);
            sql = "SELECT * FROM " + kName + " WHERE VALUE=" + SqlLiteral(old, dao::dbText) +
                  " ORDER BY TABLELNK,UNKLNK,FLDLNK";
        }
        if (!sql.empty()) kSet = db.OpenRecordset(formId, sql, 2, {}, false, kName);
        std::vector<KeyRow> rows;
        if (!kSet.empty() && !db.TbEmpty(kSet)) {
            // MoveFirst and MoveNext tell whether they stayed, not the end.
            const std::int32_t count = db.RecordCount(kSet);
            db.MoveFirst(kSet);
            for (std::int32_t i = 0; i < count && !db.TbEOF(kSet); ++i, db.MoveNext(kSet))
                rows.push_back({db.BookMark(kSet), Text(db.FieldValue(kSet, "TABLELNK")),
                                db.FieldValue(kSet, "UNKLNK").ToLong(),
                                Text(db.FieldValue(kSet, "FLDLNK")),
                                Text(db.FieldValue(kSet, "VALUE"))});
        }
        if (!rows.empty()) {
            WorkShow();
            progress = true;
            KeyTableFilter filter;
            if (!oldValues) {
                // The values of the records being changed: the selection, or
                // the current record when nothing is selected.
                std::vector<KeyTableFilter::RecordValue> records;
                const std::int32_t selected = db.SelElements(workSet);
                for (std::int32_t i = 1; i <= selected; ++i)
                    records.push_back([&db, &workSet, i](const std::string& y) {
                        const vb::Variant bk = db.SelectedBk(workSet, i);
                        if (bk.IsNull()) return std::string();
                        db.BookMark(workSet, bk);
                        return Text(db.FieldValue(workSet, y));
                    });
                if (selected == 0)
                    records.push_back([&db, &workSet, &lookupRecord](const std::string& y) {
                        db.BookMark(workSet, lookupRecord);
                        return Text(db.FieldValue(workSet, y));
                    });
                filter = KeyTableFilter::Build(otherFields, records);
                db.BookMark(workSet, lookupRecord);
            } else {
                filter = KeyTableFilter::FromFilterText(filterText);
            }
            linking.emplace(db, formId);
            const std::string areaSep = AreaSep(), fieldSep = FieldSep();
            std::size_t done = 0;
            for (std::size_t r = 0; r < rows.size();) {
                const KeyRow& row = rows[r];
                std::size_t last = r + 1;
                while (last < rows.size() && SameTextTrimmed(rows[last].Table, row.Table) &&
                       rows[last].Unk == row.Unk)
                    ++last;
                LinkingSets::Entry& target = linking->Open(row.Table);
                auto goToRow = [&](const KeyRow& k) {
                    try {
                        db.BookMark(kSet, k.Bookmark);
                    } catch (...) {
                        vb::Raise(ErrGeneral, "TestKTable",
                                  "Modifiche concorrenti. Impossibile continuare.");
                    }
                    if (db.BookMark(kSet).IsNull())
                        vb::Raise(ErrGeneral, "TestKTable",
                                  "Modifiche concorrenti. Impossibile continuare.");
                };
                const bool missingRecord = db.RsSeek(target.Set, {std::to_string(row.Unk)}, "=");
                if (missingRecord) {
                    // The linking record is gone: so is its use of the value.
                    for (std::size_t k = r; k < last; ++k) {
                        goToRow(rows[k]);
                        db.RecDelete(kSet, true);
                    }
                } else if ((filter.Empty() || filter.Passes(row.Table,
                                                            [&](const std::string& x) {
                                                                return Text(
                                                                    db.FieldValue(target.Set, x));
                                                            })) &&
                           !(skipUnk > 0 && row.Unk == skipUnk)) {
                    MaskCollection& mask = *target.Mask;
                    db.LoadRecord(target.Set, mask);
                    db.RecEdit(target.Set);
                    for (std::size_t k = r; k < last; ++k) {
                        MaskField* f = FindField(mask, rows[k].Field);
                        if (!f) continue;
                        const FieldRewrite rewrite = RewriteLinkingField(
                            Text(f->FieldValue), rows[k].Value, newValue, f->Level > 0,
                            f->Replicable != 0, IsHead(*f), areaSep, fieldSep);
                        goToRow(rows[k]);
                        if (newValue.empty() || rewrite.Duplicated) {
                            db.RecDelete(kSet, true);
                        } else {
                            db.RecEdit(kSet);
                            db.FieldValue(kSet, "VALUE", vb::Variant(newValue));
                            db.RecSave(kSet, 4);
                        }
                        f->FieldValue = vb::Variant(rewrite.Text);
                        db.UpdateField(target.Set, mask, vb::Variant(f->Fieldname));
                        if (newValue.empty() && IsHead(*f) && !rewrite.DroppedOccurrences.empty()) {
                            for (MaskField* follower : AreaFollowers(mask, *f)) {
                                std::string text = Text(follower->FieldValue);
                                for (auto n = rewrite.DroppedOccurrences.rbegin();
                                     n != rewrite.DroppedOccurrences.rend(); ++n)
                                    text = RemoveOccurrence(text, *n, areaSep);
                                follower->FieldValue = vb::Variant(text);
                                db.UpdateField(target.Set, mask, vb::Variant(follower->Fieldname));
                            }
                        }
                        db.BookMark(workSet, lookupRecord);
                        for (const auto& [x, y] : CopyPairs(otherFields, row.Table)) {
                            MaskField* copy = FindField(mask, x);
                            if (!copy) continue;
                            copy->FieldValue = vb::Variant(
                                newValue.empty() ? std::string() : Text(db.FieldValue(workSet, y)));
                            db.UpdateField(target.Set, mask, vb::Variant(copy->Fieldname));
                        }
                    }
                    db.RecSave(target.Set);
                }
                done += last - r;
                r = last;
                WorkStatus(vb::Variant(std::to_string(done) + "/" + std::to_string(rows.size())));
                if (WorkStopped() != 0) {
                    stopped = true;
                    break;
                }
            }
        }
        if (!stopped) transaction->Commit();
    } catch (...) {
        ErrSaveCurrent("TestKTable");
    }
    transaction.reset();
    IgnoreErrors([&] {
        if (!kSet.empty()) db.RecUndo(kSet);
    });
    if (linking) linking->UndoAll();
    IgnoreErrors([&] { db.CloseRecordset(kSet); });
    linking.reset();
    IgnoreErrors([&] { db.BookMark(workSet, lookupRecord); });
    if (progress) IgnoreErrors([] { WorkClose(); });
    ErrRaise();
    return stopped;
}

} // namespace kora::lists
