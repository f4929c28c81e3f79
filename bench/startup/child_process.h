// The program under measurement, as a child process of the probe.
#pragma once

#include <sys/types.h>

#include <string>

namespace startup {

// Stopped and reaped on every way out, the destructor included; dies with the probe too.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Runs argv (argv[0] looked up on PATH). Returns an error message, empty on success. Only
    // returns once exec has happened or failed, so a missing program is reported at once rather
    // than as a timeout.
    std::string start(char** argv);

    // The child's process id; 0 once it has exited and been reaped, or before start().
    pid_t pid() const { return pid_; }

    // True once the child has exited (it is then reaped), or if none was started.
    bool exited();

    // SIGTERM, then SIGKILL if it has not exited within two seconds; returns once it is reaped.
    void stop();

  private:
    void reap();

    pid_t pid_ = 0;
};

}  // namespace startup
