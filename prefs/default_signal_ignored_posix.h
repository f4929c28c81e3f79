// POSIX only, for the files that write where a signal could end the process: beside the file
// layer, so that prefs/ and app/ share it without a platform header in a portable one.
#pragma once

#include <signal.h>

namespace glyphgrid {

// While it lives, a signal whose disposition is the default is ignored, so that a write that
// would raise it (SIGPIPE, SIGXFSZ) fails instead of ending the process. Signals go to the whole
// process, so blocking one on this thread would not do. A handler the program installed is left
// alone.
class DefaultSignalIgnored {
  public:
    explicit DefaultSignalIgnored(int signal) noexcept : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        changed_ = ::sigaction(signal_, nullptr, &previous_) == 0 &&
                   previous_.sa_handler == SIG_DFL && ::sigaction(signal_, &ignore, nullptr) == 0;
    }
    ~DefaultSignalIgnored() {
        if (changed_) {
            ::sigaction(signal_, &previous_, nullptr);
        }
    }
    DefaultSignalIgnored(const DefaultSignalIgnored&) = delete;
    DefaultSignalIgnored& operator=(const DefaultSignalIgnored&) = delete;

  private:
    int signal_;
    struct sigaction previous_ {};
    bool changed_ = false;
};

}  // namespace glyphgrid
