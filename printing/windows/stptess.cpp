/*
 * Turns the window's fields into a patron card batch and runs it. One of three selections decides
 * which patrons are printed, and ConfirmClick checks only the fields which that selection uses
 * before it opens the database. The run then follows the same path as the inventory window, with
 * progress in a label and errors shown before the wait ends.
 */
#include "printing/windows/stptess.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Variant.h"
#include "printing/windows/WindowProgress.h"
#include "printing/windows/stpinv.h"

namespace kora {

stptess::stptess(LabelSetup setup) : forms::Form("stptess"), m_setup(std::move(setup)) {
    SetCaption("Stampa Multipla Tessere");
    Move(0, 0, 6000, 4500);
    SelectFrame.Move(120, 120, 5640, 1500);
    InProgress.SetCaption("Con Prestiti in corso");
    InProgress.Move(120, 240, 2600, 285);
    LastLoan.SetCaption("Ultimo Prestito");
    LastLoan.Move(120, 600, 2000, 285);
    AfterLabel.SetCaption("Dopo il");
    AfterLabel.Move(2200, 630, 800, 285);
    AfterBox.Move(3000, 600, 1400, 315);
    ByCard.SetCaption("Per Tessera");
    ByCard.Move(120, 960, 2000, 285);
    RangeLabel.SetCaption("Range");
    RangeLabel.Move(2200, 990, 800, 285);
    FromBox.Move(3000, 960, 1200, 315);
    FromBox.SetText("0");
    ToBox.Move(4300, 960, 1200, 315);
    ToBox.SetText("0");
    InProgress.SetValue(true);
    // Editing a box selects the option it belongs to, so the user need not click it as well. The
    // handlers are attached after the range boxes receive "0", so these defaults cannot change the
    // selection.
    AfterBox.OnChange = [this] { LastLoan.SetValue(true); };
    FromBox.OnChange = [this] { ByCard.SetValue(true); };
    ToBox.OnChange = [this] { ByCard.SetValue(true); };
    OrderFrame.SetCaption("Ordina per");
    OrderFrame.Move(120, 1740, 3000, 900);
    ByCode.SetCaption("Tessera");
    ByCode.Move(120, 240, 2600, 285);
    ByName.SetCaption("Nome");
    ByName.Move(120, 540, 2600, 285);
    // Name order is the default, and ConfirmClick also uses it whenever the card option is not
    // set.
    ByName.SetValue(true);
    PauseLabel.SetCaption("Pausa ogni");
    PauseLabel.Move(3300, 1900, 1000, 285);
    PauseBox.Move(4320, 1870, 700, 315);
    PauseBox.SetText("100");
    StatusCaption.SetCaption("Stato Stampa");
    StatusCaption.Move(120, 2800, 1300, 285);
    Progress.Move(1440, 2800, 4200, 285);
    Confirm.SetCaption("&Conferma");
    Confirm.SetDefault(true);
    Confirm.Move(1500, 3400, 1300, 420);
    Confirm.OnClick = [this] { ConfirmClick(); };
    CancelButton.SetCaption("&Annulla");
    CancelButton.SetCancel(true);
    CancelButton.Move(3100, 3400, 1300, 420);
    CancelButton.OnClick = [this] { Unload(); };
}

void stptess::ConfirmClick() {
    const std::string title = "Stampa Tessere";
    PatronBatch batch;
    // Loans in progress is the fallback when neither other option is set, in line with the default
    // chosen in the constructor.
    batch.Selection = LastLoan.Value() ? PatronSelection::LastLoanAfter
                      : ByCard.Value() ? PatronSelection::CardRange
                                       : PatronSelection::LoansInProgress;
    // The date and both bounds are copied whatever the selection is; the checks below look at them
    // only where they matter, so an empty date does not stop a card range.
    batch.After = AfterBox.Text();
    batch.From = FromBox.Text();
    batch.To = ToBox.Text();
    batch.Order = ByCode.Value() ? PatronOrder::Card : PatronOrder::Name;
    batch.PauseEvery = PauseInterval(PauseBox.Text());
    batch.Sign = m_setup.Sign;
    batch.CodeLength = m_setup.CodeLength;
    // Input faults are told before the file is opened, with the focus on
    // the box to mend.
    if (batch.Selection == PatronSelection::LastLoanAfter &&
        !vb::IsDate(vb::Variant(batch.After))) {
        ShowMessage("Indicare data ultimo prestito", mb::Exclamation, title);
        AfterBox.SetFocus();
        return;
    }
    // Both ends are checked in turn, and a number of 0 counts as missing. The first one that fails
    // gets the focus and ends the method, with no database opened and no wait started.
    if (batch.Selection == PatronSelection::CardRange) {
        std::int64_t number = 0;
        BatchBound(batch.From, batch.Sign, batch.CodeLength, number);
        if (number == 0) {
            ShowMessage("Indicare numero tessera iniziale", mb::Exclamation, title);
            FromBox.SetFocus();
            return;
        }
        BatchBound(batch.To, batch.Sign, batch.CodeLength, number);
        if (number == 0) {
            ShowMessage("Indicare numero tessera finale", mb::Exclamation, title);
            ToBox.SetFocus();
            return;
        }
    }
    // Built before the try block and bound to the form's label, it stays valid for the whole run.
    WindowProgress progress(Progress);
    BeginWait();
    try {
        // Opened for this run alone, from the path stored in the setup, and closed as soon as the
        // batch returns.
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_setup.DatabasePath, true);
        RunPatronBatch(*db, batch, m_setup.Cards, progress);
        db->Close();
    } catch (...) {
        ErrSaveCurrent("stptess");
        ShowError(true);
    }
    // Reached after success and after a caught error alike, so each BeginWait gets its EndWait.
    EndWait();
}

} // namespace kora
