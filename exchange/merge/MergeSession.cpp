/*
 * Prepares the recordsets a merge needs, connects them and the window's callbacks to a MergeRun,
 * and runs either the merge or the validation of stored candidates. The constructor builds the run
 * once; Start and Validate each open the candidate database when they need it. Release drops that
 * database when the work ends, but not while a run or validation is still waiting. The run and the
 * validation hold plain pointers into recordsets and members of the session, which therefore has
 * to stay in place while they work.
 */
#include "exchange/merge/MergeSession.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "data/access/DbObj.h"
#include "platform/vb/Strings.h"

namespace kora {

MergeSession::MergeSession(ProcParms& procedure, MergeSessionSetup setup)
    : m_procedure(procedure), m_setup(std::move(setup)) {
    DbObj& db = *m_setup.Db;
    // The links are numbered from 1. If several are marked IsPosse, the last one gives the table;
    // with none, the name stays empty and no holdings are handled.
    if (std::shared_ptr<LinkCollection> links = db.LTABLES(m_setup.ActiveSet))
        for (std::int32_t i = 1; i <= links->Count(); ++i)
            if (const LinkedTbl* link = links->Item(i).get(); link && link->IsPosse)
                m_holdingsTable = link->TableName;
    const std::string table = db.Name(m_setup.ActiveSet);
    // A second recordset on the same table supplies a mask of its own, so loading an archive
    // record doesn't overwrite the editor's fields.
    m_archiveSet = db.OpenRecordset(m_setup.FormId, table, 1, "PRIMARY", true);
    m_catalogue = std::make_unique<MergeCatalogueSet>(db, m_setup.ActiveSet);
    MergeRunPeers peers;
    peers.Catalogue = m_catalogue.get();
    peers.Record = db.MFIELDS(m_setup.ActiveSet).get();
    peers.ArchiveFields = db.MFIELDS(m_archiveSet).get();
    peers.SendToEditor = m_setup.SendToEditor;
    peers.ShowFound = m_setup.ShowFound;
    peers.Save = m_setup.Save;
    peers.Caption = m_setup.Caption;
    peers.DoEvents = m_setup.DoEvents;
    peers.Progress = m_setup.Progress;
    peers.ProcedureNumber = m_setup.ProcedureNumber;
    if (!m_holdingsTable.empty()) {
        m_holdingsSet = db.OpenRecordset(m_setup.FormId, m_holdingsTable, 1, "PRIMARY");
        m_target = {&db,   m_holdingsSet,  db.Tag2Field(m_holdingsSet, "2"),
                    table, m_setup.FormId, m_setup.SiteProfile};
        // Each collection gets its own recordset, so the holdings of one record can be held side
        // by side. The names are kept in m_itemSets, and the recordsets stay open until the
        // destructor closes them.
        peers.NewHoldings = [this] {
            m_itemSets.push_back(
                m_setup.Db->OpenRecordset(m_setup.FormId, m_holdingsTable, 1, "PRIMARY", true));
            return m_setup.Db->MFIELDS(m_itemSets.back());
        };
        peers.WriteHoldings = [this](const HoldingsList& list, std::int32_t unk) {
            WriteMergedHoldings(m_target, list, unk);
        };
    }
    m_run = std::make_unique<MergeRun>(m_procedure, std::move(peers));
}

MergeSession::~MergeSession() {
    // Runs before the recordsets are closed, because the validation uses their masks; an error
    // here must not leave the destructor.
    IgnoreErrors([&] { Release(); });
    if (m_setup.Db) {
        DbObj& db = *m_setup.Db;
        for (std::string& s : m_itemSets)
            db.CloseRecordset(s);
        db.CloseRecordset(m_holdingsSet);
        db.CloseRecordset(m_archiveSet);
    }
}

MaskCollection* MergeSession::ArchiveFields() {
    return m_setup.Db->MFIELDS(m_archiveSet).get();
}

void MergeSession::Release() {
    // The validation points to the candidate store, so it goes first. Both steps do nothing when
    // there is nothing to release.
    m_validation.reset();
    if (m_candidates) m_candidates->Close();
    m_candidates.reset();
}

void MergeSession::Validate(std::function<ValidationChoice()> choose) {
    if (Validating() || m_run->CurrentMode() != MergeRun::Idle) return;
    // The validation has the same preconditions as the run; the first one that fails has already
    // been shown.
    if (!m_run->Check()) return;
    DbObj& db = *m_setup.Db;
    try {
        m_candidates = std::make_unique<MergeCandidateDb>(
            DbFolder(), db.TableDef(m_setup.ActiveSet),
            m_holdingsTable.empty() ? nullptr : db.TableDef(m_holdingsSet));
        m_candidates->Open();
        MergeValidationPeers peers;
        peers.Catalogue = m_catalogue.get();
        peers.Record = db.MFIELDS(m_setup.ActiveSet).get();
        peers.ArchiveFields = db.MFIELDS(m_archiveSet).get();
        peers.Candidates = m_candidates.get();
        peers.Choose = std::move(choose);
        peers.SendToEditor = m_setup.SendToEditor;
        peers.Save = m_setup.Save;
        if (!m_holdingsTable.empty() && m_procedure.NoPosse == 0) {
            // Called before the validation starts, and so before any holdings can be written
            // through m_target.
            HoldingsKeyIndex(db, m_holdingsSet, m_target.KeyField);
            peers.NewHoldings = [this] {
                m_itemSets.push_back(
                    m_setup.Db->OpenRecordset(m_setup.FormId, m_holdingsTable, 1, "PRIMARY", true));
                return m_setup.Db->MFIELDS(m_itemSets.back());
            };
            peers.WriteHoldings = [this](const HoldingsList& list, std::int32_t unk) {
                WriteMergedHoldings(m_target, list, unk);
            };
        }
        m_validation = std::make_unique<MergeValidation>(m_procedure, std::move(peers));
        m_validation->Start();
    } catch (...) {
        ErrSaveCurrent(std::string("ValidateFound"));
        ShowError(true);
    }
    // Covers a validation that ended at once and one that failed to start; one still under way
    // keeps its store for ResumeValidation.
    if (!Validating()) Release();
}

void MergeSession::ResumeValidation() {
    if (!m_validation) return;
    try {
        m_validation->Resume();
    } catch (...) {
        ErrSaveCurrent(std::string("ValidateFound"));
        ShowError(true);
    }
    if (!Validating()) Release();
}

void MergeSession::Start() {
    // A run under way goes straight to MergeRun::Start, which continues a paused one. Going
    // through the setup again would replace the candidate store it is using.
    if (m_run->CurrentMode() != MergeRun::Idle) {
        m_run->Start();
        return;
    }
    if (!m_run->Check()) return;
    DbObj& db = *m_setup.Db;
    try {
        if (!m_holdingsTable.empty() && m_procedure.NoPosse == 0)
            HoldingsKeyIndex(db, m_holdingsSet, m_target.KeyField);
        if (m_procedure.Mode == 0) {
            m_candidates = std::make_unique<MergeCandidateDb>(
                DbFolder(), db.TableDef(m_setup.ActiveSet),
                m_holdingsTable.empty() ? nullptr : db.TableDef(m_holdingsSet));
            m_candidates->Open();
            // Asked only when rows exist, with No as the default. Rows that are kept make the run
            // pass over the catalogue records they belong to.
            if (m_candidates->RowCount() > 0 &&
                ShowMessage("Azzero tabella record da controllare?",
                            mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes)
                m_candidates->Clear();
            // Handed over for every automatic run, since Release destroys the store of the one
            // before.
            m_run->SetCandidates(m_candidates.get());
        }
    } catch (...) {
        ErrSaveCurrent(std::string("Merge"));
        ShowError(true);
        Release();
        return;
    }
    m_run->Start();
    // Start also returns while the editor has a record; the store is then still needed and stays
    // open.
    if (m_run->CurrentMode() == MergeRun::Idle) Release();
}

void MergeSession::Stop() {
    m_run->Stop();
    // A validation waiting for a button ends by itself once the window's
    // mode is 0; its candidate database goes after.
    if (m_validation && m_validation->Running() && !m_validation->Waiting()) return;
    if (m_run->CurrentMode() == MergeRun::Idle) Release();
}

} // namespace kora
