/*
 * Turns typed codes or database selections into labels and cards, handing them one at a time to
 * PrintEtic on the port of a BatchTarget. The consecutive runs validate the typed start, work out
 * a count and print straight away. The two batch runs first collect their rows from the database,
 * then go through RunRows, which asks for confirmation, pauses and reports. Item data does not
 * travel as an argument: it is left in the shared CurrentItem just before PrintEtic is called, so
 * that order must be kept. The batch runs show failures raised while searching or printing,
 * whereas the consecutive runs let them reach the caller.
 */
#include "printing/LabelBatches.h"

#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SwitchStrings.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/PrintExecute.h"

#include <algorithm>
#include <map>

namespace kora {
namespace {

// Null and Empty both become "", so a column with no value, such as the record side of an outer
// join, reads as an empty text.
std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

// Val reads the leading number and stops at the first character that does not belong to it, so
// "0012" gives 12 and "X12" gives 0. The range test comes before the cast because converting a
// double too large for 64 bits is undefined; such input gives 0, which callers checking for a
// missing number then refuse.
std::int64_t NumberOf(const std::string& text) {
    const double value = vb::Val(text);
    return value >= 9.2e18 || value <= -9.2e18 ? 0 : static_cast<std::int64_t>(value);
}

// A text shorter than the prefix answers false at once, so callers may cut prefix.size()
// characters off a text that passed.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameTextTrimmed(text.substr(0, prefix.size()), prefix);
}

// The rows of a selection, counted and confirmed, then printed one by one
// (printRow answers whether row i printed).
template <class PrintRow>
std::int64_t RunRows(std::int64_t total, const BatchTarget& target, BatchProgress& progress,
                     std::int64_t pauseEvery, const std::string& nothingFound,
                     const std::string& foundText, const std::string& title, PrintRow printRow) {
    // An empty selection ends here, before the question and before the printer is checked, so it
    // is reported even when no port is set.
    if (total == 0) {
        progress.Message(nothingFound, mb::Information, title);
        return 0;
    }
    // The second button is the default, so pressing Enter by habit does not start a long print.
    if (progress.Message(foundText + std::to_string(total) + " confermi Stampa?",
                         mb::YesNo | mb::Question | mb::DefaultButton2, title) != mb::IdYes)
        return 0;
    // Nothing is counted as printed without a printer to print on.
    CheckBatchTarget(target);
    // Sent once per run, after the port is known to be set and before the first row prints.
    SetCode39(target.Port);
    std::int64_t done = 0;
    // seen counts the rows handled and done those printed; pauses follow seen, so rows that print
    // nothing still bring the next pause nearer. With 200 rows and a pause every 100 there is one
    // pause, after row 100: none follows the last row.
    for (std::int64_t seen = 1; seen <= total; ++seen) {
        if (printRow(seen - 1)) ++done;
        progress.Status(std::to_string(done) + "/" + std::to_string(total));
        if (pauseEvery > 0 && seen % pauseEvery == 0 && seen < total)
            progress.Message("Pausa - stampati: " + std::to_string(done) +
                                 " rimangono: " + std::to_string(total - seen),
                             mb::OkOnly, title);
    }
    // A row counts as missed when printRow answers false; an exception leaves the loop instead and
    // never reaches these messages.
    if (done == total)
        progress.Message("Stampa Effettuata", mb::Information, title);
    else
        progress.Message("Stampati " + std::to_string(done) + " di " + std::to_string(total) +
                             ": modello di stampa vuoto",
                         mb::Exclamation, title);
    progress.Status("Stampati: " + std::to_string(done));
    return done;
}

// Texts compared as the catalogue orders them: case ignored.
bool TextBefore(const std::string& a, const std::string& b) {
    // Both sides are folded on each comparison, so the stored texts keep their own case.
    return vb::UCase(a) < vb::UCase(b);
}

} // namespace

// Sign "AB", number 42 and length 6 give "AB0042". The fit is tested before the subtraction below,
// which is unsigned and would wrap to a huge count of zeros. Negative numbers are refused because
// their minus sign would end up inside the code.
std::string ComposePatronCode(const std::string& sign, std::int64_t number, int length) {
    const std::string digits = std::to_string(number);
    if (number < 0 || static_cast<int>(sign.size() + digits.size()) > length) vb::Raise(5);
    return sign + std::string(static_cast<std::size_t>(length) - sign.size() - digits.size(), '0') +
           digits;
}

