// The sort-key library on any text: masked segments resolved both ways,
// keys made with every flag and a translation table, in the caller's own
// buffer of the text's size, as the program passes it.

#include "FuzzSupport.h"
#include "native/keyfmt32/keyfmt32.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::int32_t flags = data[0];
    const std::int32_t room = data[1] | (data[2] << 8);
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    if (text.find('\0') != std::string::npos) return 0;
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i % 7 == 3 ? 0 : 255 - i);
    auto run = [&](auto&& call) {
        // The buffer holds the text and the room the caller promises.
        std::vector<char> buffer(text.size() + 1 + static_cast<std::size_t>(room & 0xFFFF));
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        call(buffer.data());
        if (std::strlen(buffer.data()) >= buffer.size()) __builtin_trap();
    };
    run([&](char* b) { Mask_Display(b); });
    run([&](char* b) { Mask_Sort(b); });
    run([&](char* b) { Key_Sort(b, flags, table, room); });
    run([&](char* b) { Key_Sort(b, flags, nullptr, room); });
    run([&](char* b) { XLate(b, (flags & 1) ? table : nullptr, room, flags); });
    return 0;
}
