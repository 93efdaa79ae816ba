#pragma once

#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Fakes {

// Restores the dispositions of the given signals when it goes, so a test that installs signal handlers
// (a crash handler, say) leaves the test binary as it found it.
class SignalStateGuard {
public:
    SignalStateGuard(std::initializer_list<int> signals = {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGINT, SIGTERM,
                                                           SIGQUIT}) {
        for (int sig : signals) {
            struct sigaction old {};
            if (sigaction(sig, nullptr, &old) == 0) {
                mSaved.emplace_back(sig, old);
            }
        }
    }
    ~SignalStateGuard() {
        for (auto& [sig, old] : mSaved) {
            sigaction(sig, &old, nullptr);
        }
    }
    SignalStateGuard(const SignalStateGuard&) = delete;
    SignalStateGuard& operator=(const SignalStateGuard&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> mSaved;
};

} // namespace Fakes
