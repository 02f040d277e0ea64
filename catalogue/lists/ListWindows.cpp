#include "catalogue/lists/ListWindows.h"

#include "catalogue/lists/TList.h"
#include "shell/OptionWindows.h"

namespace kora::lists {

void RegisterListWindows(std::function<DbObj*()> database) {
    auto factory = [database](const shell::OptionRequest& r) {
        auto window = std::make_shared<TList>(database ? database() : nullptr);
        window->SetTag(r.Kind);
        window->Origine = r.Origine;
        window->tipo = r.tipo == 0 ? 1 : r.tipo;
        window->Indice = r.Indice;
        window->MyCaption = r.MyCaption;
        window->SetName = r.SetName;
        window->OptName = r.OptName;
        return shell::OptionWindow{window, {}};
    };
    shell::RegisterOptionWindow(shell::KindTList, factory);
    shell::RegisterOptionWindow(shell::KindQuery, factory);
}

} // namespace kora::lists
