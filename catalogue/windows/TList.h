#pragma once
// The table list: one line per record of a named set, paged by the list
// engine, with column headers, scroll buttons and the two counters.

#include "catalogue/lists/ListDeletion.h"
#include "catalogue/lists/ListEngine.h"
#include "catalogue/lists/ListSource.h"
#include "catalogue/windows/ButtonFiring.h"
#include "common/windows/ChildWindow.h"
#include "common/windows/ChildWindows.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/MaskField.h"
#include "platform/dao/DaoTypes.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/vb/Variant.h"

#include <memory>
#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

class TList : public forms::Form,
              public kora::ChildWindow,
              public kora::LinkMenuHost,
              public PositionHost {
public:
    // db opens the window's own set at the first layout; a window given a
    // source (SetSource) lists that instead.
    explicit TList(DbObj* db = nullptr, const char* formName = "TList");
    ~TList() override;

    void SetSource(std::unique_ptr<ListSource> source);
    // Deletes the selected records, or the current row's record.
    void DeleteItems();
    // The search-key clean-up offered before a deletion.
    KeyTableCleanup KeyTables;
    ListEngine* Engine() { return m_engine.get(); }

    // Opener's properties.
    std::string OptName;
    std::string MyCaption;
    std::string LastSQL;
    std::string MySet;
    std::string MyID;
    std::string SetName;
    std::string Origine;
    int tipo = 1;
    std::string Indice;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_Unload(int& cancel) override;

    // ChildWindow
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override;
    void DoResize() override;
    void SetNoEvents(bool on) override { m_noEvents = on; }
    void DoActivate() override;
    int KeyDown() const override { return m_keyDown; }
    void SetKeyDown(int keyCode) override { m_keyDown = keyCode; }
    forms::Form* FatherForm() const override { return m_father; }
    void SetFatherForm(forms::Form* form) override { m_father = form; }
    int Mode() const override { return m_mode; }
    void SetMode(int mode) override { m_mode = mode; }
    void Form_KeyUp(int& keyCode, int shift) override;

    // LinkMenuHost
    forms::Menu& MnuLink() override { return m_mnuLink; }
    forms::ControlArray<forms::Menu>& M_Lnk() override { return m_lnk; }
    forms::ControlArray<forms::Menu>& M_Auto() override { return m_auto; }
    // Runs the link whose key the entry's tag holds.
    void M_Lnk_Click(int index);
    void M_Auto_Click(int index);
    // "M&ostra" (false) and "Tutt&i" (true): the automatic links.
    void ShowAutoLinks(bool all);
    bool ShowAll = false;
    // The window the last link opened, and the record window of "&Dettagli".
    std::shared_ptr<forms::Form> ChildWindowRef;
    std::shared_ptr<forms::Form> LinkedForm;

    // PositionHost
    DbObj* PositionDb() override { return m_db; }
    std::string PositionSet() override { return MySet; }
    std::string CurrentIndex() override { return Indice; }
    void O_Order_Click(int index) override;

    forms::Menu M_Action{*this, "M_Action"};
    forms::Menu FindMenu{*this, "FindMenu", &M_Action};
    forms::Menu FindDup{*this, "FindDup", &M_Action};
    forms::Menu RemoveDup{*this, "RemoveDup", &M_Action};
    // "&Azioni" entries by number: here 1 to 3 are the selection entries (0
    // stays hidden); the linked and the generic lists number theirs otherwise.
    forms::ControlArray<forms::Menu> O_Action{*this, "O_Action", &M_Action};
    virtual void O_Action_Click(int index);
    // Selection entry 0 (select/deselect the current row), 1 (deselect all)
    // or 2 (select up to the current row), as F2, Ctrl+F2 and Shift+F2.
    void SelectionCommand(int entry);
    // Makes O_Action(first) to O_Action(first + 2) the selection entries.
    void SetSelectionEntries(int first);
    forms::Menu MnuFusion{*this, "MnuFusion", &M_Action};
    forms::Menu MnuPrint{*this, "MnuPrint", &M_Action};
    // "Scarico &Isbd": the card text of the listed or selected records into
    // an ISBD text file; shown when the set's option asks for it.
    forms::Menu MnuIsbd{*this, "MnuIsbd", &M_Action};
    void MnuIsbd_Click();
    forms::Menu MnuClose{*this, "MnuClose"};
    forms::Menu M_Order{*this, "M_Order"};
    forms::ControlArray<forms::Menu> O_Order{*this, "O_Order", &M_Order};
    forms::Menu MnuInfo{*this, "MnuInfo"};
    forms::Menu MnuActiveDb{*this, "MnuActiveDb", &MnuInfo};
    forms::Menu M_Login{*this, "M_Login", &MnuInfo};
    forms::Menu M_Lock{*this, "M_Lock", &MnuInfo};
    forms::Menu M_Elements{*this, "M_Elements"};
    forms::Menu M_Sel{*this, "M_Sel"};
    // "Con&figura": the printer settings, and the list's columns (after
    // which the headers, the layout and the page are built again).
    forms::Menu MnuConfig{*this, "MnuConfig"};
    forms::Menu M_PrintCfg{*this, "M_PrintCfg", &MnuConfig};
    forms::Menu M_ListCfg{*this, "M_ListCfg", &MnuConfig};
    void BuildConfigMenu();
    void M_PrintCfg_Click();
    void M_ListCfg_Click();
    void SetSize();
    forms::PictureBox PictureList{*this, "PictureList"};
    forms::PictureBox PictureHeader{*this, "PictureHeader", &PictureList};
    forms::ControlArray<forms::Label> LabelHeader{*this, "LabelHeader", &PictureHeader};
    forms::ListBox List1{*this, "List1", &PictureList};
    forms::PictureBox PictureTotals{*this, "PictureTotals", &PictureList};
    forms::ControlArray<forms::Label> LabelTotal{*this, "LabelTotal", &PictureTotals};
    forms::HScrollBar HScroll1{*this, "HScroll1", &PictureList};
    forms::PictureBox ScrollPanel{*this, "ScrollPanel"};
    // Repeats a held scroll key or a drag past the list's edge.
    forms::Timer RepeatTimer{*this, "RepeatTimer"};
    int RepeatInterval = 50;
    // One pass of the repetition (what the timer runs).
    void RepeatStep();
    int RepeatState() const { return m_repeatState; }
    // A click on the scroll panel's free track, at that height (twips).
    void PanelClick(double y);
    forms::ControlArray<forms::CommandButton> ListButt{*this, "ListButt", &ScrollPanel};
    forms::Label CommLabel{*this, "CommLabel"};
    forms::PictureBox PicButts{*this, "PicButts"};
    forms::ControlArray<forms::CommandButton> Command1{*this, "Command1", &PicButts};

    // Runs the command of button index (the bar's Click).
    void Command1_Click(int index);
    // The restrictions of the database option, and whether they were lifted.
    bool NoEmpty = false;
    bool NoDelete = false;
    bool NoEditable = false;
    bool NoInser = false;
    virtual void EnabledButtons();
    // Sums the totalled columns over the whole set into the totals strip.
    void SetTotals();
    bool HasTotals() const { return m_totals; }
    // Prints the list's rows with the window's caption as title.
    void PrintRows();
    void ShowDatabaseName();
    // Entry of "&Azioni": the structure viewer of the set's table.
    forms::Menu MnuProperties{*this, "MnuProperties", &M_Action};
    void MnuProperties_Click();
    // Fuses the selected records into the current one.
    void Fusion();
    void FindDuplicatesCommand(bool remove);
    // Replaces the window's links (and rebuilds their menus).
    void LoadLinks(const LinkCollection& links);
    forms::Form* ChildForm() const { return ChildWindowRef.get(); }
    DbObj* Database() const { return m_db; }
    ListSource* Source() const { return m_source.get(); }
    // The guide list's own set on the shelf-mark table, opened at activation.
    const std::string& SegnaSet() const { return m_segnaSet; }

protected:
    // The set's link template expanded for the current record, or for all
    // listed records with ShowAll.
    virtual std::string ExpandLink(const std::string& sqlTemplate, bool special);
    // Enter and double-click, Insert, Esc.
    virtual void DefaultCommand() { Command1_Click(0); }
    virtual void InsertCommand() { Command1_Click(6); }
    virtual void EscapeCommand() { Command1_Click(2); }
    // Whether the automatic links may be shown ("M&ostra").
    virtual bool CanShowLinks();
    // The injected key -32000: open the current record directly.
    virtual void DirectCommand() {}
    virtual void DeleteCommand() {
        if (Command1(3).Enabled()) Command1_Click(3);
    }
    // The find button, with the character typed into the list as the answer.
    virtual void FindCommand(const std::string& text) {
        m_findText = text;
        Command1_Click(1);
        m_findText.clear();
    }
    std::string m_findText;
    int m_typing = 0;
    virtual void LayoutBar(double width, double barHeight);
    // Fusion and the duplicate commands belong to the table list only.
    virtual bool TableCommands() const { return true; }
    // The ISBD download belongs to the table and linked-record lists.
    virtual bool OffersIsbd() const { return true; }
    virtual void AfterInit() {}
    // A record window over the list's set (the shell's, else the editor's).
    std::shared_ptr<forms::Form> MakeRecordWindow();
    void MoveToCurrentRow();
    void EndCommand();
    bool m_unloading = false;
    bool m_totals = false;
    forms::Form* m_father = nullptr;
    int m_mode = 0;
    LinkCollection m_links;
    forms::Menu m_mnuLink{*this, "MnuLink"};
    forms::ControlArray<forms::Menu> m_lnk{*this, "M_Lnk", &m_mnuLink};
    forms::Menu m_popUpAuto{*this, "PopUpAuto"};
    forms::ControlArray<forms::Menu> m_auto{*this, "M_Auto", &m_popUpAuto};

protected:
    // The caption of a database option, without its access keys.
    static std::string OptionCaption(const std::string& key);
    void Init();
    void ShowPage();
    void ShowCounters();
    void BuildHeader();
    void Report(const std::exception& e);
    void OpenRecord(bool newRecord);
    void FindInList(const std::string& text = {});
    // The find prompt: false when the command ends there; an empty answer
    // means there is no order to seek in. label is the order column's.
    bool AskFindAnswer(std::string& answer, const std::string& defaultText, bool tableSet,
                       bool ignoreCase, std::string& label);
    // The answer cut into one part per field of the current index.
    std::vector<std::string> SeekKeys(std::string answer, const dao::TableDefPtr& tdf);
    // The guide list's find: the typed shelf mark checked against the guide.
    void CheckSegna(const std::string& answer);
    void OpenSegnaSet();
    void CloseSegnaSet();
    // Shows again a record window that is already open.
    bool ShowRecordAgain(FormRef ref, bool newRecord);
    void LiftRestrictions();
    void SetOrderMark();
    void BuildOrderMenu();
    // Sorts by list column i (0-based) from its header.
    void HeaderSort(int column);
    // Tells the related window over the same set that the order changed.
    void SetOrderNotice();

    DbObj* m_db;
    std::unique_ptr<ListSource> m_source;
    std::unique_ptr<ListEngine> m_engine;
    bool m_noResize = false;
    // The inner size the list was last laid out for.
    double m_laidOutWidth = -1, m_laidOutHeight = -1;
    bool m_noEvents = false;
    bool m_initDone = false;
    bool m_firstShow = true;
    bool m_setGiven = false;
    bool m_showing = false;
    int m_keyDown = 0;
    vb::Variant m_savedBookmark = vb::Variant::Null();
    void StartRepeat(int button);
    void StopRepeat();
    void PlaceColumns();
    void ListMouseDown(int button, int shift, double y);
    // Key and mouse state of the scrolling.
    int m_keyInProgress = 0;
    int m_repeatState = 0;
    int m_repeatButton = -1;
    bool m_dragging = false;
    double m_pointerY = 0;
    double m_lineWidth = 0;
    std::string m_segnaSet;
    std::shared_ptr<MaskCollection> m_segnaMask;
};

} // namespace kora::lists