// Typed "12" with sign "AB" and length 6 gives code "AB12" and answers 12; no zeros are added
// here, as PrintCardRange rebuilds each code with ComposePatronCode.
std::int64_t CardStartNumber(const std::string& typed, const std::string& sign, int length,
                             std::string& code) {
    // The cut to length comes before the sign is added, so a full-length text without the sign
    // grows too long and is refused below: "123456" becomes "AB123456", eight characters against
    // six.
    code = vb::UCase(vb::Trim(typed.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
    if (!StartsWith(code, sign)) code = sign + code;
    if (static_cast<int>(code.size()) > length)
        vb::Raise(ErrGeneral, "FrmEtics", "Codice " + code + " errato");
    // The sign is known to be in front by now, so the cut stays within the text. Zero stands for
    // no number, which covers an empty entry, letters and a typed 0.
    const std::int64_t start = NumberOf(code.substr(sign.size()));
    if (start == 0) vb::Raise(ErrGeneral, "FrmEtics", "Specificare il numero di codice");
    return start;
}

// Both ends count: 10 to 12 is 3 codes. A final of 0 means the start alone, and 10 to 9 gives 0,
// which callers take as nothing to print.
std::int64_t BatchLength(std::int64_t start, std::int64_t final) {
    if (final <= 0) return 1;
    return final < start ? 0 : final - start + 1;
}

// Called ahead of the first label, so a run without a port stops with a clear error and no partial
// output.
void CheckBatchTarget(const BatchTarget& target) {
    if (target.Port.empty()) vb::Raise(ErrGeneral, "PrintEtic", "Stampante non impostata");
}

// The typed code is validated before the range and the range before the printer, so an operator
// with several faults hears of the code first. An upside-down range answers 0 with no message.
std::int64_t PrintCardRange(const BatchTarget& target, const std::string& typed,
                            std::int64_t finalNumber, std::int32_t copies, const std::string& sign,
                            int codeLength) {
    std::string code;
    const std::int64_t start = CardStartNumber(typed, sign, codeLength, code);
    const std::int64_t count = BatchLength(start, finalNumber);
    if (count == 0) return 0;
    CheckBatchTarget(target);
    std::int64_t printed = 0;
    // A card that PrintEtic does not print is left out of the total but does not stop the run. A
    // number that outgrows its digits does: with "AB" and length 6, 10000 raises error 5 after
    // 9999 has printed.
    for (std::int64_t n = start; n < start + count; ++n)
        if (PrintEtic(target.TemplatePath, target.Port, ComposePatronCode(sign, n, codeLength),
                      copies))
            ++printed;
    return printed;
}

// Q_LIBRI is asked first and its texts are used as they are; the fallback goes through
// CatalogueCopies with the same inventory as both bounds and takes the first copy.
CurrentItemRecord LookupCatalogueItem(dao::Database& db, const std::string& inventory) {
    auto query = db.CreateQueryDef(
        "", "PARAMETERS [Inventario] Text; SELECT M_SEGNAT, M_AUT, M_TIT, DEWEY FROM Q_LIBRI WHERE "
            "M_NINVENT=[Inventario]");
    query->Parameters("Inventario")->SetValue(vb::Variant(inventory));
    auto rs = query->OpenRecordset(dao::dbOpenSnapshot);
    CurrentItemRecord item;
    // Remembered in a flag because the recordset is closed before the answer is needed.
    const bool found = !rs->Eof();
    if (found) {
        item.ShelfMark = Text(*rs, "M_SEGNAT");
        item.Author = Text(*rs, "M_AUT");
        item.Title = Text(*rs, "M_TIT");
        item.Dewey = Text(*rs, "DEWEY");
    }
    rs->Close();
    if (found) return item;
    // A copy never lent has no loan row yet: the catalogue's own holding.
    for (const CatalogueCopy& copy : CatalogueCopies(db, inventory, inventory))
        return copy.Item;
    return item;
}

namespace {

// The field names of a table by the tags of its definition lines.
std::map<std::string, std::string> FieldsByTag(dao::Database& db, const std::string& table) {
    // "TITLE/TAG=200#50#" splits into the entry, its length and an empty tail, hence the step of
    // two; the tail yields no name and is passed over. The map gives tag "200" the field TITLE.
    std::map<std::string, std::string> byTag;
    const std::string mask = GetDbProperty(db.TableDefs(table), "MaskFields");
    const std::vector<std::string> pieces = vb::Split(mask, "#");
    // Items come as "NAME/options", then their length, each ended by "#".
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        const std::string& entry = pieces[i];
        const std::string name = vb::UCase(vb::Trim(entry.substr(0, entry.find('/'))));
        const std::string tag = vb::Trim(GetSwitch(entry, "/TAG=").Text);
        // Entries without a tag, or with tag 0, cannot be looked up and are left out. emplace
        // keeps the first field when two share a tag.
        if (!name.empty() && !tag.empty() && tag != "0") byTag.emplace(tag, name);
    }
    return byTag;
}

// A missing tag is no error: the empty name tells CatalogueCopies that the database lacks that
// field.
std::string Tagged(const std::map<std::string, std::string>& tags, const char* tag) {
    auto at = tags.find(tag);
    return at == tags.end() ? std::string() : at->second;
}

// Walks the table list so that a missing table gives false rather than an error from looking it up
// by name.
bool HasTable(dao::Database& db, const std::string& name) {
    for (const auto& table : db.TableDefs())
        if (SameTextTrimmed(table->Name(), name)) return true;
    return false;
}

} // namespace

std::vector<CatalogueCopy> CatalogueCopies(dao::Database& db, const std::string& from,
                                           const std::string& to) {
    std::vector<CatalogueCopy> copies;
    // The database's own holder: no owner to share.
    const dao::DatabasePtr holder(std::shared_ptr<void>(), &db);
    // These properties name the holdings table and the record table. Both must be set and exist
    // before their definitions are read, otherwise the answer is an empty list.
    const std::string posse = GetDbProperty(holder, "Posse");
    const std::string main = GetDbProperty(holder, "MainTable");
    if (posse.empty() || main.empty() || !HasTable(db, posse) || !HasTable(db, main)) return copies;
    // The inventory and the shelf mark of a holding, the title and the
    // author of a record, by the tags the legacy layout gives them.
    const auto holdingTags = FieldsByTag(db, posse);
    const auto recordTags = FieldsByTag(db, main);
    const std::string inv = Tagged(holdingTags, "2"), shelf = Tagged(holdingTags, "3");
    const std::string title = Tagged(recordTags, "200"), author = Tagged(recordTags, "700");
    const std::string dewey = Tagged(recordTags, "676");
    // The range is filtered on the inventory field, so without it no query can be built; the other
    // fields may be missing.
    if (inv.empty()) return copies;
    // The holding points to its record through UNKLNK unless the table has a MAINUNK field, which
    // then takes precedence.
    std::string link = "UNKLNK";
    for (const auto& field : db.TableDefs(posse)->Fields())
        if (SameTextTrimmed(field->Name(), "MAINUNK")) link = "MAINUNK";
    // A missing field is selected as an empty literal, for example "'' AS DEWEY", so the reading
    // loop finds the same five columns whatever the database defines.
    auto column = [](const std::string& table, const std::string& field, const char* as) {
        return (field.empty() ? std::string("''") : table + "." + field) + " AS " + as;
    };
    // The left join keeps holdings whose record is not found; their author, title and class come
    // back Null and read as "". Table and field names have to be spliced into the SQL, while the
    // bounds go in as parameters. The comparison is between texts, so "10" sorts before "9" unless
    // numbers are padded with zeros.
    auto query = db.CreateQueryDef(
        "", "PARAMETERS [Da] Text, [A] Text; SELECT " + column("H", inv, "M_NINVENT") + ", " +
                column("H", shelf, "M_SEGNAT") + ", " + column("R", author, "M_AUT") + ", " +
                column("R", title, "M_TIT") + ", " + column("R", dewey, "DEWEY") + " FROM " +
                posse + " AS H LEFT JOIN " + main + " AS R ON H." + link + "=R.UNK WHERE H." + inv +
                ">=[Da] AND H." + inv + "<=[A]");
    query->Parameters("Da")->SetValue(vb::Variant(from));
    query->Parameters("A")->SetValue(vb::Variant(to));
    auto rs = query->OpenRecordset(dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        CatalogueCopy copy;
        copy.Inventory = Text(*rs, "M_NINVENT");
        copy.Item.ShelfMark = Text(*rs, "M_SEGNAT");
        // The catalogue's texts keep the marks of their articles: a label
        // shows them as the record window does.
        copy.Item.Author = DisplayPart(Text(*rs, "M_AUT"));
        copy.Item.Title = DisplayPart(Text(*rs, "M_TIT"));
        copy.Item.Dewey = Text(*rs, "DEWEY");
        copies.push_back(std::move(copy));
    }
    rs->Close();
    return copies;
}

// parts is taken by value because its last element is rewritten as the run advances; the caller's
// list stays as typed.
std::int64_t PrintLabelRange(const BatchTarget& target, std::vector<std::string> parts,
                             std::int64_t finalNumber, std::int32_t copies,
                             const std::string& text1, const std::string& text2,
                             const FormatInvHook& formatInv, const ItemLookupHook& lookup) {
    if (parts.empty()) vb::Raise(ErrGeneral, "FrmEtics", "Specificare il numero di inventario");
    const std::int64_t start = NumberOf(parts.back());
    const std::int64_t count = BatchLength(start, finalNumber);
    if (count == 0) return 0;
    CheckBatchTarget(target);
    std::int64_t printed = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        // The first label passes the last part as typed, say "0007", and the next ones pass the
        // plain number "8", so any fixed width has to come from formatInv.
        const std::string inventory = formatInv(parts);
        if (inventory.empty())
            vb::Raise(ErrGeneral, "FrmEtics", "Specificare il numero di inventario");
        // Each label shows its own item, never the one read last.
        CurrentItem() = lookup ? lookup(inventory) : CurrentItemRecord{};
        // The inventory and the two texts are passed directly; author, title and the rest were
        // placed in CurrentItem just above. Without a lookup that item is blank, not left over
        // from an earlier label.
        if (PrintEtic(target.TemplatePath, target.Port, inventory, copies, text1, text2)) ++printed;
        // Counted from start, so a label that did not print does not shift the numbers after it.
        parts.back() = std::to_string(start + i + 1);
    }
    return printed;
}

