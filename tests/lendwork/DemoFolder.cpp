// Makes the program's demo catalogue in a program folder, as the first
// start does, for the component's client tests: lendwork_demo <folder>.
#include "shell/DemoCatalogue.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: lendwork_demo <cartella>\n");
        return 2;
    }
    const std::string problem =
        kora::shell::PrepareDemoCatalogue(argv[1], std::string(KORA_SOURCE_DIR) + "/examples");
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    return 0;
}
