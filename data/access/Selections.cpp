// Selections of a set, kept in memory in selection order and in a table of
// the scratch database ordered like the list, and the list-row bookmarks.

#include "data/access/RecordLayerServices.h"

#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/TextUtilities.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

Recs& SetOf(DbObj& db, const std::string& workSet) {
    if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
    return *db.ActiveSetObject();
}

bool GoTo(const dao::RecordsetPtr& rs, vb::Variant bookmark) {
    if (bookmark.IsNull() || bookmark.IsEmpty()) return false;
    // A bookmark of another recordset or of a record deleted since is no
    // position to go to.
    try {
        return !RsSetBookmark(rs, &bookmark);
    } catch (const vb::Error&) {
        return false;
    }
}

bool OnRecord(const dao::RecordsetPtr& rs) {
    return rs && !rs->Bof() && !rs->Eof();
}

// True when the set has no row; otherwise it stands on the first.
bool FirstRow(const dao::RecordsetPtr& rs) {
    if (RsIsEmpty(rs)) return true;
    rs->MoveFirst();
    return rs->Eof();
}

// The current bookmark, Null when the record went away.
vb::Variant CurrentBookmark(const dao::RecordsetPtr& rs) {
    if (!OnRecord(rs)) return vb::Variant::Null();
    try {
        return rs->Bookmark();
    } catch (const vb::Error&) {
        return vb::Variant::Null();
    }
}

std::int32_t CurrentUnk(const Recs& set) {
    const dao::RecordsetPtr& rs = set.RecordSet();
    if (!OnRecord(rs)) return 0;
    for (const std::string& name : {std::string("UNK"), set.SetName + ".UNK"})
        if (rs->Fields().Find(name)) {
            const vb::Variant v = rs->Value(name);
            if (!v.IsNull() && v.ToLong() != 0) return static_cast<std::int32_t>(v.ToLong());
        }
    return 0;
}

// The order fields of the set as it stands.
std::string OrderText(Recs& set) {
    const dao::RecordsetPtr& rs = set.RecordSet();
    if (rs && rs->Type() == dao::dbOpenTable && !rs->Index().empty()) {
        const dao::IndexPtr index = [&]() -> dao::IndexPtr {
            if (!set.Father) return nullptr;
            const dao::TableDefPtr tdf = set.Father->TableDefs(set.SetName);
            return tdf ? tdf->Indexes().Find(rs->Index()) : nullptr;
        }();
        std::string fields;
        if (index)
            for (const dao::FieldPtr& f : index->Fields())
                fields += (fields.empty() ? "" : ",") + f->Name();
        return fields;
    }
    std::string sort = rs ? vb::Trim(rs->Sort()) : std::string();
    if (!sort.empty()) return vb::Split(sort, " ").front();
    const std::string origine = set.Origine();
    const std::size_t at = vb::UCase(origine).find(" ORDER BY ");
    if (at == std::string::npos) return {};
    const std::vector<std::string> items = vb::Split(vb::Trim(origine.substr(at + 10)), " ");
    return items.empty() ? std::string() : items.front();
}

