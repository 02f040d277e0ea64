#pragma once
// The table list: one line per record of a named set, paged by the list
// engine, with column headers, scroll buttons and the two counters.

#include "catalogue/lists/ListDeletion.h"
#include "catalogue/lists/ListEngine.h"
#include "catalogue/lists/ListSource.h"
#include "common/windows/ChildWindow.h"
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

class TList : public forms::Form, public kora::ChildWindow {
public:
    // db opens the window's own set at the first layout; a window given a
    // source (SetSource) lists that instead.
    explicit TList(DbObj* db = nullptr);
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

    forms::Menu M_Order{*this, "M_Order"};
    forms::Menu M_Elements{*this, "M_Elements"};
    forms::Menu M_Sel{*this, "M_Sel"};
    forms::PictureBox PictureList{*this, "PictureList"};
    forms::PictureBox PictureHeader{*this, "PictureHeader", &PictureList};
    forms::ControlArray<forms::Label> LabelHeader{*this, "LabelHeader", &PictureHeader};
    forms::ListBox List1{*this, "List1", &PictureList};
    forms::PictureBox ScrollPanel{*this, "ScrollPanel"};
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
    void EnabledButtons();
    forms::Form* ChildForm() const { return m_child.get(); }

private:
    void Init();
    void ShowPage();
    void ShowCounters();
    void BuildHeader();
    void Report(const std::exception& e);
    void OpenRecord(bool newRecord);
    void FindInList();
    void LiftRestrictions();
    void SetOrderMark();

    DbObj* m_db;
    std::unique_ptr<ListSource> m_source;
    std::unique_ptr<ListEngine> m_engine;
    bool m_noResize = false;
    bool m_noEvents = false;
    bool m_initDone = false;
    bool m_firstShow = true;
    bool m_setGiven = false;
    bool m_showing = false;
    int m_keyDown = 0;
    vb::Variant m_savedBookmark = vb::Variant::Null();
    std::shared_ptr<forms::Form> m_child;
};

} // namespace kora::lists
