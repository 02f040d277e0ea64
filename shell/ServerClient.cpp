#include "shell/ServerClient.h"

#include "common/ErrorConvention.h"
#include "data/definition/TagMaps.h"
#include "platform/com/Com.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Err.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"

namespace kora::shell {

std::shared_ptr<vb::Object>& CatalogueServerObject() {
    static std::shared_ptr<vb::Object> server;
    return server;
}

std::string ServerSettingsFile() {
    return win::GetWindowsDirectory() + "/NOVERUM.INI";
}

ServerSettings ReadServerSettingsFile() {
    std::string file = ServerSettingsFile();
    return {win::ProfileString("QREGISTRY", "File", "", file),
            win::ProfileString("QNAVO", "UserName", "", file),
            win::ProfileString("QNAVO", "Password", "", file),
            win::ProfileString("QNAVO", "Database", "", file)};
}

void WriteServerSettingsFile(const ServerSettings& s) {
    std::string file = ServerSettingsFile();
    bool ok =
        win::WritePrivateProfileString("QREGISTRY", "File", s.Registry.c_str(), file.c_str()) &&
        win::WritePrivateProfileString("QNAVO", "UserName", s.User.c_str(), file.c_str()) &&
        win::WritePrivateProfileString("QNAVO", "Password", s.Password.c_str(), file.c_str()) &&
        win::WritePrivateProfileString("QNAVO", "Database", s.Database.c_str(), file.c_str());
    if (!ok) vb::Raise(ErrIniWrite, "WriteServerSettingsFile", "Impossibile scrivere " + file);
}

std::shared_ptr<vb::Object> ConnectServer(const ServerSettings& settings,
                                          std::shared_ptr<vb::Object> existing,
                                          bool& restoreFailed) {
    restoreFailed = false;
    ServerSettings previous = ReadServerSettingsFile();
    ServerSettings written = settings;
    // Only the enciphered form ever reaches the file; a clear password
    // handed in by mistake is enciphered here.
    if (!written.Password.empty() && !outside::IsProtectedSecret(written.Password))
        written.Password = outside::ProtectSecret(written.Password);
    written.Database = written.Database.substr(0, written.Database.find(','));
    std::shared_ptr<vb::Object> server = existing;
    auto restore = [&] {
        try {
            WriteServerSettingsFile(previous);
            ServerSettings now = ReadServerSettingsFile();
            restoreFailed = now.Registry != previous.Registry || now.User != previous.User ||
                            now.Password != previous.Password || now.Database != previous.Database;
        } catch (...) {
            restoreFailed = true;
        }
    };
    try {
        WriteServerSettingsFile(written);
        if (!server)
            server = com::createObject("QCLISVR.QSRV");
        else
            com::invoke(server, "CloseDatabase", com::Method);
        vb::Variant result =
            com::invoke(server, "OpenDatabase", com::Method, {vb::Variant(std::string("QNAVO"))});
        if (result.ToLong() != 0) {
            restore();
            try {
                ServerError(server);
            } catch (...) {
                ErrSaveCurrent("ConnectServer");
            }
            ErrRaise();
        }
        restore();
        return server;
    } catch (...) {
        if (!restoreFailed) restore();
        throw;
    }
}

int ServerFieldOfTag(int tag) {
    // The one table of the definition layer, which a site may replace.
    return ServerFieldOf(std::to_string(tag));
}

int GetServerField(const std::shared_ptr<vb::Object>& server, std::string& text, int fieldNumber) {
    try {
        vb::Variant v = com::invoke(server, "FieldValue", com::Method,
                                    {vb::Variant(static_cast<std::int32_t>(fieldNumber))});
        text = v.ToString();
        return text.empty() ? 1 : 0;
    } catch (...) {
        vb::Err().Clear();
        return 1;
    }
}

void ServerError(const std::shared_ptr<vb::Object>& server) {
    std::string description = "Errore del server di catalogo";
    std::string source = "QCLISVR.QSRV";
    try {
        vb::Variant last = com::invoke(server, "LastError", com::PropertyGet);
        vb::ObjectRef error = last.ToObject();
        std::int32_t number = com::invoke(error, "Number", com::PropertyGet).ToLong();
        description = com::invoke(error, "Description", com::PropertyGet).ToString();
        source = com::invoke(error, "Source", com::PropertyGet).ToString();
        description = "(" + std::to_string(number) + ") " + description;
    } catch (...) {
    }
    vb::Raise(ErrServer, source, description);
}

} // namespace kora::shell
