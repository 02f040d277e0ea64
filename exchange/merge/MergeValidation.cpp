/*
 * Walks the stored candidates one UNK at a time: a MIN or MAX query picks the UNK, Show reads its
 * rows into memory, and Work turns the operator's buttons into moves, deletions or a confirmation.
 * A confirmation leaves Work's loop with the run still marked as running, and Resume takes it up
 * again once the record editor has answered. These steps share the current UNK, its rows and the
 * position among them. A deletion moves the UNK on but not the rows, so Show has to reload them
 * before they are used again.
 */
#include "exchange/merge/MergeValidation.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/RecordsetHolder.h"
#include "common/StringUtilities.h"
#include "common/TransactionGuard.h"
#include "maintenance/formats/TagsToFields.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

MaskField* Named(MaskCollection& fields, const std::string& name) {
    for (const MaskFieldRef& f : fields)
        if (f && vb::UCase(f->Fieldname) == vb::UCase(name)) return f.get();
    return nullptr;
}

// The candidate store keeps an empty value as Null: the field gets it back
// empty, as a mask holds it, so that writing the copy can take it.
void Fill(MaskCollection& fields, const std::vector<std::pair<std::string, vb::Variant>>& values) {
    for (const auto& [name, value] : values)
        if (MaskField* f = Named(fields, name))
            f->FieldValue = value.IsNull() ? vb::Variant(std::string()) : value;
}

std::vector<std::pair<std::string, vb::Variant>> Values(const dao::RecordsetPtr& rs) {
    std::vector<std::pair<std::string, vb::Variant>> values;
    for (const dao::FieldPtr& f : rs->Fields())
        values.emplace_back(f->Name(), f->Value());
    return values;
}

// The holdings candidates name their candidate table only where the
// holdings table has a TABLELNK column; without it UNKLNK alone links them.
std::string TableLink(MergeCandidateDb& db) {
    // The condition is never true, so the query gives the columns and no rows. The returned text
    // starts with AND and therefore has to follow an existing condition.
    RecordsetHolder rs(db.Database()->OpenRecordset(
        "SELECT * FROM [" + db.HoldingsName() + "] WHERE 1=0", dao::dbOpenSnapshot));
    for (const dao::FieldPtr& f : rs->Fields())
        if (vb::UCase(f->Name()) == "TABLELNK") return " AND TABLELNK='" + db.MainName() + "'";
    return {};
}

} // namespace

MergeValidation::MergeValidation(ProcParms& procedure, MergeValidationPeers peers)
    : m_procedure(procedure), m_peers(std::move(peers)) {}

std::int32_t MergeValidation::CurrentRow() const {
    return m_at < m_rows.size() ? m_rows[m_at].myUnk : 0;
}

void MergeValidation::Start() {
    if (m_running) return;
    // The holdings confirmed here go through the procedure's own table.
    MappingOptions().ConversionTable.clear();
    // The table is read only where holdings can be written and ConveTbl is not zero. A failed read
    // returns before the running flag is set, so Start can be called again.
    if (m_peers.NewHoldings && m_procedure.NoPosse == 0 && m_procedure.ConveTbl != 0) {
        const std::string folder = DbFolder();
        if (!ReadConversionTable(folder)) {
            ShowMessage(folder + "CONVETBL.LST MANCANTE", mb::Critical);
            return;
        }
    }
    if (m_peers.Candidates->RowCount() == 0) {
        ShowMessage("Nessun record presente.", mb::Information);
        return;
    }
    m_running = true;
    if (!MoveTo("SELECT MIN(UNK) FROM [" + m_peers.Candidates->MainName() + "]")) return End();
    if (Show()) Work();
}

bool MergeValidation::MoveTo(const std::string& sql) {
    RecordsetHolder rs(m_peers.Candidates->Database()->OpenRecordset(sql, dao::dbOpenSnapshot));
    // MIN and MAX over no rows still give one row, holding Null. The current UNK then stays as it
    // was, which lets the previous and next record buttons do nothing at either end.
    if (rs->Eof() || rs->Fields(0)->Value().IsNull()) return false;
    m_unk = vb::CLng(rs->Fields(0)->Value());
    return true;
}

