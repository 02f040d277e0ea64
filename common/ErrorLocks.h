#pragma once
// The two process-wide flags of the error convention and their guards.

namespace kora {

// While set, ErrSave, ErrRaise and ShowError do nothing and ErrClear clears
// only when forced: clean-up code cannot overwrite the error being reported.
inline bool ErrLock = false;
// The busy flag: event handlers return at once while it is set.
inline bool EventLock = false;

// Sets ErrLock for its lifetime and puts the previous value back.
class ErrLockGuard {
public:
    ErrLockGuard() : m_previous(ErrLock) { ErrLock = true; }
    ~ErrLockGuard() { ErrLock = m_previous; }
    ErrLockGuard(const ErrLockGuard&) = delete;
    ErrLockGuard& operator=(const ErrLockGuard&) = delete;

private:
    bool m_previous;
};

// Sets EventLock for its lifetime and puts the previous value back.
class EventLockGuard {
public:
    EventLockGuard() : m_previous(EventLock) { EventLock = true; }
    ~EventLockGuard() { EventLock = m_previous; }
    EventLockGuard(const EventLockGuard&) = delete;
    EventLockGuard& operator=(const EventLockGuard&) = delete;

private:
    bool m_previous;
};

} // namespace kora
