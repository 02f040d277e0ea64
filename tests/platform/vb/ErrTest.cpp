/*
 * Exercises the error record behind Err() and the DoEvents hook, two pieces of state that outlive
 * a single test. Raise fills the record and throws, CaptureCurrent fills it from the exception
 * being handled, and ToError turns it back into an Error. Each test therefore leaves its state
 * empty at the end.
 */
#include "platform/vb/Err.h"
#include "platform/vb/DoEvents.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(VbErr, RaiseFillsTheRecordAndThrows) {
    Err().Clear();
    try {
        Err().Raise(9, "Modulo");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 9);
        EXPECT_EQ(e.Source(), "Modulo");
        EXPECT_EQ(e.Description(), "Indice non incluso nell'intervallo");
    }
    EXPECT_EQ(Err().Number(), 9);
    EXPECT_EQ(Err().Description(), "Indice non incluso nell'intervallo");
    Err().Clear();
    EXPECT_EQ(Err().Number(), 0);
    EXPECT_EQ(Err().Source(), "");
    EXPECT_EQ(Err().Description(), "");
}

TEST(VbErr, CaptureFromWhatWasThrown) {
    struct Case {
        std::function<void()> thrower;
        std::int32_t number;
        std::string description;
    } cases[] = {
        {[] { throw Error(32000, "A;B", "testo"); }, 32000, "testo"},
        {[] { Raise(13); }, 13, "Tipo non corrispondente"},
        {[] { throw std::runtime_error("guasto"); }, 32000, "guasto"},
        {[] { throw std::bad_alloc(); }, 7, "Memoria esaurita"},
        {[] { Err().Raise(50001, "X", ""); }, 50001,
         "Errore definito dall'applicazione o dall'oggetto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Err().Clear();
        try {
            c.thrower();
        } catch (...) {
            // Must run inside the handler, as it takes no argument and reads the exception in
            // flight.
            Err().CaptureCurrent();
        }
        EXPECT_EQ(Err().Number(), c.number);
        EXPECT_EQ(Err().Description(), c.description);
    }
    // The record still holds the last case of the table, so appending a case changes these
    // expectations.
    Error again = Err().ToError();
    EXPECT_EQ(again.Number(), 50001);
    EXPECT_EQ(again.Source(), "X");
    Err().Clear();
}

TEST(VbDoEvents, RunsTheInstalledHookOnly) {
    EXPECT_EQ(DoEvents(), 0); // no hook: nothing happens
    int calls = 0;
    SetDoEventsHook([&] { ++calls; });
    DoEvents();
    DoEvents();
    EXPECT_EQ(calls, 2);
    // The hook holds a reference to the local calls, so it has to go before the test returns.
    SetDoEventsHook({});
    DoEvents();
    EXPECT_EQ(calls, 2);
}

} // namespace
