#pragma once
// Runs a test's body in a forked child, for process-wide limits and
// identities (RLIMIT_FSIZE, another user), and gives back its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace morvek::testing {

inline int InChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace morvek::testing
