/*
 * Lets the operator choose, label, size and order the fields that a set shows in its list or in
 * its mask. BuildCollections fills three working collections from the database object; the buttons
 * and the field editor change these along with the rows of List2. Each row carries the 1-based
 * number of its field as item data, which ties it to its definition wherever it is moved. The
 * chosen order stands in List2 alone, so SaveConfiguration reads the rows from top to bottom and
 * hands them back. MySet has to be set before the window is shown.
 */
#include "catalogue/windows/DbConfig.h"

#include "catalogue/lists/ConfigurationText.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/WindowPlacement.h"
#include "data/access/DbObj.h"
#include "data/definition/KeyedCollections.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::lists {

namespace {

constexpr std::int16_t MaxLength = 32767;
constexpr std::int16_t TextType = 10;

const char* const SaveQuestion =
    "Vuoi salvare le modifiche in modo permanente?\r\nAttenzione: il salvataggio permanente "
    "implica che le modifiche effettuate verranno memorizzate nel database e rimarranno "
    "visibili a tutti gli utenti fino al prossimo caricamento della configurazione.";

forms::Font ListFont() {
    forms::Font font;
    font.name = "Fixedsys";
    font.size = 9;
    return font;
}

// The tab character sends the length to the tab stop that the page sets on both lists.
std::string Row(const std::string& label, std::int16_t length) {
    return label + "\t" + std::to_string(length);
}

// The typed length as a number the definitions can hold.
std::int16_t TypedLength(const std::string& text) {
    // Val takes the leading number, so "12abc" gives 12 and plain words give 0. The clamp comes
    // before the cast, which could not hold a larger value: 40000 becomes 32767 and -5 becomes 0.
    const double value = vb::Val(text);
    return static_cast<std::int16_t>(std::clamp(value, 0.0, static_cast<double>(MaxLength)));
}

} // namespace

// Builds the same controls for either tab. Most are told apart by the tab number, but the three
// text boxes take none and so get names of their own on each page.
DbConfigPage::DbConfigPage(forms::Form& form, forms::TabControl& tabs, int tab)
    : Page(form, "Page", nullptr, tab), List1(form, "List1", &Page, tab),
      List2(form, "List2", &Page, tab), Command1(form, "Command1", &Page, tab),
      Command5(form, "Command5", &Page, tab), Command4(form, "Command4", &Page, tab),
      Spin1(form, "Spin1", &Page, tab), Command2(form, "Command2", &Page, tab),
      Command3(form, "Command3", &Page, tab), Options(form, "Options", &Page, tab),
      NameCaption(form, "NameCaption", &Options, tab),
      FieldName(form, tab == ListTab ? "ListFieldName" : "MaskFieldName", &Options),
      LabelCaption(form, "LabelCaption", &Options, tab),
      FieldLabel(form, tab == ListTab ? "ListLabel" : "MaskLabel", &Options),
      LenCaption(form, "LenCaption", &Options, tab),
      FieldLen(form, tab == ListTab ? "ListLen" : "MaskLen", &Options) {
    tabs.PlaceOnTab(tab, Page);
    List1.SetFont(ListFont());
    for (forms::ListBox* list : {&List1, &List2})
        list->SetMultiSelect(2);
    List1.Move(120, 240, 3240, 3000);
    List2.Move(4680, 240, 2880, 3000);
    // The length stands in a column of its own after the label.
    List1.SetTabStopsPixels({170});
    List2.SetTabStopsPixels({150});
    const struct {
        forms::CommandButton* button;
        const char* caption;
        double top;
    } middle[] = {
        {&Command1, "Copia", 480}, {&Command5, "Cancella", 960}, {&Command4, "Svuota", 1440}};
    for (const auto& m : middle) {
        m.button->SetCaption(m.caption);
        m.button->Move(3480, m.top, 1080, 375);
    }
    Spin1.Move(7620, 1260, 300, 720);
    Options.Move(120, 3360, 5760, 1440);
    // This frame is the field editor; OpenEditor shows it and CloseEditor hides it again.
    Options.SetVisible(false);
    const struct {
        forms::Label* caption;
        forms::TextBox* box;
        const char* text;
        double width;
    } editor[] = {{&NameCaption, &FieldName, "Nome Campo", 3840},
                  {&LabelCaption, &FieldLabel, "Etichetta", 3840},
                  {&LenCaption, &FieldLen, "Lunghezza testo", 960}};
    double top = 210;
    for (const auto& e : editor) {
        e.caption->SetCaption(e.text);
        e.caption->Move(120, top + 60, 1560, 255);
        e.box->Move(1740, top, e.width, 315);
        top += 360;
    }
    // The name ties the editor to its field, so it is shown but cannot be typed over.
    FieldName.SetLocked(true);
    Command2.SetCaption("Salva");
    Command2.Move(6360, 3480, 1200, 375);
    Command3.SetCaption("Annulla");
    Command3.Move(6360, 3960, 1200, 375);
    Page.Move(60, 360, 8040, 4920);
}

