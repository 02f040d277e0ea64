// The record loader cut short at random moments, again and again, each run
// taking the start record the catalogue offers: the catalogue ends as one
// load straight through leaves it.

#include <gtest/gtest.h>

#include <filesystem>

#include "RecordLoaderSupport.h"
#include "maintenance/KillConsoles.h"
#include "platform/vb/Conversion.h"

namespace kora {
namespace {

class RecordLoaderKillTest : public test::LoaderTest {};

TEST_F(RecordLoaderKillTest, KilledAtAnyMomentAndResumedAnyNumberOfTimesEndsWithTheSameCatalogue) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 12);
    CloseMain();
    const std::string empty = m_dir.file("EMPTY.MDB");
    std::filesystem::copy_file(m_folder.Mdb(), empty);
    // Each run starts where the catalogue says the last one got to, the
    // procedure holding the STARTREC of the INI as the dialog hands it over.
    const auto run = [&] {
        const std::string stored = ReadIni("ImportProc1 Files", "STARTREC", std::string(), DbIni());
        ProcParms p = Procedure(base, static_cast<std::int32_t>(vb::Val(stored)));
        const std::int32_t start = OfferedStartRecord(Db(), m_set, p);
        Load(p, false, start);
        CloseMain();
    };
    const auto fresh = [&] {
        CloseMain();
        std::filesystem::copy_file(empty, m_folder.Mdb(),
                                   std::filesystem::copy_options::overwrite_existing);
        WriteIni("ImportProc1 Files", "STARTREC", vb::Variant(1), DbIni());
    };
    const auto span = test::RunTime(run);
    fresh();
    run();
    const auto reference = Tables(m_folder.Mdb());
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    int killed = 0;
    unsigned seed = 101;
    for (const auto& plan : plans) {
        // A run timed under a burst of load is longer than the runs after it,
        // and a moment past a run's end cuts nothing: a plan that cut nothing
        // is run again on moments drawn from half that time.
        int cut = 0;
        for (auto within = span; cut == 0 && within >= span / 16; within /= 2) {
            SCOPED_TRACE(seed);
            fresh();
            cut = test::RunKillPlan(plan, run, within, seed++);
            run();
            const auto got = Tables(m_folder.Mdb());
            for (const auto& [table, rows] : reference)
                EXPECT_EQ(got.count(table) ? got.at(table) : std::vector<std::string>{}, rows)
                    << table;
            EXPECT_EQ(got.size(), reference.size());
        }
        killed += cut;
    }
    EXPECT_GT(killed, 0) << "no run was cut short";
}

} // namespace
} // namespace kora
