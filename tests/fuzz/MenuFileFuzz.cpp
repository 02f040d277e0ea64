// Menu files: a main file and the one it may include (ARGUMENT = SUB with
// ACTION = MENU reads SUB.MNU beside it), loaded into the menu tree with the
// generated blocks of a small database.

#include "FuzzSupport.h"
#include "common/ErrorConvention.h"
#include "shell/MenuTree.h"
#include "shell/OptionLists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    using namespace kora::shell;
    using namespace kora::fuzz;
    static MenuItemCollection options;
    static CommandCollection queries, loans;
    static bool ready = [] {
        MenuInit("CATALOGO/F=2/C=Catalogo#AUTORI/F=2/C=Autori#NASCOSTO/F=2/NOVISIBLE", options);
        return true;
    }();
    (void)ready;

    const std::vector<std::string> parts = Parts(Text(data, size), 2);
    const std::filesystem::path main = ScratchFolder() / "MAIN.MNU";
    WriteFile(main, parts[0]);
    WriteFile(ScratchFolder() / "SUB.MNU", parts[1]);

    MenuSources sources;
    sources.DbOptions = &options;
    sources.Queries = &queries;
    sources.LoanOptions = &loans;
    sources.DbList = [] {
        return std::vector<MenuListEntry>{{"CATALOGO", "/tmp/CATALOGO.MDB", 0, 0}};
    };
    sources.ArchiveList = [] { return std::vector<MenuListEntry>{}; };
    sources.DbName = "CATALOGO";
    sources.LoansEnabled = true;
    MenuTree tree;
    Quietly([&] { LoadMenuFile(tree, main.string(), sources); });
    for (int depth = 1; depth <= tree.Depths(); ++depth)
        for (int i = 1; i <= tree.Level(depth).Count(); ++i)
            (void)tree.At(depth, i);
    ErrClear(true);
    return 0;
}
