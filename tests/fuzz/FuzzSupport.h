#pragma once
// Pieces the fuzz targets share: the input as text, cut into the files of
// one case, and a scratch folder for readers that only read from disk. A
// raised error is an answer of the program; only a crash or a sanitizer
// report is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kora::fuzz {

// Between the files of one case in a seed ("dbi", "dbr", ...).
inline constexpr std::string_view PartSeparator = "\n--8<--\n";

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Exactly count parts; the last one takes the rest, missing ones are empty.
inline std::vector<std::string> Parts(std::string_view text, std::size_t count) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const std::size_t at = text.find(PartSeparator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + PartSeparator.size());
    }
    parts.emplace_back(text);
    parts.resize(count);
    return parts;
}

// One folder for the whole run, removed at exit; in memory where the
// system has /dev/shm, since the database readers sync every write.
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            const char* base = std::getenv("KORA_TEST_TMP");
            std::error_code ec;
            std::filesystem::path root = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                         : base && *base                               ? base
                                                         : std::filesystem::temp_directory_path();
            std::filesystem::create_directories(root);
            std::string pattern = (root / "fuzz-XXXXXX").string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs one reading; the program's raised errors are expected answers.
template <class Body> void Quietly(Body&& body) {
    try {
        body();
    } catch (...) {
    }
}

} // namespace kora::fuzz
