#include "DeskFixture.h"
#include "common/PasswordHash.h"

#include <string>
#include <vector>

namespace kora::test {
namespace {

constexpr int KeyF4 = 115;

// An outside program's desk: the patron asks for a work with a card and
// the password that the engine checks.
class OutsideRequestTest : public DeskTest {};

TEST_F(OutsideRequestTest, APatronsOwnRequestIsRegisteredOnlyWithTheRightPassword) {
    struct Case {
        const char* password;
        bool registered;
    } cases[] = {{"segreta", true}, {"sbagliata", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        TearDown();
        SetUp();
        Exec("UPDATE Q_UTENTI SET U_PASS='" + HashPassword("segreta") +
             "' WHERE U_CODICE='00000001'");
        // The demo lacks the circulation code of works outside the catalogue.
        Exec("DELETE FROM Q_MESSAG WHERE MS_CODICE='1'");
        Exec("INSERT INTO Q_MESSAG (MS_CODICE, MS_DESCR, MS_LETTURA, MS_PRESTIT) "
             "VALUES ('1', 'Libero', 'S', 'S')");
        desk::LoanDesk& d = Open("LOAN0", true);
        EXPECT_EQ(m_view.Panel(), "COD") << "outside programs never search by name";
        // The card check takes the password, three tries at most.
        for (int i = 0; i < 3; ++i)
            SetNextInput(mb::IdOk, c.password);
        d.TypeCard("00000001");
        if (c.registered) {
            // A work outside the catalogue: its copy first, then the slip.
            ASSERT_EQ(m_view.Panel(), "COLL");
            d.TypeInventory(0, "1");
            Key(desk::KeyEnter);
            ASSERT_EQ(m_view.Panel(), "SCHEDA")
                << (m_backend->shown.empty() ? "" : m_backend->shown.back());
            d.TypeSlipField("TIT", "Il nome della rosa");
            SetNextInput(mb::IdOk, c.password);
            Key(KeyF4);
        } else {
            EXPECT_TRUE(m_backend->Saw("Password errata"));
            EXPECT_TRUE(d.Closed());
        }
        EXPECT_EQ(Count("M_CODICE='00000001'"), c.registered ? 1 : 0)
            << (m_backend->shown.empty() ? "" : m_backend->shown.front());
        EXPECT_EQ(d.RequestRegistered(), c.registered);
        // The password is asked, never shown.
        for (const std::string& text : m_backend->shown)
            EXPECT_EQ(text.find(c.password), std::string::npos) << text;
    }
}

TEST_F(OutsideRequestTest, TheReadersEnterAfterACardIsNoPasswordAndAnEmptyOneIsAskedAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> typed; // the answers to the password prompt, in turn
        bool askedAgain;                // "Immettere la password" was shown
        bool identified;
    } cases[] = {
        {"the reader's Enter, then the password", {"", "segreta"}, false, true},
        {"an empty answer of the patron's", {"", "", "segreta"}, true, true},
        {"three wrong ones", {"", "a", "", "b", "c"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Exec("UPDATE Q_UTENTI SET U_PASS='" + HashPassword("segreta") +
             "' WHERE U_CODICE='00000001'");
        desk::LoanDesk& d = Open("LOAN8", true);
        for (const std::string& t : c.typed)
            SetNextInput(mb::IdOk, t);
        // The card read whole confirms itself; the reader's Enter follows.
        d.TypeCard("00000001");
        EXPECT_EQ(m_backend->Saw("Immettere la password"), c.askedAgain);
        EXPECT_EQ(m_backend->Saw("Password errata"), !c.identified);
        // Identified, the patron's situation follows: here it has no movement.
        EXPECT_EQ(m_backend->Saw("Nessun movimento"), c.identified);
    }
}

} // namespace
} // namespace kora::test