void SetSelections(DbObj& db, Recs& set, bool keep) {
    ListSelection& sel = set.Selection;
    dao::DatabasePtr app = db.AppDb();
    if (!app)
        app = db.AppDbOpen();
    else if (sel.SelRs)
        return;
    std::string name;
    try {
        if (!keep) sel.SelRing.clear();
        sel.SelOrder.clear();
        name = std::to_string(UniqueTick());
        dao::TableDefPtr tdf = app->CreateTableDef(name);
        tdf->Fields().Append(tdf->CreateField("UNK", dao::dbLong));
        tdf->Fields().Append(tdf->CreateField("INDEX", dao::dbLong));
        dao::IndexPtr order;
        for (std::string f : vb::Split(OrderText(set), ",")) {
            f = vb::Trim(f);
            if (f.empty() || f.find(' ') != std::string::npos) continue;
            std::string field = vb::UCase(f);
            field.erase(std::remove(field.begin(), field.end(), '['), field.end());
            field.erase(std::remove(field.begin(), field.end(), ']'), field.end());
            std::string copy = field;
            const std::string table = set.GetFieldName(copy);
            if (table.empty()) continue;
            const dao::TableDefPtr source = db.TableDefs(table);
            const dao::FieldPtr sf = source ? source->Fields().Find(copy) : nullptr;
            if (!sf) continue;
            sel.SelOrder += (sel.SelOrder.empty() ? "" : ",") + field;
            tdf->Fields().Append(tdf->CreateField("O_" + field, sf->Type(), sf->Size()));
            if (!order) order = tdf->CreateIndex("ORDER");
            order->Fields().Append(order->CreateField("O_" + field, sf->Type(), sf->Size()));
        }
        if (order) tdf->Indexes().Append(order);
        dao::IndexPtr primary = tdf->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK", dao::dbLong));
        primary->SetUnique(true);
        tdf->Indexes().Append(primary);
        dao::IndexPtr position = tdf->CreateIndex("INDEX");
        position->Fields().Append(position->CreateField("INDEX", dao::dbLong));
        position->SetUnique(true);
        tdf->Indexes().Append(position);
        app->TableDefs().Append(tdf);
        sel.SelTable = name;
        sel.SelRs = Open_Recordset(app, name, dao::dbOpenTable);
    } catch (...) {
        ErrSaveCurrent("SetSelections");
        {
            ErrLockGuard quiet;
            try {
                CloseRs(sel.SelRs);
                if (!name.empty() && app->TableDefs().Find(name)) app->TableDefs().Delete(name);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

bool SeekSelected(DbObj& db, Recs& set, std::int32_t unk) {
    ListSelection& sel = set.Selection;
    if (sel.SelRing.empty()) return false;
    SetSelections(db, set, true);
    if (unk == 0) {
        const dao::RecordsetPtr& rs = set.RecordSet();
        if (!OnRecord(rs)) return false;
        const vb::Bytes bk = rs->Bookmark().ToBytes();
        int p = -1;
        for (std::size_t i = 0; i < sel.SelRing.size(); ++i)
            if (!sel.SelRing[i].BookMark.IsNull() && sel.SelRing[i].BookMark.ToBytes() == bk) {
                p = static_cast<int>(i);
                break;
            }
        if (p < 0) return false;
        sel.SelRs->SetIndex("INDEX");
        sel.SelRs->Seek("=", {vb::Variant(std::int32_t(p + 1))});
    } else {
        sel.SelRs->SetIndex("PRIMARY");
        sel.SelRs->Seek("=", {vb::Variant(unk)});
    }
    return !sel.SelRs->NoMatch();
}

// Switches the current record: selected goes unselected, otherwise it is
// selected unless only removal was asked. The state afterwards.
bool SwitchItem(DbObj& db, Recs& set, bool remove = false) {
    ListSelection& sel = set.Selection;
    const std::int32_t unk = CurrentUnk(set);
    if (remove && sel.SelRing.empty()) return false;
    SetSelections(db, set, true);
    if (SeekSelected(db, set, unk)) {
        const std::int32_t p = static_cast<std::int32_t>(sel.SelRs->Value("INDEX").ToLong()) - 1;
        sel.SelRs->Delete();
        for (std::int32_t i = p; i < sel.SelTop(); ++i) {
            sel.SelRing[i] = sel.SelRing[i + 1];
            if (sel.SelRing[i].Unk != 0) {
                sel.SelRs->SetIndex("PRIMARY");
                sel.SelRs->Seek("=", {vb::Variant(sel.SelRing[i].Unk)});
            } else {
                sel.SelRs->SetIndex("INDEX");
                sel.SelRs->Seek("=", {vb::Variant(i + 2)});
            }
            if (!sel.SelRs->NoMatch()) {
                sel.SelRs->Edit();
                sel.SelRs->SetValue("INDEX", vb::Variant(i + 1));
                sel.SelRs->Update();
            }
        }
        sel.SelRing.pop_back();
        return false;
    }
    if (remove) return false;
    const dao::RecordsetPtr& rs = set.RecordSet();
    sel.SelRs->AddNew();
    if (unk != 0) sel.SelRs->SetValue("UNK", vb::Variant(unk));
    sel.SelRs->SetValue("INDEX", vb::Variant(std::int32_t(sel.SelRing.size() + 1)));
    for (const std::string& f : vb::Split(sel.SelOrder, ","))
        if (!f.empty() && rs->Fields().Find(f)) sel.SelRs->SetValue("O_" + f, rs->Value(f));
    sel.SelRs->Update();
    sel.SelRing.push_back({unk, rs->Bookmark()});
    return true;
}

void ClearSelections(DbObj& db, Recs& set) {
    ListSelection& sel = set.Selection;
    if (db.AppDb() && sel.SelRs) {
        CloseRs(sel.SelRs);
        if (db.AppDb()->TableDefs().Find(sel.SelTable))
            db.AppDb()->TableDefs().Delete(sel.SelTable);
    }
    sel.SelRs.reset();
    sel.SelOrder.clear();
    sel.SelRing.clear();
}

// Rebuilds the selection table for the set's present order.
void RefreshSelections(DbObj& db, Recs& set) {
    ListSelection& sel = set.Selection;
    if (sel.SelRing.empty() || !sel.SelRs) return;
    const dao::RecordsetPtr& rs = set.RecordSet();
    if (RsIsEmpty(rs) || (!rs->Fields().Find("UNK") && !rs->Fields().Find(set.SetName + ".UNK"))) {
        CloseRs(sel.SelRs);
        SetSelections(db, set, false);
        return;
    }
    if (vb::SameText(vb::RTrim(OrderText(set)), vb::RTrim(sel.SelOrder))) return;
    const vb::Variant remembered = CurrentBookmark(rs);
    CloseRs(sel.SelRs);
    const std::string oldTable = sel.SelTable;
    SetSelections(db, set, true);
    dao::RecordsetPtr old = Open_Recordset(db.AppDb(), oldTable, dao::dbOpenTable, true);
    for (bool end = FirstRow(old); !end && !old->Eof(); old->MoveNext()) {
        const std::int32_t index = static_cast<std::int32_t>(old->Value("INDEX").ToLong());
        ListSelection& s = set.Selection;
        if (index < 1 || index > static_cast<std::int32_t>(s.SelRing.size())) continue;
        // Bookmarks of the old recordset mean nothing to the new one.
        s.SelRing[index - 1].BookMark = vb::Variant::Null();
        const vb::Variant bk = RecordServicesInUse().SelectedBk(db, std::to_string(set.ID), index);
        if (!GoTo(rs, bk)) continue;
        s.SelRs->AddNew();
        s.SelRs->SetValue("UNK", old->Value("UNK"));
        s.SelRs->SetValue("INDEX", vb::Variant(index));
        for (const std::string& f : vb::Split(s.SelOrder, ","))
            if (!f.empty() && rs->Fields().Find(f)) s.SelRs->SetValue("O_" + f, rs->Value(f));
        s.SelRs->Update();
    }
    CloseRs(old);
    GoTo(rs, remembered);
}

template <class F> auto Guarded(const char* name, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        ErrSaveCurrent(name);
        ErrRaise();
    }
    return decltype(f())();
}

} // namespace

void RecordLayerServices::InitSelections(DbObj& db, const std::string& workSet) {
    Guarded("InitSelections", [&] { ClearSelections(db, SetOf(db, workSet)); });
}

bool RecordLayerServices::Selected(DbObj& db, const std::string& workSet) {
    return Guarded("Selected", [&] {
        Recs& set = SetOf(db, workSet);
        return SeekSelected(db, set, CurrentUnk(set));
    });
}

std::int32_t RecordLayerServices::SelElements(DbObj& db, const std::string& workSet) {
    return Guarded("SelElements", [&] {
        return static_cast<std::int32_t>(SetOf(db, workSet).Selection.SelRing.size());
    });
}

std::int32_t RecordLayerServices::SelectedUnk(DbObj& db, const std::string& workSet,
                                              std::int32_t index) {
    return Guarded("SelectedUnk", [&] {
        const auto& ring = SetOf(db, workSet).Selection.SelRing;
        return index >= 1 && index <= static_cast<std::int32_t>(ring.size()) ? ring[index - 1].Unk
                                                                             : 0;
    });
}

vb::Variant RecordLayerServices::SelectedBk(DbObj& db, const std::string& workSet,
                                            std::int32_t index) {
    return Guarded("SelectedBk", [&] {
        Recs& set = SetOf(db, workSet);
        auto& ring = set.Selection.SelRing;
        if (index < 1 || index > static_cast<std::int32_t>(ring.size())) return vb::Variant::Null();
        SelectedRecord& entry = ring[index - 1];
        const dao::RecordsetPtr rs = set.RecordSet();
        const vb::Variant remembered = CurrentBookmark(rs);
        vb::Variant b = entry.BookMark;
        if (!GoTo(rs, b)) {
            b = vb::Variant::Null();
            if (entry.Unk > 0 && !RsIsEmpty(rs)) {
                if (rs->Type() == dao::dbOpenTable) {
                    const std::string index0 = rs->Index();
                    rs->SetIndex("PRIMARY");
                    rs->Seek("=", {vb::Variant(entry.Unk)});
                    if (!rs->NoMatch()) b = rs->Bookmark();
                    rs->SetIndex(index0);
                } else {
                    rs->FindFirst("UNK=" + std::to_string(entry.Unk));
                    if (!rs->NoMatch()) b = rs->Bookmark();
                }
            }
        }
        GoTo(rs, remembered);
        entry.BookMark = b;
        return b;
    });
}

bool RecordLayerServices::SelStart(DbObj& db, const std::string& workSet) {
    return Guarded("SelStart", [&] {
        Recs& set = SetOf(db, workSet);
        ListSelection& sel = set.Selection;
        if (sel.SelRing.empty()) return true;
        SetSelections(db, set, true);
        RefreshSelections(db, set);
        if (!set.Selection.SelOrder.empty())
            set.Selection.SelRs->SetIndex("ORDER");
        else
            set.Selection.SelRs->SetIndex("INDEX");
        const dao::RecordsetPtr& selRs = set.Selection.SelRs;
        for (bool end = FirstRow(selRs); !end && !selRs->Eof(); selRs->MoveNext()) {
            const std::int32_t i = static_cast<std::int32_t>(selRs->Value("INDEX").ToLong());
            if (GoTo(set.RecordSet(), SelectedBk(db, workSet, i))) {
                db.BookMark(workSet, set.RecordSet()->Bookmark());
                return false;
            }
        }
        return true;
    });
}

bool RecordLayerServices::SelNext(DbObj& db, const std::string& workSet) {
    return Guarded("SelNext", [&] {
        Recs& set = SetOf(db, workSet);
        const dao::RecordsetPtr& selRs = set.Selection.SelRs;
        if (set.Selection.SelRing.empty() || !selRs || selRs->Eof()) return true;
        for (selRs->MoveNext(); !selRs->Eof(); selRs->MoveNext()) {
            const std::int32_t i = static_cast<std::int32_t>(selRs->Value("INDEX").ToLong());
            if (GoTo(set.RecordSet(), SelectedBk(db, workSet, i))) {
                db.BookMark(workSet, set.RecordSet()->Bookmark());
                return false;
            }
        }
        return true;
    });
}

void RecordLayerServices::BookMarkLSet(DbObj& db, const std::string& workSet, std::int16_t index) {
    Guarded("BookMarkLSet", [&] {
        Recs& set = SetOf(db, workSet);
        if (index < 0) return;
        const vb::Variant bk = set.Selection.BookMark(index);
        if (!bk.IsNull()) db.BookMark(workSet, bk);
    });
}

bool RecordLayerServices::SelectItem(DbObj& db, const std::string& workSet, std::int16_t index) {
    return Guarded("SelectItem", [&] {
        db.RecUndo(workSet);
        Recs& set = SetOf(db, workSet);
        if (index < 0 || !GoTo(set.RecordSet(), set.Selection.BookMark(index))) return false;
        return SwitchItem(db, set);
    });
}

void RecordLayerServices::SelectGroup(DbObj& db, const std::string& workSet, std::int16_t index) {
    Guarded("SelectGroup", [&] {
        db.RecUndo(workSet);
        Recs& set = SetOf(db, workSet);
        const dao::RecordsetPtr rs = set.RecordSet();
        WorkShow(std::string("Selecting..."));
        try {
            if (GoTo(rs, set.Selection.BookMark(index))) {
                std::int32_t count = 0;
                for (; !rs->Bof(); rs->MovePrevious()) {
                    if (!SwitchItem(db, set)) {
                        SwitchItem(db, set);
                        break;
                    }
                    WorkStatus(vb::Variant(++count));
                    if (WorkStopped()) break;
                }
                if (rs->Bof()) RsMoveFirst(rs);
            }
        } catch (...) {
            WorkClose();
            throw;
        }
        WorkClose();
    });
}

void RecordLayerServices::SelectAll(DbObj& db, const std::string& workSet) {
    Guarded("SelectAll", [&] {
        db.RecUndo(workSet);
        Recs& set = SetOf(db, workSet);
        const dao::RecordsetPtr rs = set.RecordSet();
        for (bool end = FirstRow(rs); !end && !rs->Eof(); rs->MoveNext())
            SwitchItem(db, set);
        dao::engine().Idle(1);
    });
}

bool RecordLayerServices::BookMarkLSelected(DbObj& db, const std::string& workSet, std::int32_t n) {
    return Guarded("BookMarkLSelected", [&] {
        Recs& set = SetOf(db, workSet);
        const vb::Variant bk = SelectedBk(db, workSet, n);
        if (!GoTo(set.RecordSet(), bk)) return true;
        db.BookMark(workSet, bk);
        return false;
    });
}

void RecordLayerServices::DeleteSelected(DbObj& db, const std::string& workSet) {
    Recs& set = SetOf(db, workSet);
    const std::string formId = set.FormId;
    try {
        db.RecUndo(workSet);
        FormTransaction trans(db, formId);
        const std::int32_t n = SelElements(db, workSet);
        for (std::int32_t i = 1; i <= n; ++i) {
            const vb::Variant bk = SelectedBk(db, workSet, i);
            if (!GoTo(set.RecordSet(), bk)) continue;
            db.BookMark(workSet, bk);
            db.RecDelete(workSet);
        }
        ClearSelections(db, SetOf(db, workSet));
        trans.Commit();
    } catch (...) {
        ErrSaveCurrent("DeleteSelected");
        {
            ErrLockGuard quiet;
            try {
                db.RecUndo(workSet);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

} // namespace kora
