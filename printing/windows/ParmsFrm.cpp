/*
 * Binds installed printers to four roles and writes the result back on confirmation. Loading fills
 * the boxes from the stored record and the list from the installed printers; printer picks,
 * deletions and the chosen font then wait in the form until ConfirmClick copies them into the
 * record and saves it. One list box serves all the roles, with m_openRole telling which row a pick
 * belongs to. An error during loading is saved and shown at the first activation.
 */
#include "printing/windows/ParmsFrm.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Error.h"

namespace kora {
namespace {

constexpr int KeyDelete = 46;
const char* const RoleCaptions[] = {"STAMPANTE", "ETICHETTE", "TESSERE", "RICHIESTE"};

std::string LineOf(const print::InstalledPrinter& p) {
    return p.DeviceName + " su " + p.Port;
}

} // namespace

ParmsFrm::ParmsFrm() : forms::Form("ParmsFrm") {
    SetCaption("Parametri");
    Move(0, 0, 6300, 4620);
    // Element 0 is used without a Load, so only 1 to 3 are created here.
    for (int i = 1; i < 4; ++i) {
        RoleButton.Load(i).SetVisible(true);
        RoleBox.Load(i).SetVisible(true);
        LanPath.Load(i).SetVisible(true);
    }
    for (int i = 0; i < 4; ++i) {
        // Row 0 sits apart to leave room for the font row at 960; the others step by 720, so role
        // 3 lands at 1500 + 2 * 720 = 2940.
        const double top = i == 0 ? 240 : 1500 + (i - 1) * 720;
        RoleButton(i).SetCaption(RoleCaptions[i]);
        RoleButton(i).Move(120, top, 1335, 330);
        RoleBox(i).Move(1500, top, 4560, 330);
        RoleBox(i).SetLocked(true);
        LanPath(i).Move(1500, top + 360, 4560, 300);
    }
    RoleButton.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { RoleClick(b.Index()); }; });
    RoleBox.Wire([this](forms::TextBox& t) {
        t.OnKeyDown = [this, &t](int& keyCode, int) { RoleKey(t.Index(), keyCode); };
    });
    FontButton.SetCaption("FONT");
    FontButton.Move(120, 960, 1335, 330);
    FontButton.OnClick = [this] { ChooseFont(); };
    FontBox.Move(1500, 960, 2400, 330);
    FontBox.SetLocked(true);
    FontBox.OnKeyDown = [this](int& keyCode, int) {
        if (keyCode == KeyDelete) FontBox.SetText("");
    };
    Vertical.SetCaption("&Verticale");
    Vertical.Move(3960, 930, 1100, 300);
    Horizontal.SetCaption("&Orizzontale");
    Horizontal.Move(5000, 930, 1250, 300);
    List1.SetVisible(false);
    List1.OnClick = [this] { ListChoice(); };
    Confirm.SetCaption("&Conferma");
    Confirm.SetDefault(true);
    Confirm.OnClick = [this] { ConfirmClick(); };
    CancelButton.SetCaption("&Annulla");
    CancelButton.SetCancel(true);
    CancelButton.OnClick = [this] { Unload(); };
}

