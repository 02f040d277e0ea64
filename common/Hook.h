#pragma once
// The one way a lower layer calls up into a later one (the shell, the record
// layer, the loan engine, the windows): a hook the later layer installs at
// start. Until then, or after Reset, the hook runs its built-in default, so
// the lower layer works and is testable on its own.
//
//     Hook<int(std::string&)>& LoanMessageHook();       // declared by the lower layer
//     LoanMessageHook().Install([](std::string& t) { ... });
//     ScopedHook scoped(LoanMessageHook(), fake);          // in a test
//
// A service with several routines (the dialogs' windows) is a hook that
// answers the object: Hook<DialogBackend&()>.

#include <functional>
#include <type_traits>
#include <utility>

namespace kora {

template <class Signature> class Hook;

template <class Result, class... Args> class Hook<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    Hook() = default;
    explicit Hook(Function fallback) : m_fallback(std::move(fallback)) {}
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    // An empty function is the same as Reset.
    void Install(Function function) { m_installed = std::move(function); }
    void Reset() { m_installed = nullptr; }
    bool IsInstalled() const { return static_cast<bool>(m_installed); }
    const Function& Installed() const { return m_installed; }

    // The installed function, else the default; without either a value-
    // initialised result (a hook answering a reference needs its default).
    Result operator()(Args... args) const {
        if (m_installed) return m_installed(std::forward<Args>(args)...);
        if (m_fallback) return m_fallback(std::forward<Args>(args)...);
        if constexpr (std::is_reference_v<Result>)
            throw std::bad_function_call();
        else if constexpr (!std::is_void_v<Result>)
            return Result{};
    }

private:
    Function m_installed;
    Function m_fallback;
};

// Installs a function for its lifetime and puts back what was installed
// before (tests, nested installers).
template <class HookType> class ScopedHook {
public:
    ScopedHook(HookType& hook, typename HookType::Function function)
        : m_hook(hook), m_previous(hook.Installed()) {
        m_hook.Install(std::move(function));
    }
    ~ScopedHook() { m_hook.Install(std::move(m_previous)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    HookType& m_hook;
    typename HookType::Function m_previous;
};

template <class HookType, class Function> ScopedHook(HookType&, Function) -> ScopedHook<HookType>;

// What a service hook answers: the object itself (not owned).
template <class Service> std::function<Service&()> ServiceOf(Service& service) {
    return [&service]() -> Service& { return service; };
}

} // namespace kora
