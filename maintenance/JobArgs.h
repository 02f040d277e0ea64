#pragma once
// The optional arguments of the maintenance jobs, each missing = false.

namespace kora {

struct JobArgs {
    bool Mute = false;     // started by the console's timer: no questions
    bool GetParms = false; // only ask and store the parameters
    bool External = false; // part of a larger job: no closing message
};

} // namespace kora
