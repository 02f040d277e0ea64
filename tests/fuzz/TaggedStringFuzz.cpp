// Tagged strings "#KEY#value#..." as the loans component and the desk pass
// them: every tag read, taken out and read again, and the texts cut into
// fields, with keys and separators from the input.

#include "FuzzSupport.h"
#include "common/TaggedStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Text(data, size), 3);
    const std::string& text = parts[0];
    fuzz::Quietly([&] {
        for (const std::string& key : {parts[1], std::string("ACTION"), std::string("KEY"),
                                       std::string("TABINDEX"), std::string("")}) {
            (void)GetParam(text, key);
            std::string rest = text;
            const std::string taken = TakeParam(rest, key);
            // What was taken is gone: the rest is never longer.
            if (rest.size() > text.size()) __builtin_trap();
            (void)GetParam(rest, key);
        }
    });
    fuzz::Quietly([&] {
        const std::string sep = parts[2].empty() ? std::string("#") : parts[2].substr(0, 3);
        std::string rest = text;
        for (std::int16_t n = 0, i = 0; i < 64 && !rest.empty(); ++i) {
            n = 1;
            const std::size_t before = rest.size();
            (void)GetToken(rest, sep, n, true);
            if (rest.size() >= before) break;
        }
        for (int n = -1; n < 6; ++n)
            (void)TokenAt(text, sep, n);
        std::string list = text;
        (void)InList(list, parts[1], sep, true);
    });
    return 0;
}
