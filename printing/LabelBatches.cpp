#include "printing/LabelBatches.h"

#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/PrintExecute.h"

namespace kora {
namespace {

std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

std::int64_t NumberOf(const std::string& text) {
    const double value = vb::Val(text);
    return value >= 9.2e18 || value <= -9.2e18 ? 0 : static_cast<std::int64_t>(value);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameTextTrimmed(text.substr(0, prefix.size()), prefix);
}

// The rows of a selection, counted and confirmed, then printed one by one.
template <class PrintRow>
std::int64_t RunRows(dao::Recordset& rs, const BatchTarget& target, BatchProgress& progress,
                     std::int64_t pauseEvery, const std::string& nothingFound,
                     const std::string& foundText, const std::string& title, PrintRow printRow) {
    if (rs.Eof()) {
        progress.Message(nothingFound, mb::Information, title);
        return 0;
    }
    rs.MoveLast();
    const std::int64_t total = rs.RecordCount();
    rs.MoveFirst();
    if (progress.Message(foundText + std::to_string(total) + " confermi Stampa?",
                         mb::YesNo | mb::Question | mb::DefaultButton2, title) != mb::IdYes)
        return 0;
    // Nothing is counted as printed without a printer to print on.
    CheckBatchTarget(target);
    SetCode39(target.Port);
    std::int64_t done = 0;
    std::int64_t seen = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++seen;
        if (printRow(rs)) ++done;
        progress.Status(std::to_string(done) + "/" + std::to_string(total));
        if (pauseEvery > 0 && seen % pauseEvery == 0 && seen < total)
            progress.Message("Pausa - stampati: " + std::to_string(done) +
                                 " rimangono: " + std::to_string(total - seen),
                             mb::OkOnly, title);
    }
    if (done == total)
        progress.Message("Stampa Effettuata", mb::Information, title);
    else
        progress.Message("Stampati " + std::to_string(done) + " di " + std::to_string(total) +
                             ": modello di stampa vuoto",
                         mb::Exclamation, title);
    progress.Status("Stampati: " + std::to_string(done));
    return done;
}

} // namespace

std::string ComposePatronCode(const std::string& sign, std::int64_t number, int length) {
    const std::string digits = std::to_string(number);
    if (number < 0 || static_cast<int>(sign.size() + digits.size()) > length) vb::Raise(5);
    return sign + std::string(static_cast<std::size_t>(length) - sign.size() - digits.size(), '0') +
           digits;
}

std::int64_t CardStartNumber(const std::string& typed, const std::string& sign, int length,
                             std::string& code) {
    code = vb::UCase(vb::Trim(typed.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
    if (!StartsWith(code, sign)) code = sign + code;
    if (static_cast<int>(code.size()) > length)
        vb::Raise(ErrGeneral, "FrmEtics", "Codice " + code + " errato");
    const std::int64_t start = NumberOf(code.substr(sign.size()));
    if (start == 0) vb::Raise(ErrGeneral, "FrmEtics", "Specificare il numero di codice");
    return start;
}

std::int64_t BatchLength(std::int64_t start, std::int64_t final) {
    if (final <= 0) return 1;
    return final < start ? 0 : final - start + 1;
}

void CheckBatchTarget(const BatchTarget& target) {
    if (target.Port.empty()) vb::Raise(ErrGeneral, "PrintEtic", "Stampante non impostata");
}

std::int64_t PrintCardRange(const BatchTarget& target, const std::string& typed,
                            std::int64_t finalNumber, std::int32_t copies, const std::string& sign,
                            int codeLength) {
    std::string code;
    const std::int64_t start = CardStartNumber(typed, sign, codeLength, code);
    const std::int64_t count = BatchLength(start, finalNumber);
    if (count == 0) return 0;
    CheckBatchTarget(target);
    std::int64_t printed = 0;
    for (std::int64_t n = start; n < start + count; ++n)
        if (PrintEtic(target.TemplatePath, target.Port, ComposePatronCode(sign, n, codeLength),
                      copies))
            ++printed;
    return printed;
}

CurrentItemRecord LookupCatalogueItem(dao::Database& db, const std::string& inventory) {
    auto query = db.CreateQueryDef(
        "", "PARAMETERS [Inventario] Text; SELECT M_SEGNAT, M_AUT, M_TIT, DEWEY FROM Q_LIBRI WHERE "
            "M_NINVENT=[Inventario]");
    query->Parameters("Inventario")->SetValue(vb::Variant(inventory));
    auto rs = query->OpenRecordset(dao::dbOpenSnapshot);
    CurrentItemRecord item;
    if (!rs->Eof()) {
        item.ShelfMark = Text(*rs, "M_SEGNAT");
        item.Author = Text(*rs, "M_AUT");
        item.Title = Text(*rs, "M_TIT");
        item.Dewey = Text(*rs, "DEWEY");
    }
    rs->Close();
    return item;
}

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
        const std::string inventory = formatInv(parts);
        if (inventory.empty())
            vb::Raise(ErrGeneral, "FrmEtics", "Specificare il numero di inventario");
        // Each label shows its own item, never the one read last.
        CurrentItem() = lookup ? lookup(inventory) : CurrentItemRecord{};
        if (PrintEtic(target.TemplatePath, target.Port, inventory, copies, text1, text2)) ++printed;
        parts.back() = std::to_string(start + i + 1);
    }
    return printed;
}

