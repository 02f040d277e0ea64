#pragma once
// The generic record list: a top-level list that another window shows
// modally when the operator must pick one record of a set, and that answers
// through the dialog result code (1 absent, 2 closed, 3 taken). It pages,
// sorts and selects as the table list does. The record editor's existence
// check shows it in mode 2, and in mode 10 when an acquisition is
// catalogued; the loans desk in mode 9, where every answer only hides the
// list (4 show, 11 the movement's patron, 6 to 8 reminders, 9 and 10 slip
// reprints besides), so that the desk may show it again; any other mode
// opens no set.

#include "catalogue/lists/ArchivePaging.h"
#include "catalogue/windows/TList.h"
#include "maintenance/formats/ArchiveFile.h"
#include "platform/dao/DaoTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kora::lists {

class QList : public TList {
public:
    explicit QList(DbObj* db = nullptr);

    // Opener's properties beside the table list's.
    std::string QDbRule;
    // Records in the list after the last load.
    std::int32_t Recs = 0;
    std::string qFlds;
    std::string InsertValue;
    std::string ListHeader;
    int IH = 0;
    int LH = 0;
    int DBI = 0;
    int DBR = 0;
    std::int32_t StartTid = 0;
    dao::TableDefPtr Tdf;
    // Mode 4 over the catalogue server: its object, whose current result
    // is listed (IH 0).
    vb::ObjectRef Server;
    // Mode 4: what was captured, the record number of the chosen index
    // entry or the server result's entry; also handed to OnCapture.
    std::int32_t CapturingTid = 0;
    std::function<void(std::int32_t)> OnCapture;
    // Mode 4: the source of the rows (nullptr before the first layout).
    ArchiveListSource* ArchiveSource() const { return m_archiveSource; }
    bool NoEvents() const { return m_noEvents; }

    // The current row; the row asked for the first load.
    int ListIndex() const { return List1.ListIndex(); }
    void SetListIndex(int row) { m_requestedRow = row; }

    forms::CommandButton CmdConfirm{*this, "CmdConfirm", &PicButts};
    forms::CommandButton CmdShow{*this, "CmdShow", &PicButts};
    forms::CommandButton CmdNew{*this, "CmdNew", &PicButts};
    forms::CommandButton CmdFind{*this, "CmdFind", &PicButts};
    forms::CommandButton CmdTotals{*this, "CmdTotals", &PicButts};
    forms::CommandButton CmdClose{*this, "CmdClose", &PicButts};
    // The desk's movement lists: reminders (LOAN11) and slip reprints (LOAN14).
    forms::Menu MnuSolleciti{*this, "MnuSolleciti", &M_Action};
    forms::Menu M_SollPrint{*this, "M_SollPrint", &MnuSolleciti};
    forms::Menu M_SollLetter{*this, "M_SollLetter", &MnuSolleciti};
    forms::Menu M_SollRecord{*this, "M_SollRecord", &MnuSolleciti};
    forms::Menu MnuSchede{*this, "MnuSchede", &M_Action};
    forms::Menu M_SchLocal{*this, "M_SchLocal", &MnuSchede};
    forms::Menu M_SchGroups{*this, "M_SchGroups", &MnuSchede};

    // 0 close, 1 take, 2 absent, 3 show, 4 find.
    void DoCommand(int index);
    void EnabledButtons() override;
    void ShowObjects(bool show);

    void LinkLabel(const std::string& verb) override;
    void DoActivate() override;
    void DoResize() override;
    void Form_WindowState() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    // Its "&Azioni" numbers the selection entries 0 to 2.
    void O_Action_Click(int index) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

protected:
    void DefaultCommand() override;
    void InsertCommand() override { DoCommand(2); }
    void EscapeCommand() override { DoCommand(0); }
    void DeleteCommand() override {}
    void DirectCommand() override {}
    void FindCommand(const std::string& text) override;
    bool CanShowLinks() override { return false; }
    bool TableCommands() const override { return false; }
    bool OffersIsbd() const override { return false; }
    void LayoutBar(double width, double barHeight) override;
    void AfterInit() override;

private:
    bool m_minimised = false;
    bool Served() const { return m_mode == 2 || m_mode == 10; }
    bool Lookup() const { return m_mode == 9; }
    bool MovementList() const;
    // Mode 9: the answer given, the list hidden for the desk to show again.
    void Answer(int code);
    bool Archive() const { return m_mode == 4; }
    // Mode 4: the key index's files by number, or the server, as the source.
    void PrepareArchive();
    void FindInArchive(const std::string& text);
    // LOADDBR: the selected row's record into the record tag buffer.
    void LoadArchiveRecord();
    std::int32_t SelectedEntry() const;
    void Place();
    void PrepareInit();
    void Finish(int code);
    void Take();
    void ShowCard();
    void Find(const std::string& text);
    void ContinueValidate();
    void BackToList();
    void Properties();

    int m_requestedRow = -1;
    // The key whose press this window saw; its release acts.
    int m_keyPressed = 0;
    bool m_failed = false;
    // Views of the opener's files of their own: a view by file number
    // elsewhere may still hold what an earlier file under that number read.
    ArchiveFile m_indexI;
    ArchiveFile m_indexL;
    ArchiveFile m_dbi;
    ArchiveFile m_dbr;
    std::unique_ptr<ArchiveEntries> m_entries;
    ArchiveListSource* m_archiveSource = nullptr;
};

} // namespace kora::lists