// Typed "12" with prefix "AB" and length 6 becomes "AB0012", number 12. An empty entry becomes
// "AB0000", number 0, which the batch runs report as a missing bound. A text that already has the
// prefix gets no zeros.
std::string BatchBound(const std::string& typed, const std::string& prefix, int length,
                       std::int64_t& number) {
    std::string bound =
        vb::UCase(vb::Trim(typed.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
    if (!StartsWith(bound, prefix)) {
        // Computed as a signed value and held at 0 or above: when prefix and text already exceed
        // the length, no zeros are added, and nothing is cut.
        const int zeros = length - static_cast<int>(prefix.size() + bound.size());
        bound = prefix + std::string(static_cast<std::size_t>(std::max(zeros, 0)), '0') + bound;
    }
    number = NumberOf(bound.substr(prefix.size()));
    return bound;
}

// Progress is optional: a caller with no label to update can leave this as it is.
void BatchProgress::Status(const std::string&) {}

// The answer matters to RunRows, which prints after IdYes alone; an override must return a button
// code.
int BatchProgress::Message(const std::string& text, int flags, const std::string& title) {
    return ShowMessage(text, flags, title);
}

// Bounds are checked before the database is touched, each with its own message. A start above the
// end is not refused: the queries match nothing and the run ends with the nothing-found message.
std::int64_t RunInventoryBatch(dao::Database& db, const InventoryBatch& batch,
                               const BatchTarget& target, BatchProgress& progress) {
    const std::string title = "Stampa Inventari";
    std::int64_t number = 0;
    const std::string from =
        BatchBound(batch.From, batch.LibraryCode, batch.InventoryLength, number);
    if (number == 0) {
        progress.Message("Indicare numero inventario iniziale", mb::Exclamation, title);
        return 0;
    }
    // number is reused, so the start must have been tested before this call overwrites it.
    const std::string to = BatchBound(batch.To, batch.LibraryCode, batch.InventoryLength, number);
    if (number == 0) {
        progress.Message("Indicare numero inventario finale", mb::Exclamation, title);
        return 0;
    }
    std::int64_t done = 0;
    try {
        progress.Status("Ricerca in corso...");
        // The loan books, then the catalogue's copies that have no loan row
        // yet, in the order chosen.
        std::vector<CatalogueCopy> rows;
        {
            // Read completely into rows and closed before printing begins, since the catalogue's
            // copies must be merged in and the whole list sorted first.
            auto query = db.CreateQueryDef(
                "", "PARAMETERS [Da] Text, [A] Text; SELECT M_NINVENT, M_SEGNAT, M_AUT, M_TIT, "
                    "DEWEY FROM Q_LIBRI WHERE M_NINVENT>=[Da] AND M_NINVENT<=[A]");
            query->Parameters("Da")->SetValue(vb::Variant(from));
            query->Parameters("A")->SetValue(vb::Variant(to));
            dao::RecordsetPtr rs = query->OpenRecordset(dao::dbOpenSnapshot);
            try {
                for (; !rs->Eof(); rs->MoveNext()) {
                    CatalogueCopy row;
                    row.Inventory = Text(*rs, "M_NINVENT");
                    row.Item.ShelfMark = Text(*rs, "M_SEGNAT");
                    row.Item.Author = Text(*rs, "M_AUT");
                    row.Item.Title = Text(*rs, "M_TIT");
                    row.Item.Dewey = Text(*rs, "DEWEY");
                    rows.push_back(std::move(row));
                }
            } catch (...) {
                // A second failure while closing is swallowed, so the error rethrown is the one
                // that interrupted the reading.
                ErrLockGuard quiet;
                try {
                    rs->Close();
                } catch (...) {
                }
                throw;
            }
            rs->Close();
        }
        for (CatalogueCopy& copy : CatalogueCopies(db, from, to)) {
            // rows also holds the catalogue copies added so far, so an inventory found twice in
            // the catalogue gets one label. When both sources have it, the Q_LIBRI row wins.
            const bool lent = std::any_of(rows.begin(), rows.end(), [&](const CatalogueCopy& r) {
                return SameTextTrimmed(r.Inventory, copy.Inventory);
            });
            if (!lent) rows.push_back(std::move(copy));
        }
        // Returns a reference to avoid copying texts during the sort. Orders other than Inventory
        // and Title fall through to the shelf mark.
        auto key = [&](const CatalogueCopy& r) -> const std::string& {
            return batch.Order == InventoryOrder::Inventory ? r.Inventory
                   : batch.Order == InventoryOrder::Title   ? r.Item.Title
                                                            : r.Item.ShelfMark;
        };
        // Stable, so rows with equal keys stay as collected, those from Q_LIBRI ahead of those
        // from the catalogue.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const CatalogueCopy& a, const CatalogueCopy& b) {
                             return TextBefore(key(a), key(b));
                         });
        // A negative pause setting becomes 0, which RunRows takes as no pauses at all.
        done = RunRows(static_cast<std::int64_t>(rows.size()), target, progress,
                       std::max<std::int64_t>(batch.PauseEvery, 0), "Nessun inventario trovato!",
                       "Inventari trovati: ", title, [&](std::int64_t i) {
                           const CatalogueCopy& row = rows[static_cast<std::size_t>(i)];
                           // Must precede PrintEtic, which receives the inventory but not the
                           // item.
                           CurrentItem() = row.Item;
                           return PrintEtic(target.TemplatePath, target.Port, row.Inventory, 1);
                       });
    } catch (...) {
        // The failure is recorded and shown here and goes no further, so the calling window needs
        // no handler for it.
        ErrSaveCurrent("stpinv");
        ShowError(true);
    }
    return done;
}

