#include "catalogue/lists/TablePlan.h"

#include "data/access/DbObj.h"
#include "platform/vb/Strings.h"

namespace kora::lists {

namespace {

// A table whose records hang from records of the same table (a main table
// that is its own child) repeats along its path without end; its plan stops
// at this many levels.
constexpr int RepeatedTableDepth = 8;

int Depth(const std::vector<PlanEntry>& plan, int entry) {
    int depth = 0;
    for (; entry > 0; entry = plan[static_cast<std::size_t>(entry)].Parent)
        ++depth;
    return depth;
}

bool OnPath(const std::vector<PlanEntry>& plan, int entry, const std::string& table) {
    for (;; entry = plan[static_cast<std::size_t>(entry)].Parent) {
        if (plan[static_cast<std::size_t>(entry)].TableName == table) return true;
        if (entry == 0) return false;
    }
}

void Expand(const std::string& formId, DbObj& db, std::vector<PlanEntry>& plan, int entry,
            bool withHoldings, int& lastHoldings) {
    const std::shared_ptr<LinkCollection> links = plan[static_cast<std::size_t>(entry)].Links;
    std::vector<int> children;
    if (links) {
        for (std::int32_t i = 1; i <= links->Count(); ++i) {
            const LinkedTbl* link = links->Item(i).get();
            if (!link) continue;
            const bool follow = link->IsChild || (link->IsPosse && withHoldings);
            if (follow && Depth(plan, entry) + 1 >= RepeatedTableDepth &&
                OnPath(plan, entry, vb::UCase(link->TableName)))
                continue;
            if (!follow) {
                PlanEntry& e = plan[static_cast<std::size_t>(entry)];
                if (link->Linked)
                    e.LinkedLink = i;
                else if (link->Links)
                    e.LinksLink = i;
                else if (link->IsPosse)
                    e.HoldingsEntry = -1;
                continue;
            }
            PlanEntry child;
            child.Parent = entry;
            child.SQL = link->SQL;
            child.TestField = link->TestField;
            child.TestValue = link->TestValue;
            child.TestNoValue = link->TestNOValue;
            child.TableName = vb::UCase(link->TableName);
            child.Holdings = link->IsPosse && !link->IsChild;
            child.Set = db.OpenRecordset(formId, link->TableName, 1, "PRIMARY");
            child.Fields = db.MFIELDS(child.Set);
            child.Links = db.LTABLES(child.Set);
            const int index = static_cast<int>(plan.size());
            if (child.Holdings) {
                child.HoldingsEntry = i;
                lastHoldings = index;
            } else {
                child.Link = i;
            }
            plan.push_back(std::move(child));
            PlanEntry& parent = plan[static_cast<std::size_t>(entry)];
            if (parent.ChildCount++ == 0) parent.FirstChild = index;
            if (plan.back().Holdings) parent.HoldingsEntry = index;
            children.push_back(index);
        }
    }
    for (int child : children)
        Expand(formId, db, plan, child, withHoldings, lastHoldings);
}

} // namespace

int BuildTablePlan(const std::string& formId, DbObj& db, std::vector<PlanEntry>& plan,
                   bool withHoldings) {
    int lastHoldings = -1;
    if (plan.empty()) return lastHoldings;
    plan.resize(1);
    plan[0].TableName = vb::UCase(plan[0].TableName);
    Expand(formId, db, plan, 0, withHoldings, lastHoldings);
    return lastHoldings;
}

void CloseTablePlan(DbObj& db, std::vector<PlanEntry>& plan) {
    for (std::size_t i = 1; i < plan.size(); ++i)
        db.CloseRecordset(plan[i].Set);
}

void OpenMainTablePlan(const std::string& formId, DbObj& db, std::vector<PlanEntry>& plan,
                       bool withHoldings) {
    const std::string main = db.MainTableName();
    plan.clear();
    PlanEntry& top = plan.emplace_back();
    top.Set = db.OpenRecordset(formId, main, 1, "PRIMARY", true);
    try {
        top.Fields = db.MFIELDS(top.Set);
        top.Links = db.LTABLES(top.Set);
        top.TableName = main;
        BuildTablePlan(formId, db, plan, withHoldings);
    } catch (...) {
        CloseMainTablePlan(db, plan);
        throw;
    }
}

void CloseMainTablePlan(DbObj& db, std::vector<PlanEntry>& plan) {
    CloseTablePlan(db, plan);
    if (!plan.empty()) db.CloseRecordset(plan[0].Set);
    plan.clear();
}

} // namespace kora::lists
