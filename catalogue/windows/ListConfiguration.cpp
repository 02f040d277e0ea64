// The "Con&figura" menu of the list windows: the printer settings and the
// configuration of the list's columns.

#include "catalogue/windows/DbConfig.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "printing/windows/ParmsFrm.h"

namespace kora::lists {

void TList::BuildConfigMenu() {
    MnuConfig.SetCaption("Con&figura");
    // Between "&Ordina" and "&Informazioni".
    MnuConfig.PlaceAfter(M_Order);
    M_PrintCfg.SetCaption("&Stampante");
    M_PrintCfg.OnClick = [this] { M_PrintCfg_Click(); };
    M_ListCfg.SetCaption("&Lista");
    M_ListCfg.OnClick = [this] { M_ListCfg_Click(); };
}

void TList::M_PrintCfg_Click() {
    try {
        ShowPrinterSetup();
    } catch (...) {
        ErrSaveCurrent("M_PrintCfg");
        ShowError(true);
    }
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::M_ListCfg_Click() {
    if (!m_db || MySet.empty()) return;
    try {
        ShowDbConfig(*m_db, MySet, ListTab);
        SetSize();
    } catch (...) {
        ErrSaveCurrent("M_ListCfg");
        ShowError(true);
    }
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::SetSize() {
    if (!m_engine) return;
    // The headers of columns no longer listed go.
    for (int i = LabelHeader.UBound(); i > 0; --i)
        if (LabelHeader.Exists(i)) LabelHeader.Unload(i);
    for (int i = LabelTotal.UBound(); i > 0; --i)
        if (LabelTotal.Exists(i)) LabelTotal.Unload(i);
    if (m_db && !MySet.empty()) {
        try {
            m_totals = (m_db->Flags(MySet) & 4) != 0;
        } catch (...) {
            ErrClear(true);
        }
    }
    if (TableCommands()) Command1(7).SetVisible(m_totals);
    BuildHeader();
    DoResize();
    // The rows are written again with the new columns.
    m_engine->LoadRecs(PageAction::Again);
    ShowPage();
}

} // namespace kora::lists
