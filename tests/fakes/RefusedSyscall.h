#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace Fakes {

// A kernel or a sandbox that refuses one system call: the body runs in a child process in which the call `number`
// fails with `error` (a seccomp filter, as container runtimes install), every other call as usual.
class RefusedSyscall {
public:
    // The body's status when this machine lets no process install the filter (the test then skips).
    static constexpr int kUnavailable = 77;

    // The child's exit status: the body's result, kUnavailable, or 128 + the signal that ended it.
    static int Run(long number, int error, const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            return kUnavailable;
        }
        if (child == 0) {
            std::_Exit(Refuse(number, error) ? body() : kUnavailable);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            return kUnavailable;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    static bool Refuse(long number, int error) {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
    }
};

} // namespace Fakes
