/*
 * Turns the window's fields into an inventory batch and runs it. ConfirmClick reads the fields,
 * checks both bounds, and only then opens the database, prints and closes it. Progress appears in
 * a label of the form, which stays open afterwards so that another range can be printed.
 */
#include "printing/windows/stpinv.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/windows/WindowProgress.h"

namespace kora {

// Val reads the leading number and gives 0 for text without one, so "25 x" yields 25, "2.7" yields
// 2, and both an empty box and "-5" yield 0. The patron card window uses it too.
std::int64_t PauseInterval(const std::string& text) {
    const std::int64_t n = static_cast<std::int64_t>(vb::Val(text));
    return n < 0 ? 0 : n;
}

stpinv::stpinv(LabelSetup setup) : forms::Form("stpinv"), m_setup(std::move(setup)) {
    SetCaption("Stampa Multipla Inventari");
    Move(0, 0, 5400, 3900);
    FromLabel.SetCaption("Inventario da");
    FromLabel.Move(120, 180, 1300, 285);
    FromBox.Move(1440, 150, 1500, 315);
    FromBox.SetText("0");
    ToLabel.SetCaption("a");
    ToLabel.Move(3060, 180, 300, 285);
    ToBox.Move(3360, 150, 1500, 315);
    ToBox.SetText("0");
    OrderFrame.SetCaption("Ordina per");
    OrderFrame.Move(120, 600, 3000, 1200);
    ByInventory.SetCaption("Inventario");
    ByInventory.Move(120, 240, 2600, 285);
    ByShelfMark.SetCaption("Segnatura");
    ByShelfMark.Move(120, 540, 2600, 285);
    ByTitle.SetCaption("Titolo");
    ByTitle.Move(120, 840, 2600, 285);
    // The default matches the last case in ConfirmClick, which takes shelf mark order when neither
    // other option is set.
    ByShelfMark.SetValue(true);
    PauseLabel.SetCaption("Pausa ogni");
    PauseLabel.Move(3300, 700, 1000, 285);
    PauseBox.Move(4320, 670, 700, 315);
    PauseBox.SetText("100");
    StatusCaption.SetCaption("Stato Stampa");
    StatusCaption.Move(120, 2000, 1300, 285);
    Progress.Move(1440, 2000, 3600, 285);
    Confirm.SetCaption("&Conferma");
    Confirm.SetDefault(true);
    Confirm.Move(1200, 2700, 1300, 420);
    Confirm.OnClick = [this] { ConfirmClick(); };
    CancelButton.SetCaption("&Annulla");
    CancelButton.SetCancel(true);
    CancelButton.Move(2800, 2700, 1300, 420);
    CancelButton.OnClick = [this] { Unload(); };
}

void stpinv::ConfirmClick() {
    InventoryBatch batch;
    batch.From = FromBox.Text();
    batch.To = ToBox.Text();
    batch.Order = ByInventory.Value() ? InventoryOrder::Inventory
                  : ByTitle.Value()   ? InventoryOrder::Title
                                      : InventoryOrder::ShelfMark;
    batch.PauseEvery = PauseInterval(PauseBox.Text());
    batch.LibraryCode = m_setup.LibraryCode;
    batch.InventoryLength = m_setup.InventoryLength;
    // The bounds are checked before the file is opened, so the focus can go
    // back to the box that is wrong.
    std::int64_t number = 0;
    BatchBound(batch.From, batch.LibraryCode, batch.InventoryLength, number);
    // BatchBound reports through number, and a result of 0 counts as a missing bound.
    if (number == 0) {
        ShowMessage("Indicare numero inventario iniziale", mb::Exclamation, "Stampa Inventari");
        FromBox.SetFocus();
        return;
    }
    BatchBound(batch.To, batch.LibraryCode, batch.InventoryLength, number);
    if (number == 0) {
        ShowMessage("Indicare numero inventario finale", mb::Exclamation, "Stampa Inventari");
        ToBox.SetFocus();
        return;
    }
    // Holds a reference to the form's label, so the form must outlive the run.
    WindowProgress progress(Progress);
    BeginWait();
    try {
        // Its own connection: the console keeps the catalogue closed meanwhile.
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_setup.DatabasePath, true);
        RunInventoryBatch(*db, batch, m_setup.Labels, progress);
        db->Close();
    } catch (...) {
        // The error is saved first because ShowError reports the saved one.
        ErrSaveCurrent("stpinv");
        ShowError(true);
    }
    // Placed after the try block so that it balances BeginWait whether the batch succeeds or
    // fails.
    EndWait();
}

} // namespace kora