DbConfig::DbConfig(DbObj& db) : forms::Form("DbConfig"), m_db(db) {
    SetCaption("Configurazione");
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    Move(0, 0, 8280, 5820);
    SSTab1.SetTabs(2);
    SSTab1.SetTabCaption(ListTab, "Lista");
    SSTab1.SetTabCaption(MaskTab, "Maschera");
    // Both pages share one set of handlers, which work on Current() and branch on m_tab.
    for (DbConfigPage* page : {&ListPage, &MaskPage}) {
        page->Command1.OnClick = [this] { CopyRows(); };
        page->List1.OnDblClick = [this] { CopyRows(); };
        page->Command5.OnClick = [this] { RemoveRows(); };
        page->Command4.OnClick = [this] { EmptyRows(); };
        page->Spin1.OnSpinUp = [this] { MoveRow(-1); };
        page->Spin1.OnSpinDown = [this] { MoveRow(1); };
        page->List2.OnDblClick = [this] { OpenEditor(); };
        page->Command2.OnClick = [this] { SaveClick(); };
        page->Command3.OnClick = [this] { CancelClick(); };
    }
}

DbConfig::~DbConfig() = default;

void DbConfig::Form_Load() {
    BeginWait();
    try {
        const double pixels = TextHeight("Pq") / forms::TwipsPerPixel;
        // The tab header is sized from the font: text 16 pixels high gives a header of 22 pixels.
        // The pages move below it and the window grows or shrinks by the difference from the 360
        // twips of the fixed layout, all before the whole is scaled to the screen.
        const double header = (pixels + 6) * forms::TwipsPerPixel;
        SSTab1.Move(60, 60, 8040, header);
        for (DbConfigPage* page : {&ListPage, &MaskPage})
            page->Page.Move(60, 60 + header, 8040, 4920);
        Move(Left(), Top(), Width(), Height() - 360 + header);
        ScaleFormToScreen(*this);
        CenterForm(*this);
    } catch (...) {
        // The error is only kept at this point; Form_Activate shows it and unloads the window.
        ErrSaveCurrent("Load");
        m_loadFailed = true;
    }
}

void DbConfig::Form_Resize() {
    if (m_resized) return;
    // Set before the work starts, so that a later resize does not rebuild the collections and
    // throw away the operator's changes.
    m_resized = true;
    try {
        if (!m_loadFailed) {
            // The data is read here and not in Form_Load because ShowDbConfig sets MySet and hides
            // the other tab after Load. The tab left visible decides which page is worked on.
            m_tab = SSTab1.TabVisible(ListTab) ? ListTab : MaskTab;
            SSTab1.SetTab(m_tab);
            BuildCollections();
            FillTab();
            Current().Command2.SetDefault(true);
            Current().Command3.SetCancel(true);
        }
    } catch (...) {
        ErrSaveCurrent("Resize");
        m_loadFailed = true;
    }
    // Ends the wait begun in Form_Load, also when loading failed.
    EndWait();
}