bool MergeValidation::Show() {
    for (;;) {
        m_rows.clear();
        m_at = 0;
        // A successful seek is not enough: the record reached must carry this very UNK, or the
        // candidates would be compared with another record.
        if (m_peers.Catalogue->SeekFrom(m_unk) && m_peers.Catalogue->CurrentUnk() == m_unk) break;
        if (ShowMessage("Il record di origine " + std::to_string(m_unk) +
                            vb::Ansi(" non esiste più."),
                        mb::OkCancel | mb::Critical) == mb::IdCancel) {
            End();
            return false;
        }
        // Only MYUNK is needed here, for DeleteCurrent to find the holdings rows. That call also
        // moves on to another UNK, which the next turn of the loop checks in the same way.
        RecordsetHolder rs(m_peers.Candidates->Database()->OpenRecordset(
            "SELECT * FROM [" + m_peers.Candidates->MainName() +
                "] WHERE UNK=" + std::to_string(m_unk),
            dao::dbOpenSnapshot));
        for (; !rs->Eof(); rs->MoveNext())
            m_rows.push_back({vb::CLng(rs->Value("MYUNK")), {}});
        if (!DeleteCurrent()) {
            End();
            return false;
        }
    }
    m_peers.Catalogue->Load(*m_peers.Record);
    RecordsetHolder rs(m_peers.Candidates->Database()->OpenRecordset(
        "SELECT * FROM [" + m_peers.Candidates->MainName() +
            "] WHERE UNK=" + std::to_string(m_unk) + " ORDER BY MYUNK",
        dao::dbOpenSnapshot));
    // The values are kept in memory in MYUNK order, so moving between candidates and confirming
    // one need no further query of the main candidate table.
    for (; !rs->Eof(); rs->MoveNext())
        m_rows.push_back({vb::CLng(rs->Value("MYUNK")), Values(rs)});
    Show(0);
    return true;
}

void MergeValidation::Show(std::size_t row) {
    m_at = row;
    if (m_at < m_rows.size() && m_peers.ArchiveFields)
        Fill(*m_peers.ArchiveFields, m_rows[m_at].values);
}

