// POSIX only: a check run in a process of its own, for what would change or end the test's.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace glyphgrid::testing {

// Runs check in a child process and returns its exit code, or 200 + the signal that ended it;
// 199 if the child could not be made or waited for.
inline int inChild(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return 199;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

}  // namespace glyphgrid::testing
