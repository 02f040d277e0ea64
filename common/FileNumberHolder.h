#pragma once
// A file number of File_Open that is closed on scope exit, on the error path
// as on the success path.
//
//     FileNumberHolder file;
//     if (File_Open(path, fileflag::Read, 0, length, file.Number()) != 0) return;
//     FileLineInput(file, line);

#include <cstdint>

namespace kora {

class FileNumberHolder {
public:
    FileNumberHolder() = default;
    explicit FileNumberHolder(std::int16_t number) : m_number(number) {}
    ~FileNumberHolder() { Close(); }
    FileNumberHolder(const FileNumberHolder&) = delete;
    FileNumberHolder& operator=(const FileNumberHolder&) = delete;

    // The number for File_Open to fill in; 0 while nothing is open.
    std::int16_t& Number() { return m_number; }
    operator std::int16_t() const { return m_number; }
    // Closes now (errors ignored); the number becomes 0.
    void Close();
    // Gives the open number away: the holder no longer closes it.
    std::int16_t Release();

private:
    std::int16_t m_number = 0;
};

} // namespace kora
