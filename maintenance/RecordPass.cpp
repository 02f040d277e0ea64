/*
 * Walks a table set in key order, calling the job's work on each record, and tells the job whether
 * the walk finished, found nothing or was stopped.
 */
#include "maintenance/RecordPass.h"

#include "platform/vb/Conversion.h"

namespace kora {

std::int64_t CurrentUnk(DbObj& db, const std::string& set) {
    const vb::Variant unk = db.FieldValue(set, "UNK");
    return unk.IsNull() || unk.IsEmpty() ? 0 : static_cast<std::int64_t>(vb::Val(unk.ToString()));
}

PassEnd RecordPass::Run(std::int64_t start, const std::function<void()>& work) {
    Total = Db.RecordCount(Set);
    Job.SetTotal(Total);
    bool end = false;
    if (start >= 2) {
        if (Db.RsSeek(Set, {std::to_string(start)}, ">=")) return PassEnd::NoneLeft;
    } else {
        Count = 1;
        // MoveFirst's answer tells whether the set was on its first record already.
        Db.MoveFirst(Set);
        if (Db.TbEmpty(Set)) return PassEnd::Done;
    }
    while (!end) {
        Current = CurrentUnk(Db, Set);
        // Current is set before the stop check, so a suspended pass names the first record not yet
        // handled.
        if (Job.Step(Count)) return PassEnd::Suspended;
        work();
        end = Db.MoveNext(Set);
        if (!end) ++Count;
    }
    return PassEnd::Done;
}

} // namespace kora