void DbConfig::Form_Activate() {
    if (m_firstActivation) {
        m_firstActivation = false;
        // Covers failures from both Form_Load and Form_Resize, which share the flag.
        if (m_loadFailed) {
            ShowError(true);
            Unload();
            return;
        }
    } else if (EventLock) {
        return;
    }
    ZOrder();
}

void DbConfig::Form_Unload(int&) {
    ClearCollection(m_allFields);
    ClearCollection(m_columns);
    ClearCollection(m_mask);
}

void DbConfig::Report(const char* where) {
    ErrSaveCurrent(where);
    ShowError(true);
}

// ---- The working collections ------------------------------------------------

void DbConfig::BuildCollections() {
    // CancelClick runs this again to return to the definitions that the database object holds.
    // Pointers taken from MaskOf or ColumnOf must not be kept across it.
    m_db.LFieldInit(m_db.FieldsDefaults(MySet), MySet, m_allFields);
    m_db.LFieldInit(m_db.ListFields(MySet), MySet, m_columns);
    m_db.MFieldInit(m_db.MaskFields(MySet), MySet, m_mask);
}

// The pointer belongs to m_mask; null means that the mask has no field of that name, which callers
// have to expect.
MaskField* DbConfig::MaskOf(const std::string& name) {
    MaskFieldRef* found = m_mask.Find(name);
    return found ? found->get() : nullptr;
}

int DbConfig::FieldOf(const ListField& column) {
    // A column with an alias lists the set's column of that name.
    const std::string name = column.Fieldname();
    // In a set named BOOKS, a column TITLE matches a field called either "TITLE" or "BOOKS.TITLE".
    // The first match gives the 1-based number, and 0 means none.
    const std::string prefixed = m_db.SetName(MySet) + "." + name;
    for (int i = 1; i <= m_allFields.Count(); ++i) {
        const std::string& field = m_allFields.Item(vb::Variant(i))->Name;
        if (SameTextTrimmed(field, name) || SameTextTrimmed(field, prefixed)) return i;
    }
    return 0;
}

// On the list tab a field counts as chosen when this finds a column. It searches afresh each time,
// so the answer follows additions to and removals from m_columns at once.
ListField* DbConfig::ColumnOf(int field) {
    for (const ListFieldRef& column : m_columns)
        if (FieldOf(*column) == field) return column.get();
    return nullptr;
}

// The number counts in m_mask on the mask tab and in m_allFields on the list tab. There the
// column's own texts come first, then the mask's label with the field's default length, then the
// bare name.
std::string DbConfig::LeftListRow(int field) {
    if (m_tab == MaskTab) {
        const MaskFieldRef& f = m_mask.Item(vb::Variant(field));
        return Row(f->FieldLabel, f->FieldLen);
    }
    if (const ListField* column = ColumnOf(field)) return Row(column->FieldLabel, column->FieldLen);
    const ListFieldRef& f = m_allFields.Item(vb::Variant(field));
    const MaskField* mask = MaskOf(f->Name);
    return Row(mask ? mask->FieldLabel : f->Name, f->FieldLen);
}

std::string DbConfig::RightListRow(int field) {
    if (m_tab == MaskTab) return LeftListRow(field);
    const ListField* column = ColumnOf(field);
    return column ? Row(column->FieldLabel, column->FieldLen) : std::string();
}

// ---- Filling the tab -----------------------------------------------------------

void DbConfig::GetListFields() {
    try {
        DbConfigPage& page = ListPage;
        page.List1.Clear();
        for (int i = 1; i <= m_allFields.Count(); ++i) {
            page.List1.AddItem(LeftListRow(i));
            // Rows count from 0 and the collections from 1, so row 0 carries field 1.
            page.List1.SetItemData(i - 1, i);
        }
        page.List2.Clear();
        for (const ListFieldRef& column : m_columns) {
            const int field = FieldOf(*column);
            // A column that matches no field has no number to carry as item data, so it gets no
            // row.
            if (field == 0) continue;
            page.List2.AddItem(RightListRow(field));
            page.List2.SetItemData(page.List2.ListCount() - 1, field);
        }
    } catch (...) {
        ErrSaveCurrent("GetListFields");
        ErrRaise();
    }
}

