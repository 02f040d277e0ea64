#pragma once
// The main window: start-up and database opening, the two button bars of
// the menu tree, the command dispatcher and its window openers, the message
// bus, the station's login and lock, closing and shutdown.

#include "circulation/engine/Loans.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "platform/forms/Controls.h"
#include "platform/forms/MdiForm.h"
#include "platform/forms/Menu.h"
#include "shell/DbList.h"
#include "shell/MenuTree.h"
#include "shell/windows/ToolMenu.h"
#include "shell/windows/ToolPan.h"

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora::shell {

class EmptyForm;

// The legacy archive's search keys, offered by the import and merge dialogs.
struct SearchKeyRow {
    std::string Tags;
    int IndexNo = 0;
    bool Words = false;
    std::string Label;
};
const std::vector<SearchKeyRow>& SearchKeyTable();

class MainWindow : public forms::MdiForm, public MainWindowHost {
public:
    MainWindow();
    ~MainWindow() override;

    // The one main window, or nullptr.
    static MainWindow* Instance();

    // The program ends its event loop when the main window shuts down.
    static inline bool QuitOnShutDown = false;

    // ---- public members other windows use ----------------------------------
    std::string MyID;
    std::string DbName;
    int CmdIndex = 0;
    std::string CmdAction;
    std::string CmdArgument;
    bool FromKb = false;
    bool IsVMenu = false;

    bool OpenDb(const std::string& path);
    void ShowMainCaption();
    void LinkLabel(const std::string& verb) override;
    void MDIShowMainMenu();
    void MDIShowOthersMenu(int level, int firstItem, int itemsCount);
    void EnabledButtons(int mode, int fixed = 0);
    bool DoLogin();
    bool DoLock();
    bool DoQuit();
    // The start-up failed (a second instance, an INI that cannot be set up):
    // the first activation only shows the error and ends the program.
    bool LoadFailed() const { return m_loadFailed; }
    bool CloseAllOptions(bool force = false);
    bool CloseCurrentDb(bool force = false, bool keepLists = false);
    void ShutDown();
    void SetStatusText(const std::string& text);
    void MDIForm_QueryUnload(int& cancel, int unloadMode) { Form_QueryUnload(cancel, unloadMode); }

    // ---- MainWindowHost ---------------------------------------------------
    forms::Label* LabelFont() override { return &LabelFontLabel; }
    forms::Label* StatusLab() override { return &StatusText; }
    forms::Form* ActiveForm() override { return forms::MdiForm::ActiveForm(); }
    forms::PictureBox* ToolBar() override { return &HPic; }
    forms::PictureBox* StatusBar() override { return &StatusPic; }
    std::string DatabaseName() override { return DbName; }
    std::string OptionCaption(const std::string& key) override;
    bool OptionIsbd(const std::string& key) override;

    // ---- window events ------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;

    // ---- controls ---------------------------------------------------------
    forms::PictureBox HPic{*this, "HPic"};
    forms::PictureBox VPicBox{*this, "VPicBox"};
    forms::PictureBox VPic{*this, "VPic", &VPicBox};
    forms::VScrollBar VScroll1{*this, "VScroll1", &VPicBox};
    forms::PictureBox StatusPic{*this, "StatusLab"};
    forms::Label StatusText{*this, "StatusText", &StatusPic};
    forms::Label CommLabel{*this, "CommLabel", &StatusPic};
    forms::Label LabelFontLabel{*this, "LabelFont", &StatusPic};

    // ---- state read by tests and other Parts -----------------------------
    MenuTree& Tree() { return m_tree; }
    int CurrentTop() const { return m_currentTop; }
    int ShownLevel(int top) const;
    int DbIndex() const { return m_dbIndex; }
    int TopItemPos(const std::string& name) const;
    CommandCollection& MainBarItems() { return m_mainBarItems; }
    CommandCollection& SideBarItems() { return m_sideBarItems; }
    pxToolPan* HorizontalPan() { return m_hPan.get(); }
    pxToolPan* VerticalPan() { return m_vPan.get(); }
    const MenuItemCollection& DatabaseOptions() const { return m_dbOptions; }
    DbObj* Database() { return m_db.get(); }
    // The loan engine of the open database, or nullptr.
    Loans* LoanService() { return m_loans.get(); }
    const CommandCollection& LoanOptions() const { return m_loanOptions; }
    forms::Form* Blank() const;
    const std::vector<DbListEntry>& DbListEntries() const { return m_dbList; }
    int GetActiveOption(int top) const;
    CommandItemRef ItemBehind(int position, bool mainLevel = false) const;
    bool IsButtonUnderlined(int position, bool mainLevel = false) const;
    bool FirstActivationPending() const { return m_firstActivation; }
    // Which option windows are open, by tree item.
    std::vector<CommandItemRef> OpenOptionItems() const;
    // The comparison archives of the open database, read once when no
    // menu has read them yet.
    const std::vector<ArchiveEntry>& ComparisonArchives();

private:
    void Init();
    void InitDb(const std::string& path);
    void LoadMenu();
    void LoadDbList();
    void SaveDbList();
    std::vector<MenuListEntry> DbListForMenu();
    std::vector<MenuListEntry> ArchiveListForMenu();
    void LoadQDbElenco();
    void StartLoans();
    void ConnectServer();
    void RestoreServerSettings();
    void CloseServer();
    void ExecuteCmd();
    int CloseLevel(int position);
    void ClearMainBar();
    void ClearVerticalBar();
    void ShowEmptyForm();
    void ReshowCurrentLevel();
    void ReshowActiveOption();
    void SetActiveOption(int top, int position);
    void SetButtonUnderline(int position, bool on, bool mainLevel = false);
    int ButtonItemIndex(int position) const;
    int ButtonPosOfIndex(int index) const;
    forms::Form* GetActiveOptionForm() const;
    int OpenOption(const std::string& kind, int index, const std::string& text, forms::Form* form);
    // The loan menu's label dialog, shown modally.
    void ShowLabelDialog(OptionRequest request);
    void EndingA();
    void EndingB();
    void EndingC();
    void RunMaintenance();
    void M_DbDel(const CommandItem& item);
    bool NewWorkDb();
    // "Nuovo" of the Noverum level; false when the archive was added and the
    // database opened again.
    bool AddCompareArchive();
    void UnloadVerb();
    bool UsingVerticalBar() const;
    std::string BaseCaption() const;
    void LayoutVerticalBox();

    MenuTree m_tree;
    // Per level-1 item (1-based; element 0 unused).
    std::vector<int> m_shownLevel, m_shownFirst, m_shownCount;
    int m_currentTop = 0;
    int m_dbIndex = 0;
    CommandCollection m_mainBarItems, m_sideBarItems;
    std::unique_ptr<ToolMenu> m_hMenu, m_vMenu;
    std::shared_ptr<pxToolPan> m_hPan, m_vPan;
    std::map<std::string, int> m_topItemPos;
    bool m_buttonLocked = false;
    int m_lockedMode = 0;

    MenuItemCollection m_dbOptions;
    CommandCollection m_loanOptions, m_queries;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;
    std::vector<DbListEntry> m_dbList;
    std::vector<ArchiveEntry> m_archives;
    std::shared_ptr<vb::Object> m_server;
    std::shared_ptr<EmptyForm> m_emptyForm;

    std::string m_baseCaption;
    bool m_firstActivation = true;
    bool m_activationRunning = false;
    bool m_loadFailed = false;
    std::exception_ptr m_loadError;
    bool m_unloading = false;
    bool m_identificationRequired = false;
    std::string m_nonavo = "N";
    // NOVERUM.INI values before a connection wrote them.
    std::vector<std::string> m_savedServerSettings;
    bool m_serverSettingsChanged = false;
};

// The blank child window behind every option window.
class EmptyForm : public forms::Form, public ChildWindow {
public:
    explicit EmptyForm(MainWindow& main, bool loansEnabled);
    forms::Menu M_Close{*this, "M_Close"};
    forms::Menu M_Config{*this, "M_Config"};
    forms::Menu M_Printer{*this, "M_Printer", &M_Config};
    forms::Menu M_Info{*this, "M_Info"};
    forms::Menu M_DbName{*this, "M_DbName", &M_Info};
    forms::Menu M_Login{*this, "M_Login", &M_Info};
    forms::Menu M_Lock{*this, "M_Lock", &M_Info};

    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override { (void)verb; }
    void DoResize() override {}
    void SetNoEvents(bool on) override { (void)on; }
    void DoActivate() override {}
    int KeyDown() const override { return 0; }
    void SetKeyDown(int keyCode) override { (void)keyCode; }

private:
    bool m_noResize = false;
};

} // namespace kora::shell
