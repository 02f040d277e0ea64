// The main window's connection to the catalogue server and the settings
// it writes, restored when it closes.

#include "shell/windows/MainWindow.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/SettingSecret.h"
#include "common/StringUtilities.h"
#include "platform/com/Com.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Strings.h"
#include "shell/ServerClient.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

namespace kora::shell {

// Gathers registry, user, password and database for the catalogue server, connects, and stores
// values that were not already in the database's INI. The INI is read first; the database list
// entry is used if the INI has no registry, and the operator is asked if there is no entry with a
// registry. A failed connection is shown and leaves the server object empty instead of raising an
// error. m_serverSettingsChanged carries the state of the server settings file from here to
// RestoreServerSettings, which reports it.
void MainWindow::ConnectServer() {
    ServerSettings settings;
    settings.Registry = ReadIni("LOANPARMS", "NAVOREGISTRY", std::string(), DbIni());
    settings.User = ReadIni("LOANPARMS", "NAVOUSER", std::string(), DbIni());
    // The database INI keeps the password under the database's key; the
    // connection takes it under this station's own.
    try {
        const std::string plain = DecipherSharedSetting(
            ReadIni("LOANPARMS", "NAVOPASSWORD", std::string(), DbIni()), DbIni().Path);
        settings.Password = plain.empty() ? std::string() : outside::ProtectSecret(plain);
    } catch (...) {
        ErrSaveCurrent("ConnectServer");
        ShowError();
        // A password that cannot be read is left blank, and the remaining settings are still
        // loaded.
        settings.Password.clear();
    }
    settings.Database = ReadIni("LOANPARMS", "NAVODB", std::string(), DbIni());
    // m_dbIndex counts from 1: index 3 takes m_dbList[2], while 0 or an index past the end gives
    // no entry.
    DbListEntry* entry = m_dbIndex >= 1 && m_dbIndex <= static_cast<int>(m_dbList.size())
                             ? &m_dbList[m_dbIndex - 1]
                             : nullptr;
    bool entrySettings = false, asked = false;
    if (entry && settings.Registry.empty()) {
        // The four values are replaced together, so a user or database from the INI is not mixed
        // with the entry's registry. Their order must match the one ServerSettings expects.
        settings = {entry->Registry, entry->User, entry->Password, entry->Database};
        entrySettings = true;
    }
    // This value ends the method with neither a connection nor a warning.
    if (m_nonavo == "S") return;
    if (!(entry && !entry->Registry.empty())) {
        std::string title = "Imposta registry Navo su " + vb::UCase(entry ? entry->Name : DbName);
        std::string file =
            GetFileName(std::string("Noverum Registry 4.0|*.pmr|Noverum Registry 3.30|*.qrg"), 1,
                        settings.Registry, std::nullopt, title);
        // An empty answer here, or a cancelled or empty one in the prompts below, gives up the
        // connection before anything has been stored.
        if (file.empty()) goto warn;
        settings.Registry = file;
        std::string user, password, database;
        // The password prompt starts empty and shows only "*".
        if (InputText("IMMETTERE USERNAME:", file, settings.User, 40, user) != 1 || user.empty())
            goto warn;
        InputTextOptions masked;
        masked.passwordChar = '*';
        if (InputText("IMMETTERE PASSWORD:", file, std::string(), 40, password, false, masked) !=
                1 ||
            password.empty())
            goto warn;
        if (InputText("IMMETTERE DATABASE:", file, settings.Database, 40, database) != 1 ||
            database.empty())
            goto warn;
        settings.User = user;
        settings.Password = outside::ProtectSecret(password);
        settings.Database = database;
        asked = true;
    }
    if (DebugMode && ShowMessage("VUOI ATTIVARE IL SERVER NOVERUM?",
                                 mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes)
        goto warn;
    try {
        bool restoreFailed = false;
        // Set before the call so that it stays true if the connection throws; after a normal
        // return it tells whether the restore failed.
        m_serverSettingsChanged = true;
        CatalogueServerObject() = shell::ConnectServer(settings, nullptr, restoreFailed);
        m_serverSettingsChanged = restoreFailed;
        if (restoreFailed) RestoreServerSettings();
    } catch (...) {
        ErrSaveCurrent("InitDb");
        ShowError();
        CatalogueServerObject().reset();
    }
    // Values are stored only once a server object exists, and only if they came from the list
    // entry or the prompts.
    if (CatalogueServerObject() && (entrySettings || asked) && entry) {
        entry->Registry = settings.Registry;
        entry->User = settings.User;
        // A password that is already protected is kept as it is, so it is not wrapped twice. The
        // INI gets it enciphered with the INI's path instead of this station's protection.
        entry->Password = outside::IsProtectedSecret(settings.Password)
                              ? settings.Password
                              : outside::ProtectSecret(settings.Password);
        entry->Database = settings.Database;
        WriteIni("LOANPARMS", "NAVOREGISTRY", entry->Registry, DbIni());
        WriteIni("LOANPARMS", "NAVOUSER", entry->User, DbIni());
        WriteIni("LOANPARMS", "NAVOPASSWORD",
                 EncipherSharedSetting(outside::RevealSecret(entry->Password).value_or(""),
                                       DbIni().Path),
                 DbIni());
        WriteIni("LOANPARMS", "NAVODB", entry->Database, DbIni());
        SaveDbList();
    }
warn:
    // The normal path arrives here as well as the jumps, hence the test for a server object.
    if (!CatalogueServerObject() && m_nonavo == "N")
        ShowMessage("ATTENZIONE: SERVER NOVERUM NON ATTIVO!", mb::Critical, m_baseCaption);
}

// The flag is cleared before the message, so a second call does not repeat the warning.
void MainWindow::RestoreServerSettings() {
    if (!m_serverSettingsChanged) return;
    m_serverSettingsChanged = false;
    std::string text = "ATTENZIONE: " + ServerSettingsFile() + A(" non è stato ripristinato!");
    ShowMessage(text, mb::Critical);
    WriteLog(text, true);
}

void MainWindow::CloseServer() {
    if (auto& server = CatalogueServerObject()) {
        // An error from CloseDatabase is ignored, so the object is released in either case.
        Quietly([&] { com::invoke(server, "CloseDatabase", com::Method); });
        server.reset();
    }
}

} // namespace kora::shell