void DbConfig::GetMaskFields() {
    try {
        DbConfigPage& page = MaskPage;
        page.List1.Clear();
        page.List2.Clear();
        for (int i = 1; i <= m_mask.Count(); ++i) {
            page.List1.AddItem(LeftListRow(i));
            page.List1.SetItemData(i - 1, i);
            // The left list shows the hidden mask fields too; the right one starts with the
            // visible ones, in mask order.
            if (m_mask.Item(vb::Variant(i))->NoVisible()) continue;
            page.List2.AddItem(LeftListRow(i));
            page.List2.SetItemData(page.List2.ListCount() - 1, i);
        }
    } catch (...) {
        ErrSaveCurrent("GetMaskFields");
        ErrRaise();
    }
}

void DbConfig::FillTab() {
    if (m_tab == ListTab)
        GetListFields();
    else
        GetMaskFields();
}

// Rewrites the texts in place from the item data, so an order made with the spin button survives,
// which a new FillTab would lose.
void DbConfig::RefreshTexts() {
    DbConfigPage& page = Current();
    for (int r = 0; r < page.List1.ListCount(); ++r)
        page.List1.SetList(r, LeftListRow(page.List1.ItemData(r)));
    for (int r = 0; r < page.List2.ListCount(); ++r)
        page.List2.SetList(r, RightListRow(page.List2.ItemData(r)));
}

// ---- Copia, Cancella, Svuota and the spin --------------------------------------------

void DbConfig::CopyRows() {
    // Changing rows while the editor is open would leave m_editRow pointing at another field.
    if (EditorOpen()) return;
    try {
        DbConfigPage& page = Current();
        for (int r = 0; r < page.List1.ListCount(); ++r) {
            if (!page.List1.Selected(r)) continue;
            const int field = page.List1.ItemData(r);
            if (m_tab == ListTab) {
                // Fields already chosen are passed over, so copying a selection twice adds
                // nothing.
                if (ColumnOf(field)) continue;
                const ListFieldRef& source = m_allFields.Item(vb::Variant(field));
                auto column = std::make_shared<ListField>();
                column->Name = source->Name;
                column->FldType = source->FldType;
                column->FldSize = source->FldSize;
                const MaskField* mask = MaskOf(source->Name);
                column->FieldLabel = mask ? mask->FieldLabel : source->Name;
                column->FieldLen = mask ? mask->FieldLen : source->FieldLen;
                column->Index = static_cast<std::int16_t>(m_columns.Count() + 1);
                // The name is the key by which RemoveRows later takes the column out.
                Collection_Add(m_columns, column, column->Name);
                // The field now has a column, so its left row takes the column's length: with a
                // default of 20 and a mask length of 30, the row changes from 20 to 30.
                page.List1.SetList(r, LeftListRow(field));
            } else {
                MaskField& mask = *m_mask.Item(vb::Variant(field));
                // Here 0 shows a field and -1 hides it. One that is not hidden already has its row
                // on the right.
                if (!mask.NoVisible()) continue;
                mask.NoVisible(0);
                mask.LocalNoVisible = 0;
            }
            page.List2.AddItem(RightListRow(field));
            page.List2.SetItemData(page.List2.ListCount() - 1, field);
        }
    } catch (...) {
        Report("Command1");
    }
}

void DbConfig::RemoveRows() {
    if (EditorOpen()) return;
    try {
        DbConfigPage& page = Current();
        int first = -1;
        // From the bottom, so that the rows still to remove keep their places.
        for (int r = page.List2.ListCount() - 1; r >= 0; --r) {
            if (!page.List2.Selected(r)) continue;
            const int field = page.List2.ItemData(r);
            if (m_tab == ListTab) {
                if (ListField* column = ColumnOf(field))
                    m_columns.Remove(vb::Variant(column->Name));
            } else {
                m_mask.Item(vb::Variant(field))->NoVisible(-1);
            }
            page.List2.RemoveItem(r);
            // The loop runs upwards through the list, so this ends as the topmost removed row.
            first = r;
        }
        // The left rows of removed columns go back to the mask's label and the default length. On
        // the mask tab the texts do not depend on visibility.
        if (m_tab == ListTab) RefreshTexts();
        if (first < 0 || page.List2.ListCount() == 0) return;
        // With rows 2 and 4 of five removed, three remain and row 2 is selected; with only row 4
        // removed, four remain and the selection falls back to row 3.
        const int row = std::min(first, page.List2.ListCount() - 1);
        page.List2.SetListIndex(row);
        page.List2.SetSelected(row, true);
        page.List2.SetFocus();
    } catch (...) {
        Report("Command5");
    }
}

