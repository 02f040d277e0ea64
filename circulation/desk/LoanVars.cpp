/*
 * Keeps the serial issues of a request slip as four parallel string arrays, where one index stands
 * for the same issue's year, number, label and note. The getters go through Get and the setters
 * through Let, so each bound rule sits in one place. The constructor runs CLEARANNO, so entries 0
 * to 3 can be read from the start.
 */
#include "circulation/desk/LoanVars.h"

#include "common/TextUtilities.h"
#include "platform/vb/Err.h"

namespace kora::desk {

namespace {

const std::string& Get(const std::vector<std::string>& array, int index) {
    if (index < 0 || index >= static_cast<int>(array.size()))
        vb::Raise(9, "LoanVars", "Indice non compreso nell'intervallo");
    return array[static_cast<std::size_t>(index)];
}

void Let(std::vector<std::string>& array, int index, const std::string& value) {
    if (index < 0) vb::Raise(9, "LoanVars", "Indice non compreso nell'intervallo");
    // Index 5 on a fresh array of four resizes it to six and leaves entry 4 empty.
    if (index >= static_cast<int>(array.size())) array.resize(static_cast<std::size_t>(index) + 1);
    array[static_cast<std::size_t>(index)] = value;
}

} // namespace

LoanVars::LoanVars(const std::string& id) : ID(id) {
    if (ID.empty()) ID = std::to_string(UniqueTick());
    CLEARANNO();
}

void LoanVars::CLEARANNO() {
    m_anno.assign(4, {});
    m_giorno.assign(4, {});
    m_messa.assign(4, {});
    m_note.assign(4, {});
}

std::int16_t LoanVars::MAXSER() const {
    // The bound follows the year array alone: 3 after CLEARANNO, and a longer number or note array
    // does not raise it.
    return static_cast<std::int16_t>(m_anno.size() - 1);
}

std::string LoanVars::ANNOSER(int index) const {
    return Get(m_anno, index);
}
std::string LoanVars::GIORNOSER(int index) const {
    return Get(m_giorno, index);
}
std::string LoanVars::MESSASER(int index) const {
    return Get(m_messa, index);
}
std::string LoanVars::NOTESER(int index) const {
    return Get(m_note, index);
}
void LoanVars::ANNOSER(int index, const std::string& value) {
    Let(m_anno, index, value);
}
void LoanVars::GIORNOSER(int index, const std::string& value) {
    Let(m_giorno, index, value);
}
void LoanVars::MESSASER(int index, const std::string& value) {
    Let(m_messa, index, value);
}
void LoanVars::NOTESER(int index, const std::string& value) {
    Let(m_note, index, value);
}

} // namespace kora::desk
