#pragma once
// Runs of inventory labels and patron cards: consecutive codes typed by the
// operator, the items of a range of inventories, and the patrons of a
// selection, each through the label or card template on its printer role.
// The windows gather the input and call these; the counts are 64-bit.

#include "platform/dao/Database.h"
#include "printing/TemplatePrinting.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kora {

// The sign, then zeros, then the number, exactly length characters; error 5
// when the number does not fit after the sign.
std::string ComposePatronCode(const std::string& sign, std::int64_t number, int length);
// A typed card code completed with the sign: 32000 "Codice <code> errato"
// when too long, 32000 "Specificare il numero di codice" for number 0.
// Answers the number; code receives the completed code.
std::int64_t CardStartNumber(const std::string& typed, const std::string& sign, int length,
                             std::string& code);
// How many codes from start: one when final is not above 0, none when it
// lies below start.
std::int64_t BatchLength(std::int64_t start, std::int64_t final);

// Where a run prints: the template and the port of its role.
struct BatchTarget {
    std::string TemplatePath;
    std::string Port;
};

// 32000 "Stampante non impostata" when the role has no output.
void CheckBatchTarget(const BatchTarget& target);

// Cards for consecutive codes from the typed one; the number printed.
std::int64_t PrintCardRange(const BatchTarget& target, const std::string& typed,
                            std::int64_t finalNumber, std::int32_t copies, const std::string& sign,
                            int codeLength);

// The loan service's inventory composition (`FormatInv`) from the parts in
// key order, and the catalogue's data of one inventory.
using FormatInvHook = std::function<std::string(const std::vector<std::string>& parts)>;
using ItemLookupHook = std::function<CurrentItemRecord(const std::string& inventory)>;
// The item of an inventory from Q_LIBRI, else from the catalogue's holding
// of that inventory and its record (empty texts when neither has it).
CurrentItemRecord LookupCatalogueItem(dao::Database& db, const std::string& inventory);

// The catalogue's holdings whose inventory lies between from and to (both
// included, text order), each with its shelf mark and its record's author,
// title and Dewey class; none when the database has no holdings table.
struct CatalogueCopy {
    std::string Inventory;
    CurrentItemRecord Item;
};
std::vector<CatalogueCopy> CatalogueCopies(dao::Database& db, const std::string& from,
                                           const std::string& to);

// Labels for consecutive running numbers (the last part); each label's item
// is looked up by its own inventory. The number printed.
std::int64_t PrintLabelRange(const BatchTarget& target, std::vector<std::string> parts,
                             std::int64_t finalNumber, std::int32_t copies,
                             const std::string& text1, const std::string& text2,
                             const FormatInvHook& formatInv, const ItemLookupHook& lookup);

// A typed bound of a batch: the first length characters, trimmed and upper
// case, the prefix (library code or sign) and zeros put in front when it
// does not start with it. number receives the numeric part.
std::string BatchBound(const std::string& typed, const std::string& prefix, int length,
                       std::int64_t& number);

// The operator's side of a batch run: the question, the pauses and the
// progress label; the message box by default.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    virtual void Status(const std::string& text);
    // Message box with the flags; answers the button.
    virtual int Message(const std::string& text, int flags, const std::string& title);
};

enum class InventoryOrder { Inventory, ShelfMark, Title };
enum class PatronSelection { LoansInProgress, LastLoanAfter, CardRange };
enum class PatronOrder { Card, Name };

struct InventoryBatch {
    std::string From;
    std::string To;
    InventoryOrder Order = InventoryOrder::ShelfMark;
    std::int64_t PauseEvery = 100;
    std::string LibraryCode;
    int InventoryLength = 0;
};

struct PatronBatch {
    PatronSelection Selection = PatronSelection::LoansInProgress;
    std::string After; // a date text, for LastLoanAfter
    std::string From;
    std::string To;
    PatronOrder Order = PatronOrder::Name;
    std::int64_t PauseEvery = 100;
    std::string Sign;
    int CodeLength = 0;
};

// The runs of the two batch windows on their own connection: the query,
// the count and the question, the soft font, one label or card per row with
// pauses. Input faults and failures are shown; the number printed.
std::int64_t RunInventoryBatch(dao::Database& db, const InventoryBatch& batch,
                               const BatchTarget& target, BatchProgress& progress);
std::int64_t RunPatronBatch(dao::Database& db, const PatronBatch& batch, const BatchTarget& target,
                            BatchProgress& progress);

} // namespace kora
