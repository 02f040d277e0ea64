// The catalogue server seam of the books dump: query lines that record
// values cannot extend, and a password prompt that masks what is typed.

#include "maintenance/CatalogueServer.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/Dialogs.h"

namespace kora {
namespace {

class RecordingBackend : public DefaultDialogBackend {
public:
    struct Prompt {
        std::string text;
        char mask;
    };
    std::vector<Prompt> prompts;
    std::vector<std::string> answers;
    int InputText(const std::string& prompt, const std::string&, const std::string&, int,
                  std::string& result, bool, const InputTextOptions& options) override {
        prompts.push_back({prompt, options.passwordChar});
        if (answers.empty()) return mb::IdCancel;
        result = answers.front();
        answers.erase(answers.begin());
        return mb::IdOk;
    }
};

TEST(CatalogueServer, QueryLinesCarryNoLineBreaksOrTabsFromValues) {
    EXPECT_EQ(ServerQueryLine("ISBN", "88-06\r\nOR\tTITOLO\t=\tx"),
              "OR\tISBN\t=\t88-06ORTITOLO=x\r\n");
    EXPECT_EQ(ServerQueryLine("IS\tBN", "1\n2\r3"), "OR\tISBN\t=\t123\r\n");
}

TEST(CatalogueServer, CredentialsAreAskedWithAMaskedPassword) {
    RecordingBackend backend;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(backend));
    backend.answers = {"utente", "segreto", "CATALOGO,X"};
    CatalogueServerSettings settings;
    EXPECT_TRUE(AskServerCredentials(settings, "registry"));
    ASSERT_EQ(backend.prompts.size(), 3u);
    EXPECT_EQ(backend.prompts[0].mask, 0);
    EXPECT_EQ(backend.prompts[1].text, "IMMETTERE PASSWORD:");
    EXPECT_EQ(backend.prompts[1].mask, '*');
    EXPECT_EQ(settings.Password, "segreto");
    // A cancelled answer leaves the settings as they were.
    backend.prompts.clear();
    backend.answers = {"altro"};
    CatalogueServerSettings kept = settings;
    EXPECT_FALSE(AskServerCredentials(settings, "registry"));
    EXPECT_EQ(settings.UserName, kept.UserName);
    DialogBackendHook().Reset();
    // A hook that answers nothing means no server.
    ScopedHook none(CatalogueServerHook(), [] { return std::unique_ptr<CatalogueServer>(); });
    EXPECT_EQ(CreateCatalogueServer(), nullptr);
}

} // namespace
} // namespace kora