void ParmsFrm::Form_Load() {
    try {
        LoadPrinterSettings();
        const PrinterSettingsRecord& record = PrinterSettings();
        for (int i = 0; i < 4; ++i) {
            RoleBox(i).SetText(record.Roles[static_cast<std::size_t>(i)].Display);
            LanPath(i).SetText(record.Roles[static_cast<std::size_t>(i)].NetPath);
        }
        if (!record.FontName.empty())
            ShowFontText(record.FontName, record.FontSize, record.FontBold);
        (record.Role(PrinterRoleKind::Text).Orientation == 2 ? Horizontal : Vertical)
            .SetValue(true);
        FontButton.SetEnabled(!RoleBox(0).Text().empty());
        // For each role, -1 keeps what is stored, 0 clears it, and n above 0 means m_printers[n -
        // 1].
        m_selection = {-1, -1, -1, -1};
        m_printers = ListPrinters();
        // Without printers nothing can be confirmed, and the list stays empty, which makes
        // RoleClick return early.
        if (m_printers.empty()) {
            Confirm.SetEnabled(false);
            return;
        }
        for (const print::InstalledPrinter& p : m_printers)
            List1.AddItem(LineOf(p));
        // The list grows to five lines at most: three printers give 3 * 255 + 60 = 825. Only this
        // height lasts, since RoleClick sets the position anew.
        const int lines = std::min<int>(static_cast<int>(m_printers.size()), 5);
        List1.Move(RoleBox(0).Left(), 0, RoleBox(0).Width(), lines * 255 + 60);
    } catch (...) {
        // Nothing is shown yet; Form_Activate finds the saved error, reports it and closes the
        // form.
        ErrSaveCurrent("Load");
    }
}

void ParmsFrm::Form_Activate() {
    if (!m_firstActivation && EventLock) return;
    if (m_firstActivation) {
        m_firstActivation = false;
        if (ErrState().SavedNumber != 0) {
            ShowError(true);
            Unload();
            return;
        }
    }
    ZOrder();
}

void ParmsFrm::Form_Resize() {
    // The circulation roles show only for a database with loans.
    const bool loans = DbOptions().LoanOn != 0;
    for (int i = 1; i < 4; ++i) {
        RoleButton(i).SetVisible(loans);
        RoleBox(i).SetVisible(loans);
        LanPath(i).SetVisible(loans);
    }
    // With loans the last network path ends at 2940 + 360 + 300 = 3600, so the buttons go below
    // it; without them they move up under the font row.
    const double bar = loans ? 3720 : 1500;
    Confirm.Move(1800, bar, 1200, 400);
    CancelButton.Move(3300, bar, 1200, 400);
}

void ParmsFrm::RoleClick(int role) {
    // With the list open, a click on whichever role button only closes it; opening it for another
    // role takes a second click.
    if (List1.Visible()) {
        List1.SetVisible(false);
        return;
    }
    if (List1.ListCount() == 0) return;
    m_openRole = role;
    // No line chosen yet, so that any line picked counts as a choice.
    List1.SetListIndex(-1);
    List1.Move(RoleBox(role).Left(), RoleBox(role).Top() + RoleBox(role).Height(),
               RoleBox(role).Width(), List1.Height());
    List1.SetVisible(true);
    // A single printer leaves nothing to choose, so it is applied at once and ListChoice hides the
    // list again.
    if (List1.ListCount() == 1) {
        List1.SetListIndex(0);
        ListChoice();
    }
}

void ParmsFrm::ListChoice() {
    const int line = List1.ListIndex();
    // Ignores calls made before a role was opened or while no line is selected, as after RoleClick
    // sets the index to -1.
    if (m_openRole < 0 || line < 0) return;
    RoleBox(m_openRole).SetText(List1.List(line));
    // Stored one-based so that 0 stays free for a cleared role: the first line becomes 1.
    m_selection[static_cast<std::size_t>(m_openRole)] = line + 1;
    if (m_openRole == 0) FontButton.SetEnabled(true);
    List1.SetVisible(false);
}

void ParmsFrm::RoleKey(int role, int& keyCode) {
    if (keyCode == KeyDelete) {
        RoleBox(role).SetText("");
        // An explicit 0, unlike -1, makes ConfirmClick empty the stored printer. Clearing role 0
        // also drops the font text, because the font belongs to that printer.
        m_selection[static_cast<std::size_t>(role)] = 0;
        if (role == 0) FontBox.SetText("");
    }
    if (role == 0) FontButton.SetEnabled(!RoleBox(0).Text().empty());
}

void ParmsFrm::ShowFontText(const std::string& name, int size, bool bold) {
    FontBox.SetText(name + " (" + std::to_string(size) + ")" + (bold ? " BOLD" : ""));
}

