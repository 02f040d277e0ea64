// The record window's loaders from a legacy archive ("Carica &Records",
// "Carica &Authorities") and its archive lookup ("Mer&ge"): the access code,
// the procedure and the archive asked here, the work done by the
// maintenance loaders.

#include "catalogue/windows/RecGrid.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "exchange/import/ArchiveFill.h"
#include "exchange/import/ArchiveLookup.h"
#include "exchange/import/AuthorityLoader.h"
#include "exchange/import/RecordLoader.h"
#include "platform/vb/DoEvents.h"

namespace kora::editor {

namespace {

// The window's side of a load: its status label, its stop flag, its
// buttons, and its own check for the fields of its mask.
class WindowLoadHost : public RecordLoadHost {
public:
    explicit WindowLoadHost(RecGrid& window) : m_window(window) {}
    void Status(const std::string& text) override { m_window.lblStatus.SetCaption(text); }
    void PumpEvents() override { vb::DoEvents(); }
    bool StopRequested() override { return m_window.FlagStop; }
    void Loading(bool on) override {
        m_window.Parts.Validation().Unattended = on;
        m_window.FlagStop = false;
        m_window.EnabledButtons();
    }
    // The window's own check on its own mask, as an unattended save runs
    // it; the masks of child tables and holdings get the loader's.
    int CheckField(DbObj& db, const std::string& formId, MaskCollection& mask, std::int16_t index,
                   bool validate, bool authorities, std::string& reason) override {
        if (&mask != &m_window.Mask())
            return RecordLoadHost::CheckField(db, formId, mask, index, validate, authorities,
                                              reason);
        FieldValidation& check = m_window.Parts.Validation();
        reason.clear();
        const int result = check.Datavalidate(index, validate, &reason, true, authorities);
        if (result == 0) return 0;
        // A pick list is no answer for a load: the value counts as failed.
        check.PickPending = false;
        if (reason.empty()) reason = "Valore non valido";
        return -1;
    }
    void Finished() override {
        m_window.Parts.Validation().Unattended = false;
        m_window.FlagStop = false;
        m_window.EnabledButtons();
        m_window.Navigate(2);
    }

private:
    RecGrid& m_window;
};

bool CanLoad(RecGrid& window) {
    if (!window.Db || !window.IsMainTable() || window.Mode() != 0 || window.Editing()) return false;
    // The code is the shell's hashed setting, asked once.
    return !AskPassword([](const std::string& typed) { return AccessCodeHook()(typed); }, 1);
}

// Without the import procedure dialog: the archive asked with the file
// dialog, every field of the mask taken, from the first record on.
bool AskArchiveProcedure(RecGrid& window, ProcParms& procedure) {
    const std::string file = GetFileName(std::string("Archivio|*.DBR"), 1, std::string(),
                                         std::string(), std::string("Caricamento records"));
    if (file.empty()) return false;
    procedure = ProcParms{};
    procedure.Name = file;
    procedure.ArchiveFile = file;
    procedure.StartRec = 1;
    procedure.NoFilter = -1;
    for (const MaskFieldRef& f : *window.Db->MFIELDS(window.MySet))
        procedure.Fields.push_back(f->Index);
    return true;
}

} // namespace

Hook<bool(RecGrid& window, ProcParms& procedure)>& ImportProcedureHook() {
    static Hook<bool(RecGrid&, ProcParms&)> hook(AskArchiveProcedure);
    return hook;
}

void RecGrid::MnuLoadKor_Click() {
    try {
        if (!CanLoad(*this)) return;
        ProcParms procedure;
        if (!ImportProcedureHook()(*this, procedure) || procedure.ArchiveFile.empty()) return;
        RecordLoadSource source;
        source.Db = Db;
        source.FormId = MyID;
        source.MySet = MySet;
        source.Index = Indice;
        WindowLoadHost host(*this);
        LoadRecords(source, procedure, host);
    } catch (...) {
        ErrSaveCurrent(std::string("MnuLoadKor_Click"));
        ShowError(true);
    }
}

void RecGrid::MnuLoadAuth_Click() {
    try {
        if (!CanLoad(*this)) return;
        RecordLoadSource source;
        source.Db = Db;
        source.FormId = MyID;
        source.MySet = MySet;
        source.Index = Indice;
        WindowLoadHost host(*this);
        LoadAuthorities(source, host);
    } catch (...) {
        ErrSaveCurrent(std::string("MnuLoadAuth_Click"));
        ShowError(true);
    }
}

Hook<std::vector<LookupArchive>()>& LookupArchivesHook() {
    static Hook<std::vector<LookupArchive>()> hook([] { return std::vector<LookupArchive>{}; });
    return hook;
}

bool RecGrid::HasLookupFields() {
    return m_mask && TagPosition(*m_mask, "17") != 0;
}

void RecGrid::ArchiveMerge() {
    if (!Db || !m_mask) return;
    FieldValidation& v = Parts.Validation();
    try {
        // The authors, title and year fields, when the mask has an author.
        std::vector<LookupField> fields;
        if (TagPosition(*m_mask, "17"))
            for (const char* tag : {"17", "5", "3"}) {
                LookupField entry;
                // A field found through its legacy tags stands for that tag.
                if (MaskField* f = MaskAt(*m_mask, TagPosition(*m_mask, tag)))
                    entry = {f->Fieldname, f->FieldLabel, f->Index, tag, ""};
                fields.push_back(entry);
            }
        v.ArchiveMerged = false;
        const ArchiveLookupResult found = ArchiveLookup(*m_mask, fields, LookupArchivesHook()());
        CapturingTid = found.CapturingTid;
        TakeDialogResult();
        if (found.Found != -1 || found.Result != 3) return;
        if (!CopyArchiveRecord(*m_mask, found.ArchiveName, m_tableOptions.Acquisti)) {
            Parts.ShowRecord();
            return;
        }
        DisplayRefresh();
        cmdEdit_Click();
        v.ArchiveMerged = true;
    } catch (...) {
        ErrSaveCurrent(std::string("CmdMerge_Click"));
        ShowError(true);
        Parts.ShowRecord();
    }
}

} // namespace kora::editor
