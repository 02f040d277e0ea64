#pragma once
// What the availability check gathers for one copy or one requested serial
// issue from the open movements of the item, and hands to the judgement of
// each finding.

#include <array>
#include <optional>
#include <string>

namespace kora {

// The open movements of one state (M_FLAG 0 to 10) of the item.
struct DispoState {
    int Count = 0;
    // One of them belongs to the context's patron / has notice level "A".
    bool SameUser = false;
    bool NotifiedState = false;
    std::optional<double> Since, Due;
    // When the item is free again: day, and time of day as a day fraction.
    std::optional<double> AvailDate;
    double AvailTime = 0;
};

struct DispoEntry {
    bool InOperation = false;
    std::string EntryAnno, EntryGiorno, EntryPeriod;
    bool NotChecked = false;
    std::string Messages;
    std::string Action = "OK";
    int Reservations = 0;
    bool Notified = false;
    bool OwnReservation = false;
    std::array<DispoState, 11> States{};

    // The label of a serial issue, "" for a monograph.
    std::string Label() const;
};

} // namespace kora
