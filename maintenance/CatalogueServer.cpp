#include "maintenance/CatalogueServer.h"

#include <algorithm>

#include "common/Dialogs.h"

namespace kora {

namespace {

std::string Plain(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == '\t' || c == '\r' || c == '\n'; }),
               text.end());
    return text;
}

bool Ask(const std::string& prompt, const std::string& title, std::string& value, char mask) {
    InputTextOptions options;
    options.passwordChar = mask;
    std::string answer;
    if (InputText(prompt, title, value, 0, answer, false, options) != mb::IdOk || answer.empty())
        return false;
    value = answer;
    return true;
}

} // namespace

Hook<std::unique_ptr<CatalogueServer>()>& CatalogueServerHook() {
    static Hook<std::unique_ptr<CatalogueServer>()> hook;
    return hook;
}

std::unique_ptr<CatalogueServer> CreateCatalogueServer() {
    try {
        return CatalogueServerHook()();
    } catch (...) {
        return nullptr;
    }
}

std::string ServerQueryLine(const std::string& field, const std::string& value) {
    return "OR\t" + Plain(field) + "\t=\t" + Plain(value) + "\r\n";
}

bool AskServerCredentials(CatalogueServerSettings& settings, const std::string& title) {
    CatalogueServerSettings answers = settings;
    if (!Ask("IMMETTERE USERNAME:", title, answers.UserName, 0)) return false;
    if (!Ask("IMMETTERE PASSWORD:", title, answers.Password, '*')) return false;
    if (!Ask("IMMETTERE DATABASE:", title, answers.Database, 0)) return false;
    settings = answers;
    return true;
}

} // namespace kora