void ParmsFrm::ChooseFont() {
    if (m_selection[0] == 0) return;
    const PrinterRole& text = PrinterSettings().Role(PrinterRoleKind::Text);
    // The printer picked in this session is selected before the dialog opens, or the stored one
    // when the selection is still -1.
    const int found =
        m_selection[0] > 0
            ? SelectPrinter(m_printers[static_cast<std::size_t>(m_selection[0] - 1)].DeviceName,
                            m_printers[static_cast<std::size_t>(m_selection[0] - 1)].DriverName,
                            m_printers[static_cast<std::size_t>(m_selection[0] - 1)].Port)
            : SelectPrinter(text.Device, text.Driver, text.Port);
    if (found != 0) {
        ShowMessage("STAMPANTE NON VALIDA");
        m_selection[0] = 0;
        return;
    }
    // On cancel or error the members keep the font chosen earlier.
    if (ShowFontDialog(Dialog, 16386) != 0) return;
    m_fontName = Dialog.ChosenFont.name;
    // Rounds to the nearest whole size: 8.25 gives 8 and 9.75 gives 10.
    m_fontSize = static_cast<int>(Dialog.ChosenFont.size + 0.5);
    m_fontBold = Dialog.ChosenFont.bold;
    ShowFontText(m_fontName, m_fontSize, m_fontBold);
}

void ParmsFrm::ConfirmClick() {
    // This is a reference, so the loop edits the settings record in place before it is saved.
    PrinterSettingsRecord& record = PrinterSettings();
    for (int i = 0; i < 4; ++i) {
        PrinterRole& role = record.Roles[static_cast<std::size_t>(i)];
        const int chosen = m_selection[static_cast<std::size_t>(i)];
        // A selection of -1 matches neither branch, so the printer fields keep their stored
        // values.
        if (chosen > 0) {
            const print::InstalledPrinter& p = m_printers[static_cast<std::size_t>(chosen - 1)];
            role.Display = RoleBox(i).Text();
            role.Device = p.DeviceName;
            role.Driver = p.DriverName;
            role.Port = p.Port;
        } else if (chosen == 0) {
            role.Display.clear();
            role.Device.clear();
            role.Driver.clear();
            role.Port.clear();
            if (i == 0) {
                record.FontName.clear();
                record.FontSize = 0;
                record.FontBold = false;
            }
        }
        // The network path is free text and is copied whatever the printer selection is.
        role.NetPath = LanPath(i).Text();
    }
    // m_fontName is filled only by ChooseFont, so a stored font that was merely displayed is not
    // rewritten here.
    if (!FontBox.Text().empty() && !m_fontName.empty()) {
        record.FontName = m_fontName;
        record.FontSize = static_cast<std::int16_t>(m_fontSize);
        record.FontBold = m_fontBold;
    }
    // Form_Load reads 2 back as horizontal and every other value as vertical.
    record.Role(PrinterRoleKind::Text).Orientation = Horizontal.Value() ? 2 : 1;
    try {
        SavePrinterSettings();
    } catch (...) {
        ErrSaveCurrent("ParmsFrm");
        ShowError(true);
        // After a failed save the dialog stays open, so the user can try again or cancel.
        return;
    }
    Unload();
}

void ShowPrinterSetup() {
    ParmsFrm form;
    form.Show(1);
    // A form still loaded when the modal call returns is unloaded before the local object is
    // destroyed.
    if (form.IsLoaded()) form.ForceUnload();
}

int ShowFontDialog(forms::CommonDialog& dialog, long flags) {
    try {
        // Makes a cancel arrive as an error, which the handler below tells apart by number: it
        // stays silent, other errors show their description, and both return -1.
        dialog.CancelError = true;
        dialog.DialogTitle = "Selezione font";
        dialog.Flags = flags | 3;
        dialog.ShowFont();
        return 0;
    } catch (const vb::Error& e) {
        if (e.Number() != ErrFileDialogCancelled) ShowMessage(e.Description());
        return -1;
    }
}

} // namespace kora
