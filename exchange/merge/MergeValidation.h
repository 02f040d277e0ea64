#pragma once
// "Convalida trovati": the candidates that automatic merges left in
// QMERGE.MDB, one catalogue record after the other. The operator confirms
// one candidate (the record editor then saves the record with the
// procedure's fields taken from it, and the candidate's holdings missing
// from the catalogue are added) or discards them; either way the record's
// candidate rows and their holdings rows go, together.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/merge/MergeCandidates.h"
#include "exchange/merge/MergeRun.h"

namespace kora {

// The buttons of the comparison view, by their index.
enum class ValidationChoice {
    Stop = -1, // the window ended the validation (" Fine ")
    PreviousCandidate = 0,
    NextCandidate = 1,
    Confirm = 2,
    Discard = 3,
    PreviousRecord = 4,
    NextRecord = 5,
};

struct MergeValidationPeers {
    MergeCatalogue* Catalogue = nullptr;
    MaskCollection* Record = nullptr;        // the record editor's mask
    MaskCollection* ArchiveFields = nullptr; // the candidate on show
    MergeCandidateDb* Candidates = nullptr;
    // Waits for the operator's next button.
    std::function<ValidationChoice()> Choose;
    // The record editor's LinkLabel ("MERGE-REVISED").
    std::function<void(const std::string& message)> SendToEditor;
    // A new holdings collection and the write of the holdings once the
    // editor saved (both empty without holdings).
    std::function<std::shared_ptr<MaskCollection>()> NewHoldings;
    std::function<void(const HoldingsList& holdings, std::int32_t unk)> WriteHoldings;
    std::function<void()> Save;
};

class MergeValidation {
public:
    MergeValidation(ProcParms& procedure, MergeValidationPeers peers);

    void Start();
    // The record editor handed back: 3 in the shared result means saved.
    void Resume();
    bool Waiting() const { return m_waiting; }
    bool Running() const { return m_running; }
    // The UNK whose candidates are on show and the candidate's row number.
    std::int32_t CurrentUnk() const { return m_unk; }
    std::int32_t CurrentRow() const;
    std::size_t CandidateCount() const { return m_rows.size(); }

private:
    struct Row {
        std::int32_t myUnk = 0;
        std::vector<std::pair<std::string, vb::Variant>> values;
    };
    void Work();
    // False when the record is gone and the operator stopped.
    bool Show();
    void Show(std::size_t row);
    void Confirm();
    // Deletes the current UNK's rows; false when none is left.
    bool DeleteCurrent();
    bool MoveTo(const std::string& sql);
    void End();

    ProcParms& m_procedure;
    MergeValidationPeers m_peers;
    std::int32_t m_unk = 0;
    std::vector<Row> m_rows;
    std::size_t m_at = 0;
    HoldingsList m_holdings;
    bool m_running = false;
    bool m_waiting = false;
};

} // namespace kora
