#pragma once
// The options and side-file values of the database opened last. Opening a
// database replaces them; the mask, separator and sort routines read them.

#include <cstdint>
#include <string>

namespace kora {

struct DbOptionsRecord {
    // DbPath and DbFolder are kept by the common services (common/Neighbours.h).
    // 256 characters: the sort-key translation table.
    std::string SortTable;
    // Upper case, "/" around each article: /IL/LO/LA/.
    std::string StopArticles;

    std::int16_t NoStatus = 0;
    std::int16_t LoanOn = 0;
    std::int16_t Export330 = 0;
    std::string Person;
    std::string Cin;
    std::int16_t ChkUteLen = 8;
    std::string TestRecords;
    std::int16_t RetrySeconds = 3;
    std::string FieldSep = " ; ";
    std::string AreaSep = " | ";
    // Named masks: main part, "#", layouts; "#" when the option is absent.
    std::string InvMask = "#";
    std::string NavoMask = "#";
    std::string UteMask = "#";
    std::int16_t QPrint = 0;
    std::int16_t QLog = 0;
    std::int16_t SaveQLibriOn = 0;
    std::int16_t Login = 0;

    std::int16_t PatronCodeLen = 0;
    std::int16_t InventoryLen = 0;
    std::int16_t AcquiOn = 0;
};

// The process-wide record.
DbOptionsRecord& DbOptions();

// Library codes of the loan parameters, upper case; empty until the loan
// engine has read them. The value masks read them.
std::string& LibCode();
std::string& LibCodeAlt();

} // namespace kora
