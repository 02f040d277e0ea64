#pragma once
// A movement fixture on the demo catalogue: a fixed clock (Wednesday
// 11/03/2026 at 10.30) and rows of Q_MOVIM written before the engine opens.

#include "LoanTestSupport.h"
#include "circulation/engine/User.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"

#include <string>

namespace kora::test {

class MovementFixture : public DemoDatabase {
protected:
    static double Day() { return vb::DateSerial(2026, 3, 11); }

    void SetUp() override {
        DemoDatabase::SetUp();
        m_clock.SetNow(Day() + 10.5 / 24);
    }

    struct Row {
        int unk;
        const char* cod;
        const char* flag;
        const char* inv = "INV000001";
        int data = 0;                 // days from today
        const char* datares = "NULL"; // SQL: days from today as "T+n", or NULL
        const char* solle = "0";
        const char* flags = "N";
        const char* extra = ""; // ", COLUMN" pairs
        const char* extraValues = "";
    };

    static std::string DayValue(int offset) {
        return std::to_string(static_cast<long>(Day()) + offset);
    }

    void Add(const Row& r) {
        std::string datares = r.datares;
        if (datares.starts_with("T")) datares = DayValue(std::stoi(datares.substr(1)));
        Exec("INSERT INTO Q_MOVIM (UNK, M_NUMRIC, M_CODICE, M_FLAG, M_NINVENT, M_DATA, M_DATARES, "
             "M_SOLLE, M_FLAGS, M_GIORNI, M_TIT, M_AUT, M_SEGNAT, M_NATURA, M_CHIAVE, M_BIB, "
             "M_SALA" +
             std::string(r.extra) + ") VALUES (" + std::to_string(r.unk) + ", " +
             std::to_string(r.unk) + ", '" + r.cod + "', '" + r.flag + "', " +
             (*r.inv ? "'" + std::string(r.inv) + "'" : std::string("NULL")) + ", " +
             DayValue(r.data) + ", " + datares + ", '" + r.solle + "', '" + r.flags +
             "', 30, 'Titolo', 'Autore', 'A.1.1', 'M', 'BID0000001', 'INV', '1'" + r.extraValues +
             ")");
    }

    // The service on the copy, and a context for the patron.
    User& Patron(const std::string& cod, const std::string& option = "LOAN2") {
        Loans& loans = MainService();
        m_handle = loans.InitLoans();
        loans.LoanOption(m_handle, option);
        User& user = loans.Context(m_handle);
        user.ClearLoans();
        if (!cod.empty()) loans.TestUteCod(m_handle, cod, std::nullopt);
        return loans.Context(m_handle);
    }

    User& Context() { return m_loans->Context(m_handle); }

    vb::ManualClock m_clock;
    vb::ScopedClock m_scoped{m_clock};
    std::string m_handle;
};

} // namespace kora::test