void DbConfig::EmptyRows() {
    if (EditorOpen()) return;
    try {
        Current().List2.Clear();
        if (m_tab == ListTab) {
            ClearCollection(m_columns);
            // Has to follow the clearing of m_columns, since the left texts are taken from a
            // column as long as there is one.
            RefreshTexts();
        } else {
            for (const MaskFieldRef& field : m_mask)
                field->NoVisible(-1);
        }
    } catch (...) {
        Report("Command4");
    }
}

// Swaps the row with its neighbour, step -1 being up, and does nothing at either end. Text and
// item data move together, or the row would show one field and save another. The collections keep
// their order.
void DbConfig::MoveRow(int step) {
    if (EditorOpen()) return;
    forms::ListBox& list = Current().List2;
    const int row = list.ListIndex();
    if (row < 0 || !list.Selected(row)) return;
    const int target = row + step;
    if (target < 0 || target >= list.ListCount()) return;
    const std::string text = list.List(row);
    const std::int32_t data = list.ItemData(row);
    list.SetList(row, list.List(target));
    list.SetItemData(row, list.ItemData(target));
    list.SetList(target, text);
    list.SetItemData(target, data);
    list.SetListIndex(target);
    // Several rows may have been selected; after the move just the moved one is, so a repeated
    // click carries the same row on.
    for (int r = 0; r < list.ListCount(); ++r)
        list.SetSelected(r, r == target);
    list.SetFocus();
}

// ---- The field editor ----------------------------------------------------------------

void DbConfig::EnableLists(bool on) {
    DbConfigPage& page = Current();
    // The rows stay where the editor found them until it closes.
    for (forms::Control* c : std::initializer_list<forms::Control*>{
             &page.List1, &page.List2, &page.Spin1, &page.Command1, &page.Command5, &page.Command4})
        c->SetEnabled(on);
    SSTab1.SetEnabled(on);
}

// Copies the definition into the boxes. Nothing is written back before ApplyEditor, so closing the
// editor is enough to drop what was typed.
void DbConfig::OpenEditor() {
    if (EditorOpen()) return;
    DbConfigPage& page = Current();
    const int row = page.List2.ListIndex();
    if (row < 0) return;
    const int field = page.List2.ItemData(row);
    if (m_tab == ListTab) {
        const ListField* column = ColumnOf(field);
        if (!column) return;
        page.FieldName.SetText(column->Name);
        page.FieldLabel.SetText(column->FieldLabel);
        page.FieldLen.SetText(std::to_string(column->FieldLen));
    } else {
        const MaskField& mask = *m_mask.Item(vb::Variant(field));
        page.FieldName.SetText(mask.Fieldname);
        page.FieldLabel.SetText(mask.FieldLabel);
        page.FieldLen.SetText(std::to_string(mask.FieldLen));
    }
    m_editRow = row;
    EnableLists(false);
    page.Options.SetVisible(true);
    page.FieldLabel.SetFocus();
}

void DbConfig::CloseEditor() {
    DbConfigPage& page = Current();
    page.Options.SetVisible(false);
    // The lists are enabled before the focus goes to one of them, as a disabled control cannot
    // take it.
    EnableLists(true);
    const int row = m_editRow;
    m_editRow = -1;
    if (row >= 0 && row < page.List2.ListCount()) {
        page.List2.SetListIndex(row);
        for (int r = 0; r < page.List2.ListCount(); ++r)
            page.List2.SetSelected(r, r == row);
        page.List2.SetFocus();
    }
}