// The selection decides the SQL and its parameters; sorting, reading and printing are then common
// to all three. Missing input is reported and ends the run before a query is created.
std::int64_t RunPatronBatch(dao::Database& db, const PatronBatch& batch, const BatchTarget& target,
                            BatchProgress& progress) {
    const std::string title = "Stampa Tessere";
    const std::string columns =
        "U_CODICE,U_NOME,U_PASS,U_DATNAS,U_INDRES,U_CAPRES,U_CITRES,U_INDDOM,U_CAPDOM,U_CITDOM";
    // The sort column has to be among the selected columns, because the queries use DISTINCT.
    const std::string order = batch.Order == PatronOrder::Card ? "U_CODICE" : "U_NOME";
    std::string sql;
    std::string from;
    std::string to;
    vb::Variant after;
    switch (batch.Selection) {
    case PatronSelection::LoansInProgress:
        // The join yields a row per matching loan; DISTINCT folds them so that a patron with three
        // loans gets one card.
        sql = "SELECT DISTINCT " + columns +
              " FROM Q_UTENTI,Q_MOVIM WHERE LEN(U_CODICE)>0 AND M_CODICE=U_CODICE AND M_FLAG<>'0'";
        break;
    case PatronSelection::LastLoanAfter:
        // The text is converted to a date and later bound as a DateTime parameter, so the query
        // does not depend on how a date is written in SQL.
        after = DateOrEmpty(batch.After);
        if (!after.IsDate()) {
            progress.Message("Indicare data ultimo prestito", mb::Exclamation, title);
            return 0;
        }
        // One loan later than the date is enough, which is the same as the last loan being later.
        // The comparison is strict: a loan dated exactly [Dopo] does not qualify.
        sql = "PARAMETERS [Dopo] DateTime; SELECT DISTINCT " + columns +
              " FROM Q_UTENTI,Q_MOVIM WHERE LEN(U_CODICE)>0 AND M_CODICE=U_CODICE AND "
              "M_DATACON>[Dopo]";
        break;
    case PatronSelection::CardRange: {
        std::int64_t number = 0;
        from = BatchBound(batch.From, batch.Sign, batch.CodeLength, number);
        if (number == 0) {
            progress.Message("Indicare numero tessera iniziale", mb::Exclamation, title);
            return 0;
        }
        to = BatchBound(batch.To, batch.Sign, batch.CodeLength, number);
        if (number == 0) {
            progress.Message("Indicare numero tessera finale", mb::Exclamation, title);
            return 0;
        }
        // Loans are not joined here, so patrons who never borrowed are included. The bounds
        // compare as text, which is why BatchBound pads with zeros.
        sql = "PARAMETERS [Da] Text, [A] Text; SELECT DISTINCT " + columns +
              " FROM Q_UTENTI WHERE U_CODICE>=[Da] AND U_CODICE<=[A]";
        break;
    }
    }
    sql += " ORDER BY " + order;
    std::int64_t done = 0;
    // Declared outside the try so that the closing code below serves both the normal end and a
    // failure.
    dao::RecordsetPtr rs;
    try {
        progress.Status("Ricerca in corso...");
        auto query = db.CreateQueryDef("", sql);
        // Parameters are set just for the selection whose SQL declares them; the loans-in-progress
        // query has none.
        if (batch.Selection == PatronSelection::LastLoanAfter)
            query->Parameters("Dopo")->SetValue(after);
        if (batch.Selection == PatronSelection::CardRange) {
            query->Parameters("Da")->SetValue(vb::Variant(from));
            query->Parameters("A")->SetValue(vb::Variant(to));
        }
        rs = query->OpenRecordset(dao::dbOpenDynaset);
        // The list is read to the end first because RunRows needs the exact total for its question
        // and its pauses.
        std::vector<std::pair<std::string, std::string>> patrons;
        for (; !rs->Eof(); rs->MoveNext())
            patrons.emplace_back(Text(*rs, "U_CODICE"), Text(*rs, "U_NOME"));
        done = RunRows(static_cast<std::int64_t>(patrons.size()), target, progress,
                       std::max<std::int64_t>(batch.PauseEvery, 0), "Nessuna tessera trovata!",
                       "Tessere trovate: ", title, [&](std::int64_t i) {
                           const auto& [code, name] = patrons[static_cast<std::size_t>(i)];
                           // U_PASS holds a salted hash: the password text stays empty.
                           return PrintEtic(target.TemplatePath, target.Port, code, 1, name,
                                            std::string());
                       });
    } catch (...) {
        ErrSaveCurrent("stptess");
        ShowError(true);
    }
    // rs is still null when the failure came before the query opened. An error on closing is
    // dropped, as the outcome has already been shown.
    if (rs) {
        ErrLockGuard quiet;
        try {
            rs->Close();
        } catch (...) {
        }
    }
    return done;
}

} // namespace kora
