/*
 * Forks and execs a program, learns over a pipe whether the exec worked, and later ends and reaps
 * the child. pid_ ties the methods together: it is non-zero only while there is a child not yet
 * reaped, so stop() signals no process id the system may have reused.
 */
#include "bench/startup/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "bench/startup/clock.h"

namespace startup {

namespace {

constexpr Nanos kTermGrace = 2'000 * kMillisecond;

}  // namespace

std::string ChildProcess::start(char** argv) {
    int report[2];
    // Close-on-exec makes a successful exec close the child's write end, so the parent reads 0
    // bytes; a failed exec sends its errno instead.
    if (pipe2(report, O_CLOEXEC) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        pid_ = 0;
        close(report[0]);
        close(report[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid_ == 0) {
        close(report[0]);
        // A probe killed from outside must not leave the program running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl() took effect, and then no death signal would
        // come.
        if (getppid() != parent) {
            _exit(127);
        }
        execvp(argv[0], argv);
        const int error = errno;
        [[maybe_unused]] const auto written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    // While the parent held its own write end, read() would never see end of file.
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        reap();
        return std::string("cannot run ") + argv[0] + ": " + std::strerror(error);
    }
    return {};
}

bool ChildProcess::exited() {
    if (pid_ == 0) {
        return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return true;
    }
    return false;
}

void ChildProcess::stop() {
    if (exited()) {
        return;
    }
    kill(pid_, SIGTERM);
    const Nanos deadline = now() + kTermGrace;
    while (now() < deadline) {
        if (exited()) {
            return;
        }
        sleepUntil(now() + 10 * kMillisecond);
    }
    kill(pid_, SIGKILL);
    reap();
}

void ChildProcess::reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

}  // namespace startup
