/*
 * Walks a catalogue set record by record, looks each record up in the comparison archive and
 * decides what becomes of the matches. Loop drives the walk; MatchCurrent narrows the candidates
 * of one record, then stores them, passes over them or suspends the run while the record editor
 * has the record. m_mode is the shared state: Start, Pause, Stop and Resume act on it, and Loop
 * reads it between records. A suspended run leaves m_archive, m_unk and m_finalRec in place, so
 * that Resume can go on after m_unk.
 */
#include "exchange/merge/MergeRun.h"

#include <algorithm>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "exchange/TestFilter.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/MaskedLoads.h"
#include "maintenance/formats/TagsToFields.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "printing/RecordTagBuffer.h"

namespace kora {

namespace {

// NoFilter switches off the comparison rows too, whatever Filters still holds.
bool HasComparisonRows(const ProcParms& procedure) {
    if (procedure.NoFilter != 0) return false;
    for (const ProcFilter& row : procedure.Filters)
        if (row.CfrFlag != 0) return true;
    return false;
}

// Gives the loaded archive record the UNK of the catalogue record before it is stored; null
// entries of the mask are passed over.
void SetUnk(MaskCollection& fields, std::int32_t unk) {
    for (const MaskFieldRef& f : fields)
        if (f && vb::UCase(f->Fieldname) == "UNK") f->FieldValue = vb::Variant(unk);
}

} // namespace

// Counts by walking the whole set, so the cost grows with it and the caller must seek again before
// reading a record.
std::int64_t MergeCatalogue::RecordCount() {
    std::int64_t n = 0;
    for (bool found = SeekFrom(0); found; found = MoveNext())
        ++n;
    return n;
}

int MergeProgress::Percent() const {
    // An empty run has nothing to divide by and stays at 0. Otherwise the division truncates: 2 of
    // 3 records give 66.
    if (m_total <= 0) return 0;
    return static_cast<int>(std::min<std::int64_t>(100, m_done * 100 / m_total));
}

MergeRun::MergeRun(ProcParms& procedure, MergeRunPeers peers)
    : m_procedure(procedure), m_peers(std::move(peers)) {}

bool MergeRun::ImportsHoldings() const {
    return m_peers.NewHoldings && m_procedure.NoPosse == 0;
}

// Leaves two results: m_candidateId, which the holdings methods search by, and the filled archive
// mask. An unreadable id only empties m_candidateId, while an unreadable record raises, so a
// return is always true.
bool MergeRun::LoadCandidate(std::int32_t record) {
    MergeArchive& archive = *m_archive;
    // The record id (tag 1) finds the holdings, whether the mask maps it or not.
    TagWorkList work;
    if (LoadDbrWorkList(archive.Dbi, archive.Dbr, record, work) == 0 && work.size() > 1)
        m_candidateId = work[1];
    else
        m_candidateId.clear();
    if (LoadDbr(archive.Dbi, archive.Dbr, record, *m_peers.ArchiveFields, true) != 0)
        vb::Raise(ErrGeneral, "MatchRecord",
                  "Record " + std::to_string(record) + " del db di confronto illeggibile");
    return true;
}

// `PosseTest`: the archive record loaded last has a holdings record with
// an item key.
bool MergeRun::HoldingsPass() {
    if (!ImportsHoldings()) return true;
    MergeArchive& archive = *m_archive;
    const std::string& id = m_candidateId;
    std::int32_t count = 0;
    // This call supplies the count; the item key is tested only on the records read in the loop
    // below. A failed read counts as no holdings here, whereas LoadHoldings reports it.
    if (LoadDbg(archive.HoldI, archive.HoldL, archive.Dbg, archive.KeyTable, id, count) != 0 ||
        count == 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (LoadDbg(archive.HoldI, archive.HoldL, archive.Dbg, archive.KeyTable, id, count) != 0)
            return false;
        if (!GetPosseTagText(2).empty()) return true;
    }
    return false;
}

// `PosseLoad`: every holdings record with an item key, each in its own
// collection of the holdings mask.
bool MergeRun::LoadHoldings(HoldingsList& list) {
    list.clear();
    if (!ImportsHoldings()) return true;
    MergeArchive& archive = *m_archive;
    const std::string& id = m_candidateId;
    std::int32_t count = 0;
    if (LoadDbg(archive.HoldI, archive.HoldL, archive.Dbg, archive.KeyTable, id, count) != 0)
        return false;
    std::shared_ptr<MaskCollection> current;
    for (std::int32_t i = 0; i < count; ++i) {
        // A collection is made only when the last one went into the list: the move below leaves
        // current null. A record without an item key leaves its collection for the next one, so
        // three records of which the second has no key need two collections.
        if (!current) current = m_peers.NewHoldings();
        if (LoadDbg(archive.HoldI, archive.HoldL, archive.Dbg, archive.KeyTable, id, count,
                    *current, true, 0, m_procedure.ConveTbl != 0) != 0)
            return false;
        if (!GetPosseTagText(2).empty()) list.push_back(std::move(current));
    }
    return true;
}

// Tests in a fixed order and changes nothing, so it can be called again before a start. A FinalRec
// of 0 or less sets no upper limit: StartRec 10 passes with FinalRec 0 but not with FinalRec 5.
bool MergeRun::Check() {
    const ProcParms& p = m_procedure;
    std::string message;
    if (p.Threshold < 1)
        message = vb::Ansi("La soglia di records trovati non può essere minore di 1.");
    else if (p.StartRec < 1)
        message = vb::Ansi("L'Unk di partenza non può essere minore di 1.");
    else if (p.FinalRec > 0 && p.FinalRec < p.StartRec)
        message = vb::Ansi("L'Unk finale non può essere minore di quello di partenza.");
    else if (p.ArchiveFile.empty())
        message = vb::Ansi("Non è stato specificato il database di confronto.");
    else if (p.NoFilter == 0 && p.Filters.empty())
        message = "Non sono stati indicati filtri.";
    else if (p.Valids.empty())
        message = vb::Ansi("Non sono stati specificati i criteri di identità.");
    else if (p.Fields.empty())
        message = "Non sono stati specificati campi da acquisire dal db di confronto.";
    if (message.empty()) return true;
    ShowMessage(message, mb::Exclamation);
    return false;
}

void MergeRun::Start() {
    // A paused run is still inside Loop, which waits for the mode to change; setting it is enough,
    // and a second Loop must not be entered.
    if (m_mode == Paused) {
        m_mode = Running;
        return;
    }
    if (m_mode != Idle || !Check()) return;
    if (m_procedure.Mode == 0 && !m_peers.Candidates) {
        ShowMessage("Impossibile aprire il database.", mb::Critical);
        return;
    }
    m_archive = std::make_unique<MergeArchive>();
    // The mode is still Idle here, so a failure to open needs only the archive dropped.
    try {
        OpenMergeArchive(m_procedure, ImportsHoldings(), *m_archive);
    } catch (...) {
        ErrSaveCurrent(std::string("Merge"));
        ShowError(true);
        m_archive.reset();
        return;
    }
    // The run's own table: never one an earlier import or run left behind.
    MappingOptions().ConversionTable.clear();
    if (ImportsHoldings() && m_procedure.ConveTbl != 0) {
        const std::string folder = DbFolder();
        if (!ReadConversionTable(folder)) {
            ShowMessage(folder + "CONVETBL.LST MANCANTE", mb::Critical);
            m_archive.reset();
            return;
        }
    }
    Loop(false);
}

void MergeRun::Resume() {
    if (m_mode != Waiting) return;
    // Handed back while the loop is still below us: it goes on by itself.
    if (m_inLoop) {
        // Loop reads this flag once MatchCurrent has returned Suspended, and then goes on without
        // leaving.
        m_handedBack = true;
        return;
    }
    Loop(true);
}

void MergeRun::LinkLabel(const std::string& message) {
    // "MERGE-UPDATE,3" gives "MERGE-UPDATE"; without a comma the whole message is the verb.
    const std::string verb = message.substr(0, message.find(','));
    if (verb == "MERGE-UPDATE") Resume();
}

// Takes effect when Loop next looks at the mode, so a record being matched is finished first.
void MergeRun::Pause() {
    if (m_mode == Running) m_mode = Paused;
}

void MergeRun::Stop() {
    if (m_mode == Idle) return;
    // Worked out before the mode is overwritten. A run suspended with the editor has no loop left
    // that could call End, so it is ended here.
    const bool waiting = m_mode == Waiting && !m_inLoop;
    m_mode = Idle;
    if (waiting) End();
}

void MergeRun::AfterHandBack() {
    // The editor leaves 3 when it saved the merged record.
    if (TakeDialogResult() != 3) return;
    try {
        if (ImportsHoldings() && m_peers.WriteHoldings)
            m_peers.WriteHoldings(m_loadedHoldings, m_unk);
        // Counted only after the holdings were written: a raise above skips it.
        ++m_procedure.ConfirmedCount;
    } catch (...) {
        // Nothing of the record's holdings was written: the run ends here.
        ErrSaveCurrent(std::string("MergeLoop"));
        ShowError(true);
        m_mode = Idle;
    }
    m_loadedHoldings.clear();
}

void MergeRun::Loop(bool resume) {
    m_inLoop = true;
    m_mode = Running;
    bool found = false;
    // StartRec counts the records examined from the first UNK sought; the
    // loop ends past FinalRec of them, or at the end of the set with
    // StartRec on the last one examined.
    if (resume) {
        // Must come before the seek, because a failed write sets Idle and the run then goes
        // straight to End.
        AfterHandBack();
        // The editor has moved about its set while it had the record.
        found = m_mode != Idle && m_peers.Catalogue->SeekFrom(m_unk + 1);
        if (found) ++m_procedure.StartRec;
    } else {
        // Kept in a member so that a resumed run stops at the same limit, even if the set has
        // since grown.
        m_finalRec = m_procedure.FinalRec > 0
                         ? m_procedure.FinalRec
                         : static_cast<std::int32_t>(m_peers.Catalogue->RecordCount());
        // StartRec 5 with a limit of 20 makes 16 records; a start beyond the limit makes 0.
        m_progress.Begin(std::max<std::int64_t>(0, static_cast<std::int64_t>(m_finalRec) -
                                                       m_procedure.StartRec + 1));
        m_shownPercent = -1;
        ShowProgress(true);
        // Has to follow RecordCount, which moves the catalogue's position.
        found = m_peers.Catalogue->SeekFrom(m_procedure.StartRec);
    }
    while (found && m_mode != Idle && m_procedure.StartRec <= m_finalRec) {
        m_unk = m_peers.Catalogue->CurrentUnk();
        const std::string status = m_peers.Catalogue->Load(*m_peers.Record);
        if (m_peers.Caption) m_peers.Caption(status);
        while (m_mode == Paused && m_peers.DoEvents)
            m_peers.DoEvents();
        // Reached with another mode after a Stop during the wait, or when the run is paused and
        // there is no DoEvents to wait with; both end the run.
        if (m_mode != Running) break;
        m_progress.Advance();
        ShowProgress(true);
        bool skip = m_procedure.NoFilter == 0 && !TestFilter(m_procedure, *m_peers.Record);
        // Records that already have stored candidates are not matched again, and ReadCount leaves
        // them out.
        if (!skip && m_procedure.Mode == 0) skip = m_peers.Candidates->HasCandidates(m_unk);
        bool handedBack = false;
        if (!skip) {
            ++m_procedure.ReadCount;
            const Step outcome = MatchCurrent();
            if (outcome == Step::Failed) break;
            if (outcome == Step::Suspended) {
                if (!m_handedBack) {
                    // Returns without End: the archive stays open and the mode stays Waiting until
                    // Resume enters Loop again.
                    m_inLoop = false;
                    return;
                }
                m_handedBack = false;
                handedBack = true;
                // Set before AfterHandBack, so that an Idle found afterwards can only mean that
                // the write failed.
                m_mode = Running;
                AfterHandBack();
                if (m_mode == Idle) break;
            }
        }
        // After a hand-back the position in the set can't be relied on, so the next record is
        // sought by number: after UNK 41 the search starts at 42.
        found = handedBack ? m_peers.Catalogue->SeekFrom(m_unk + 1) : m_peers.Catalogue->MoveNext();
        if (found) ++m_procedure.StartRec;
    }
    m_inLoop = false;
    End();
}

MergeRun::Step MergeRun::MatchCurrent() {
    MergeArchive& archive = *m_archive;
    m_loadedHoldings.clear();
    // Every failure ends the run: its message is shown first.
    try {
        bitidx::HeldSet candidates;
        std::int32_t count = FindCandidates(m_procedure, *m_peers.Record, archive, candidates);
        if (count < 0) return Step::Failed;
        // More candidates than Threshold count as no usable match. The test comes before the
        // comparison rows: with a Threshold of 5, six candidates are passed over even if the rows
        // would have left one.
        if (count == 0 || count > m_procedure.Threshold) return Step::Matched;
        const bool compare = HasComparisonRows(m_procedure);
        if (compare || ImportsHoldings()) {
            for (std::int32_t r = bitidx::Next(*candidates, 0); r > 0;
                 r = bitidx::Next(*candidates, r)) {
                // Goes first, since both tests below work on the record loaded last.
                LoadCandidate(r);
                if (!HoldingsPass() || (compare && !TestFilter(m_procedure, *m_peers.Record, 1, 6,
                                                               m_peers.ArchiveFields)))
                    bitidx::Set(*candidates, r, 0);
            }
            count = bitidx::Count(*candidates);
            if (count == 0) return Step::Matched;
        }
        if (m_procedure.Mode != 0) {
            std::int32_t chosen = 0;
            const int choice = m_peers.ShowFound ? m_peers.ShowFound(candidates, count, chosen) : 0;
            if (choice == 2) return Step::Matched;
            // Anything but confirm or discard ends the run, including the 0 used when there is no
            // ShowFound.
            if (choice != 1) return Step::Failed;
            // Reads the holdings by m_candidateId, so the confirmed candidate has to be the
            // archive record loaded last.
            if (!LoadHoldings(m_loadedHoldings)) return Step::Failed;
            // Set before the message goes out, because the editor may hand back during the call
            // and Resume ignores any other mode.
            m_mode = Waiting;
            m_peers.SendToEditor("MERGE-CONFIRMED," + std::to_string(m_peers.ProcedureNumber));
            return Step::Suspended;
        }
        m_procedure.FoundCount += count;
        if (m_procedure.UpdateDb != 0 && count == 1) {
            // Loaded again because the tests above may have ended on another record: if 4 passed
            // and 9 was refused, 9 is still in the mask.
            LoadCandidate(bitidx::Next(*candidates, 0));
            if (!LoadHoldings(m_loadedHoldings)) return Step::Failed;
            m_mode = Waiting;
            m_peers.SendToEditor("MERGE-UPDATE," + std::to_string(m_peers.ProcedureNumber));
            return Step::Suspended;
        }
        for (std::int32_t r = bitidx::Next(*candidates, 0); r > 0;
             r = bitidx::Next(*candidates, r)) {
            LoadCandidate(r);
            SetUnk(*m_peers.ArchiveFields, m_unk);
            HoldingsList holdings;
            if (!LoadHoldings(holdings)) return Step::Failed;
            // The store takes the holdings for the next candidate, so they must be set before
            // Store.
            m_peers.Candidates->SetHoldings(std::move(holdings));
            if (!m_peers.Candidates->Store(m_unk, r, *m_peers.ArchiveFields)) return Step::Failed;
        }
        return Step::Matched;
    } catch (...) {
        ErrSaveCurrent(std::string("MergeLoop"));
        ShowError(true);
        if (m_mode == Waiting) m_mode = Running;
    }
    return Step::Failed;
}

void MergeRun::ShowProgress(bool visible) {
    if (!m_peers.Progress) return;
    const int percent = visible ? m_progress.Percent() : 0;
    // The bar is drawn again only when its whole percent moves.
    if (visible && percent == m_shownPercent) return;
    // Hiding resets the value to -1, which no percent equals, so the next visible call always
    // draws.
    m_shownPercent = visible ? percent : -1;
    m_peers.Progress(visible, percent);
}

// Save comes last, when the counters and StartRec of the procedure have their final values and the
// archive is released.
void MergeRun::End() {
    ShowProgress(false);
    m_mode = Idle;
    m_handedBack = false;
    m_archive.reset();
    if (m_peers.Save) m_peers.Save();
}

} // namespace kora