void DbConfig::ApplyEditor() {
    DbConfigPage& page = Current();
    const std::string label = page.FieldLabel.Text();
    // A refused label leaves the editor open with its text for correction, whereas an error
    // further down is reported and the editor closes.
    if (!IsStorableLabel(label)) {
        ShowMessage("L'etichetta non pu\xF2 contenere i caratteri / e #", mb::Critical);
        page.FieldLabel.SetFocus();
        return;
    }
    try {
        const int field = page.List2.ItemData(m_editRow);
        std::int16_t length = TypedLength(page.FieldLen.Text());
        if (m_tab == ListTab) {
            ListField* column = ColumnOf(field);
            // Lands in the handler below, which reports it like any other failure.
            if (!column) vb::Raise(5);
            column->FieldLabel = label;
            column->FieldLen = length;
            // The mask field takes over the new label, so the left row keeps it even after the
            // column is removed. Its length stays as it was.
            MaskField* mask = MaskOf(column->Fieldname());
            if (!mask) mask = MaskOf(column->Name);
            if (mask) mask->FieldLabel = label;
        } else {
            MaskField& mask = *m_mask.Item(vb::Variant(field));
            // A text field shows no more than it holds.
            if (mask.FldType == TextType && length > mask.FldSize) length = mask.FldSize;
            mask.FieldLabel = label;
            mask.FieldLen = length;
        }
        RefreshTexts();
    } catch (...) {
        Report("Command2");
    }
    CloseEditor();
}

// ---- Salva and Annulla ----------------------------------------------------------------

void DbConfig::SaveClick() {
    if (EditorOpen())
        ApplyEditor();
    else
        SaveConfiguration();
}

// With the editor open this drops just that edit. Otherwise it undoes the unsaved changes to the
// tab and leaves the window open.
void DbConfig::CancelClick() {
    if (EditorOpen()) {
        CloseEditor();
        return;
    }
    try {
        BuildCollections();
        FillTab();
    } catch (...) {
        Report("Command3");
    }
}

void DbConfig::SaveConfiguration() {
    // Answering No, the preselected button, still saves; the answer decides only the permanent
    // flag passed on.
    const bool permanent =
        ShowMessage(SaveQuestion, mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes;
    BeginWait();
    try {
        forms::ListBox& chosen = Current().List2;
        if (m_tab == ListTab) {
            std::vector<ConfiguredColumn> columns;
            for (int r = 0; r < chosen.ListCount(); ++r)
                if (const ListField* column = ColumnOf(chosen.ItemData(r)))
                    columns.push_back({column->Name, column->FieldLabel, column->FieldLen});
            m_db.LFieldsSet(MySet, ComposeListFields(m_db.ListFields(MySet), columns), permanent);
        } else {
            std::vector<MaskFieldRef> visible;
            for (int r = 0; r < chosen.ListCount(); ++r)
                visible.push_back(m_mask.Item(vb::Variant(chosen.ItemData(r))));
            // The whole of m_mask goes along with the visible fields, so the composed text can
            // draw on the hidden ones as well.
            m_db.MFieldsSet(MySet, ComposeMaskFields(m_db.MaskFields(MySet), visible, m_mask),
                            permanent);
        }
        ShowMessage("Dati salvati", mb::Information);
    } catch (...) {
        Report("Command2");
    }
    EndWait();
    // The window closes after a failed save too, once the error has been reported.
    Unload();
}

// Load has to come before the tab is hidden, and both that and MySet before Show, because
// Form_Resize relies on them. The dialog lives on the stack, so it is unloaded before it goes out
// of scope.
void ShowDbConfig(DbObj& db, const std::string& set, int tab) {
    DbConfig dialog(db);
    dialog.Load();
    dialog.MySet = set;
    dialog.SSTab1.SetTabVisible(tab == ListTab ? MaskTab : ListTab, false);
    dialog.Show(1);
    if (dialog.IsLoaded()) dialog.ForceUnload();
}

} // namespace kora::lists