std::string BatchBound(const std::string& typed, const std::string& prefix, int length,
                       std::int64_t& number) {
    std::string bound =
        vb::UCase(vb::Trim(typed.substr(0, static_cast<std::size_t>(std::max(length, 0)))));
    if (!StartsWith(bound, prefix)) {
        const int zeros = length - static_cast<int>(prefix.size() + bound.size());
        bound = prefix + std::string(static_cast<std::size_t>(std::max(zeros, 0)), '0') + bound;
    }
    number = NumberOf(bound.substr(prefix.size()));
    return bound;
}

void BatchProgress::Status(const std::string&) {}

int BatchProgress::Message(const std::string& text, int flags, const std::string& title) {
    return ShowMessage(text, flags, title);
}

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
    const std::string to = BatchBound(batch.To, batch.LibraryCode, batch.InventoryLength, number);
    if (number == 0) {
        progress.Message("Indicare numero inventario finale", mb::Exclamation, title);
        return 0;
    }
    const char* order = batch.Order == InventoryOrder::Inventory ? "M_NINVENT"
                        : batch.Order == InventoryOrder::Title   ? "M_TIT"
                                                                 : "M_SEGNAT";
    std::int64_t done = 0;
    dao::RecordsetPtr rs;
    try {
        progress.Status("Ricerca in corso...");
        auto query = db.CreateQueryDef(
            "", std::string("PARAMETERS [Da] Text, [A] Text; SELECT M_NINVENT, M_SEGNAT, "
                            "M_AUT, M_TIT, DEWEY FROM Q_LIBRI WHERE M_NINVENT>=[Da] AND "
                            "M_NINVENT<=[A] ORDER BY ") +
                    order);
        query->Parameters("Da")->SetValue(vb::Variant(from));
        query->Parameters("A")->SetValue(vb::Variant(to));
        rs = query->OpenRecordset(dao::dbOpenDynaset);
        done = RunRows(
            *rs, target, progress, std::max<std::int64_t>(batch.PauseEvery, 0),
            "Nessun inventario trovato!", "Inventari trovati: ", title, [&](dao::Recordset& row) {
                CurrentItemRecord& item = CurrentItem();
                item.ShelfMark = Text(row, "M_SEGNAT");
                item.Author = Text(row, "M_AUT");
                item.Title = Text(row, "M_TIT");
                item.Dewey = Text(row, "DEWEY");
                return PrintEtic(target.TemplatePath, target.Port, Text(row, "M_NINVENT"), 1);
            });
    } catch (...) {
        ErrSaveCurrent("stpinv");
        ShowError(true);
    }
    if (rs) {
        ErrLockGuard quiet;
        try {
            rs->Close();
        } catch (...) {
        }
    }
    return done;
}

std::int64_t RunPatronBatch(dao::Database& db, const PatronBatch& batch, const BatchTarget& target,
                            BatchProgress& progress) {
    const std::string title = "Stampa Tessere";
    const std::string columns =
        "U_CODICE,U_NOME,U_PASS,U_DATNAS,U_INDRES,U_CAPRES,U_CITRES,U_INDDOM,U_CAPDOM,U_CITDOM";
    const std::string order = batch.Order == PatronOrder::Card ? "U_CODICE" : "U_NOME";
    std::string sql;
    std::string from;
    std::string to;
    vb::Variant after;
    switch (batch.Selection) {
    case PatronSelection::LoansInProgress:
        sql = "SELECT DISTINCT " + columns +
              " FROM Q_UTENTI,Q_MOVIM WHERE LEN(U_CODICE)>0 AND M_CODICE=U_CODICE AND M_FLAG<>'0'";
        break;
    case PatronSelection::LastLoanAfter:
        after = DateOrEmpty(batch.After);
        if (!after.IsDate()) {
            progress.Message("Indicare data ultimo prestito", mb::Exclamation, title);
            return 0;
        }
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
        sql = "PARAMETERS [Da] Text, [A] Text; SELECT DISTINCT " + columns +
              " FROM Q_UTENTI WHERE U_CODICE>=[Da] AND U_CODICE<=[A]";
        break;
    }
    }
    sql += " ORDER BY " + order;
    std::int64_t done = 0;
    dao::RecordsetPtr rs;
    try {
        progress.Status("Ricerca in corso...");
        auto query = db.CreateQueryDef("", sql);
        if (batch.Selection == PatronSelection::LastLoanAfter)
            query->Parameters("Dopo")->SetValue(after);
        if (batch.Selection == PatronSelection::CardRange) {
            query->Parameters("Da")->SetValue(vb::Variant(from));
            query->Parameters("A")->SetValue(vb::Variant(to));
        }
        rs = query->OpenRecordset(dao::dbOpenDynaset);
        done = RunRows(*rs, target, progress, std::max<std::int64_t>(batch.PauseEvery, 0),
                       "Nessuna tessera trovata!", "Tessere trovate: ", title,
                       [&](dao::Recordset& row) {
                           // U_PASS holds a salted hash: the password text stays empty.
                           return PrintEtic(target.TemplatePath, target.Port, Text(row, "U_CODICE"),
                                            1, Text(row, "U_NOME"), std::string());
                       });
    } catch (...) {
        ErrSaveCurrent("stptess");
        ShowError(true);
    }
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
