/*
 * Closing or releasing zeroes the number, so a later Close does nothing.
 */
#include "common/FileNumberHolder.h"

#include "common/FileAccess.h"
#include "common/IgnoreErrors.h"

namespace kora {

void FileNumberHolder::Close() {
    if (m_number == 0) return;
    IgnoreErrors([&] { CloseFile(m_number); });
    // Zeroed here too, in case CloseFile failed midway.
    m_number = 0;
}

std::int16_t FileNumberHolder::Release() {
    std::int16_t number = m_number;
    m_number = 0;
    return number;
}

} // namespace kora
