#pragma once
// A merge run over the record editor's set: what the merge dialog's start
// (" Avvia ", " Sospendi ", " Fine ") and the record editor's "&Merge
// automatico" link need. The session opens what the run works with: a
// second mask for the archive records, the holdings set when the database
// has a holdings table, and for an automatic merge QMERGE.MDB in the
// catalogue database's folder.

#include <memory>
#include <string>
#include <vector>

#include "exchange/merge/MergeCandidates.h"
#include "exchange/merge/MergeCatalogueSet.h"
#include "exchange/merge/MergeHoldings.h"
#include "exchange/merge/MergeRun.h"
#include "exchange/merge/MergeValidation.h"

namespace kora {

class DbObj;

struct MergeSessionSetup {
    DbObj* Db = nullptr;
    std::string ActiveSet; // the record editor's set over the main table
    std::string FormId;    // the record editor's form id
    std::string SiteProfile;
    // The window's side, handed to the run as they are (see MergeRunPeers).
    std::function<void(const std::string& message)> SendToEditor;
    std::function<int(bitidx::HeldSet& candidates, std::int32_t count, std::int32_t& chosen)>
        ShowFound;
    std::function<void()> Save;
    std::function<void(const std::string& status)> Caption;
    std::function<void()> DoEvents;
    std::function<void(bool visible, int percent)> Progress;
    int ProcedureNumber = 0;
};

class MergeSession {
public:
    MergeSession(ProcParms& procedure, MergeSessionSetup setup);
    ~MergeSession();

    // " Avvia ": a new run, or the paused one going on. An automatic merge
    // over a candidate table that holds rows asks "Azzero tabella record da
    // controllare?": Yes empties it, No keeps the rows and passes over the
    // records that have some.
    void Start();
    // The editor handed back (the window activated in mode 4).
    void Resume() { m_run->Resume(); }
    // The editor's message through the window's LinkLabel.
    void LinkLabel(const std::string& message) { m_run->LinkLabel(message); }
    void Pause() { m_run->Pause(); }
    void Stop();
    MergeRun& Run() { return *m_run; }
    // The mask the archive records are read into.
    MaskCollection* ArchiveFields();
    // "Convalida trovati": the candidates an automatic merge stored; choose
    // waits for the operator's next button in the comparison view.
    void Validate(std::function<ValidationChoice()> choose);
    // The record editor handed a confirmed candidate back.
    void ResumeValidation();
    bool Validating() const { return m_validation && m_validation->Running(); }
    MergeValidation* Validation() { return m_validation.get(); }
    int Mode() const { return m_run->CurrentMode(); }

private:
    void Release();

    ProcParms& m_procedure;
    MergeSessionSetup m_setup;
    std::string m_archiveSet;
    std::string m_holdingsSet;
    std::string m_holdingsTable;
    std::vector<std::string> m_itemSets;
    std::unique_ptr<MergeCatalogueSet> m_catalogue;
    std::unique_ptr<MergeCandidateDb> m_candidates;
    std::unique_ptr<MergeRun> m_run;
    std::unique_ptr<MergeValidation> m_validation;
    MergeHoldingsTarget m_target;
};

} // namespace kora
