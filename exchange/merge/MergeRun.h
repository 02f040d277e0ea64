#pragma once
// The merge run: walks the record editor's catalogue records in UNK order,
// seeks each one in the comparison archive and hands what it finds to the
// operator, to the record editor or to the candidate store. One run, one
// loop: a hand-back of the record editor (activation or "MERGE-UPDATE")
// continues the same loop, never a new one inside it.
//
// The window (caption, progress bar, the candidate view) is the dialog's;
// here everything reaches it through the members of MergeRunPeers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"
#include "exchange/merge/MergeMatch.h"

namespace kora {

// The record editor's active set, ordered by UNK.
class MergeCatalogue {
public:
    virtual ~MergeCatalogue() = default;
    // The first record with UNK at least unk; false at the end of the set.
    virtual bool SeekFrom(std::int32_t unk) = 0;
    // False at the end of the set.
    virtual bool MoveNext() = 0;
    virtual std::int32_t CurrentUnk() = 0;
    // Loads the current record into the catalogue record; its status text.
    virtual std::string Load(MaskCollection& record) = 0;
    // The records of the set; leaves the position anywhere.
    virtual std::int64_t RecordCount();
};

// The share of a run's records done, as the progress bar shows it: whole
// percents of the records counted at the start, never above 100.
class MergeProgress {
public:
    void Begin(std::int64_t total) {
        m_total = total;
        m_done = 0;
    }
    // One record more.
    void Advance() { ++m_done; }
    int Percent() const;
    std::int64_t Done() const { return m_done; }

private:
    std::int64_t m_total = 0;
    std::int64_t m_done = 0;
};

// Where an automatic merge keeps what it found (the candidate database).
class MergeCandidateStore {
public:
    virtual ~MergeCandidateStore() = default;
    virtual bool HasCandidates(std::int32_t unk) = 0;
    // The archive record in archiveFields, found for the catalogue record
    // unk; false after a failure that was shown.
    virtual bool Store(std::int32_t unk, std::int32_t archiveRecord,
                       MaskCollection& archiveFields) = 0;
    // The holdings stored with the next candidate.
    virtual void SetHoldings(std::vector<std::shared_ptr<MaskCollection>> holdings) {
        (void)holdings;
    }
};

using HoldingsList = std::vector<std::shared_ptr<MaskCollection>>;

struct MergeRunPeers {
    MergeCatalogue* Catalogue = nullptr;
    MaskCollection* Record = nullptr;          // the record editor's mask (MFIELDS)
    MaskCollection* ArchiveFields = nullptr;   // the same mask for archive records
    MergeCandidateStore* Candidates = nullptr; // automatic merge
    // The record editor's LinkLabel: "MERGE-CONFIRMED,<n>", "MERGE-UPDATE,<n>".
    std::function<void(const std::string& message)> SendToEditor;
    // Interactive merge: shows the candidates; 1 confirm (chosen is then the
    // candidate on show), 2 discard, 0 the run stopped, -1 a failure.
    std::function<int(bitidx::HeldSet& candidates, std::int32_t count, std::int32_t& chosen)>
        ShowFound;
    // Writes every procedure (the dialog's SaveData).
    std::function<void()> Save;
    // The window's caption while a record is examined.
    std::function<void(const std::string& status)> Caption;
    // Lets pending events run while paused.
    std::function<void()> DoEvents;
    // The progress bar: shown with its percent while the run goes, hidden
    // at its end.
    std::function<void(bool visible, int percent)> Progress;
    // A new collection of the holdings mask; with it (and NoPosse off) the
    // archive's holdings travel with the record.
    std::function<std::shared_ptr<MaskCollection>()> NewHoldings;
    // `WritePosse`: the holdings of a record the editor saved (raises).
    std::function<void(const HoldingsList& holdings, std::int32_t unk)> WriteHoldings;
    // The procedure's number in the procedure list, as the editor gets it.
    int ProcedureNumber = 0;
};

class MergeRun {
public:
    enum Mode { Idle = 0, Running = 2, Paused = 3, Waiting = 4 };

    MergeRun(ProcParms& procedure, MergeRunPeers peers);

    // `MergeCheck`: the first precondition that fails is shown; false then.
    bool Check();
    // " Avvia ": a new run (checks, opens the archive, runs the loop) or,
    // while paused, the same run going on.
    void Start();
    // The record editor handed back (the window activated in mode 4).
    void Resume();
    // The record editor's message: "MERGE-UPDATE" resumes; others are ignored.
    void LinkLabel(const std::string& message);
    void Pause();
    // " Fine ": the run ends as at the end of the records.
    void Stop();

    int CurrentMode() const { return m_mode; }
    void SetCandidates(MergeCandidateStore* store) { m_peers.Candidates = store; }
    // The holdings of the candidate handed to the record editor, those
    // with an item key, in archive order; for WriteMergedHoldings.
    const HoldingsList& LoadedHoldings() const { return m_loadedHoldings; }
    bool ImportsHoldings() const;
    // Reads an archive record of the run's archive into the archive fields
    // (and the record tag buffer): the candidate view's browsing.
    void LoadArchiveRecord(std::int32_t record) { LoadCandidate(record); }
    // Where the run stands; kept while the record editor has a record.
    const MergeProgress& Progress() const { return m_progress; }

private:
    enum class Step { Matched, Suspended, Failed };
    void Loop(bool resume);
    Step MatchCurrent();
    void AfterHandBack();
    void End();
    void ShowProgress(bool visible);
    bool LoadCandidate(std::int32_t record);
    bool HoldingsPass();
    bool LoadHoldings(HoldingsList& list);

    ProcParms& m_procedure;
    MergeRunPeers m_peers;
    std::unique_ptr<MergeArchive> m_archive;
    int m_mode = Idle;
    bool m_inLoop = false;
    bool m_handedBack = false;
    std::int32_t m_unk = 0;
    std::int32_t m_finalRec = 0; // FinalRec, or the set's record count
    HoldingsList m_loadedHoldings;
    std::string m_candidateId;
    MergeProgress m_progress;
    int m_shownPercent = -1;
};

// StartRec is the UNK sought first; from there it counts the records
// examined, up to FinalRec (0: the set's record count).

} // namespace kora