void MergeValidation::Work() {
    while (m_running) {
        const ValidationChoice choice = m_peers.Choose ? m_peers.Choose() : ValidationChoice::Stop;
        switch (choice) {
        case ValidationChoice::PreviousCandidate:
            if (m_at > 0) Show(m_at - 1);
            break;
        case ValidationChoice::NextCandidate:
            if (m_at + 1 < m_rows.size()) Show(m_at + 1);
            break;
        case ValidationChoice::Confirm:
            if (m_rows.empty()) break;
            Confirm();
            return;
        case ValidationChoice::Discard:
            if (ShowMessage("Confermi eliminazione records dal temporaneo?",
                            mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes)
                break;
            if (!DeleteCurrent() || !Show()) return End();
            break;
        case ValidationChoice::PreviousRecord:
            if (MoveTo("SELECT MAX(UNK) FROM [" + m_peers.Candidates->MainName() + "] WHERE UNK<" +
                       std::to_string(m_unk)) &&
                !Show())
                return;
            break;
        case ValidationChoice::NextRecord:
            if (MoveTo("SELECT MIN(UNK) FROM [" + m_peers.Candidates->MainName() + "] WHERE UNK>" +
                       std::to_string(m_unk)) &&
                !Show())
                return;
            break;
        case ValidationChoice::Stop:
            return End();
        }
    }
}

void MergeValidation::Confirm() {
    // The values come from the stored row, not from the mask on show, and only fields whose index
    // the procedure lists are overwritten; the rest of the catalogue record stays as loaded.
    const auto& values = m_rows[m_at].values;
    for (std::int16_t index : m_procedure.Fields)
        for (const MaskFieldRef& f : *m_peers.Record)
            if (f && f->Index == index)
                for (const auto& [name, value] : values)
                    if (vb::UCase(name) == vb::UCase(f->Fieldname)) f->FieldValue = value;
    m_holdings.clear();
    const std::string& holdingsTable = m_peers.Candidates->HoldingsName();
    if (m_peers.NewHoldings && !holdingsTable.empty() && m_procedure.NoPosse == 0) {
        // A holdings row belongs to a candidate through UNKLNK, which holds the candidate's MYUNK.
        // The items are only collected here; Resume writes them after the editor has saved.
        RecordsetHolder rs(m_peers.Candidates->Database()->OpenRecordset(
            "SELECT * FROM [" + holdingsTable + "] WHERE UNKLNK=" +
                std::to_string(m_rows[m_at].myUnk) + TableLink(*m_peers.Candidates),
            dao::dbOpenSnapshot));
        for (; !rs->Eof(); rs->MoveNext()) {
            std::shared_ptr<MaskCollection> item = m_peers.NewHoldings();
            Fill(*item, Values(rs));
            m_holdings.push_back(std::move(item));
        }
    }
    // Set before the message goes out, because Resume ignores an answer while this flag is down,
    // even one that arrives before the call returns.
    m_waiting = true;
    m_peers.SendToEditor("MERGE-REVISED");
}

void MergeValidation::Resume() {
    if (!m_waiting) return;
    m_waiting = false;
    // The holdings are written before the candidates are deleted, so a failed write ends the run
    // with the stored candidate rows still in place.
    if (TakeDialogResult() == 3) {
        try {
            if (m_peers.WriteHoldings) m_peers.WriteHoldings(m_holdings, m_unk);
        } catch (...) {
            ErrSaveCurrent(std::string("ValidateFound"));
            ShowError(true);
            return End();
        }
        ++m_procedure.ConfirmedCount;
        m_holdings.clear();
        if (!DeleteCurrent() || !Show()) return End();
    }
    // A record the editor did not save keeps its candidates.
    Work();
}

// Works from m_rows, which must hold the current UNK's rows. They are not refreshed here, so a
// caller that goes on has to call Show next.
bool MergeValidation::DeleteCurrent() {
    MergeCandidateDb& db = *m_peers.Candidates;
    {
        TransactionGuard trans(dao::engine().Workspaces(0));
        if (!db.HoldingsName().empty() && !m_rows.empty()) {
            std::string links;
            for (const Row& row : m_rows)
                links += (links.empty() ? "UNKLNK=" : " OR UNKLNK=") + std::to_string(row.myUnk);
            // For MYUNK 3 and 8 the condition reads (UNKLNK=3 OR UNKLNK=8) plus the table link.
            // AND binds tighter than OR, so without the brackets the table link would apply to the
            // last number only.
            db.Database()->Execute("DELETE * FROM [" + db.HoldingsName() + "] WHERE (" + links +
                                   ")" + TableLink(db));
        }
        db.Database()->Execute("DELETE * FROM [" + db.MainName() +
                               "] WHERE UNK=" + std::to_string(m_unk));
        trans.Commit();
    }
    if (db.RowCount() == 0) {
        ShowMessage("Nessun altro record presente.", mb::Information);
        return false;
    }
    const std::int32_t gone = m_unk;
    // With 4, 9 and 12 stored, deleting 9 leads to 12, while deleting 12 finds nothing above it
    // and falls back to 9.
    if (!MoveTo("SELECT MIN(UNK) FROM [" + db.MainName() + "] WHERE UNK>" + std::to_string(gone)))
        MoveTo("SELECT MAX(UNK) FROM [" + db.MainName() + "]");
    return true;
}

// Clearing the waiting flag makes Resume ignore an answer that the editor gives after the end.
void MergeValidation::End() {
    m_running = false;
    m_waiting = false;
    m_rows.clear();
    m_holdings.clear();
    if (m_peers.Save) m_peers.Save();
}

} // namespace kora
