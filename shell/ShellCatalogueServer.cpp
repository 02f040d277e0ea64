#include "shell/ShellCatalogueServer.h"

#include <vector>

#include "common/ErrorConvention.h"
#include "platform/vb/Variant.h"
#include "shell/ServerClient.h"

namespace kora {

namespace {

constexpr int InvokeMethod = vb::vbMethod;
constexpr int InvokeGet = vb::vbGet;

class ShellCatalogueServer : public CatalogueServer {
public:
    bool OpenDatabase(const CatalogueServerSettings& settings) override {
        try {
            bool restoreFailed = false;
            m_server = shell::ConnectServer(
                {settings.RegistryFile, settings.UserName, settings.Password, settings.Database},
                nullptr, restoreFailed);
            return m_server != nullptr;
        } catch (...) {
            ErrSaveCurrent(std::string("InitzServer"));
            ShowError(true);
            m_server.reset();
            return false;
        }
    }
    std::int32_t Query(const std::string& set, const std::string& query) override {
        vb::Variant a(set);
        vb::Variant b(query);
        std::vector<vb::Variant*> args{&a, &b};
        return static_cast<std::int32_t>(m_server->Invoke("Query", InvokeMethod, args).ToLong());
    }
    std::int32_t RecordCount() override {
        std::vector<vb::Variant*> none;
        return static_cast<std::int32_t>(m_server->Invoke("RecordCount", InvokeGet, none).ToLong());
    }
    void CloseDatabase() override {
        if (!m_server) return;
        std::vector<vb::Variant*> none;
        m_server->Invoke("CloseDatabase", InvokeMethod, none);
    }
    void ReportError() override {
        try {
            shell::ServerError(m_server);
        } catch (...) {
            ErrSaveCurrent(std::string("DbScaricaLibri"));
            ShowError(true);
        }
    }
    vb::ObjectRef Object() override { return m_server; }

private:
    std::shared_ptr<vb::Object> m_server;
};

} // namespace

std::unique_ptr<CatalogueServer> MakeShellCatalogueServer() {
    return std::make_unique<ShellCatalogueServer>();
}

} // namespace kora
