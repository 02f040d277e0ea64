// Stored secrets and password hashes as they come back from INI files and
// tables: revealed, shared ones under the key beside their file, hashes
// matched against a text. None may crash, and nothing but our own values
// may reveal anything.

#include "FuzzSupport.h"
#include "platform/win/Secrets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    static const std::string shared = [] {
        setenv("KORA62_WINDIR", ScratchFolder().c_str(), 1);
        const std::string file = (ScratchFolder() / "CATALOGO.INI").string();
        // Both keys made once, so every input meets them.
        (void)win::ProtectSecret("x");
        (void)win::ProtectSharedSecret("x", file);
        return file;
    }();
    const std::vector<std::string> parts = Parts(Text(data, size), 2);
    const std::string& stored = parts[0];
    Quietly([&] {
        const auto clear = win::RevealSecret(stored);
        if (clear && !stored.empty() && !win::IsProtectedSecret(stored)) __builtin_trap();
    });
    Quietly([&] {
        const auto clear = win::RevealSharedSecret(stored, shared);
        if (clear && !stored.empty() && !win::IsSharedSecret(stored)) __builtin_trap();
    });
    Quietly([&] {
        if (win::SecretMatches(stored, parts[1]) && !win::IsSecretHash(stored)) __builtin_trap();
    });
    return 0;
}
