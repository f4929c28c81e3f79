#include "app/qt/x11/clipboard_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/qt/x11/x11_connection.h"
#include "app/qt/x11/xcb_replies.h"

extern char** environ;

namespace glyphgrid {

namespace {

using xcb::selectionOwner;

constexpr int kReadyWaitMs = 1000;

// Qt's clipboard window is one of this connection's: its identifier carries the connection's
// base.
bool ownWindow(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return window != XCB_WINDOW_NONE &&
           (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Starts the keeper with its standard input on text and its standard output on ready; returns
// its process id, or 0. The text goes through a pipe, not the command line, which every user
// of the machine can read.
pid_t spawnKeeper(const std::string& path, xcb_window_t owner, int text, int ready) {
    const std::string ownerArg = std::to_string(owner);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(ownerArg.c_str()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    // Only its standard streams: the text in, the ready byte out, our stderr until ready.
    // Qt's connection and every other file of ours stay here.
    posix_spawn_file_actions_adddup2(&files, text, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, ready, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    // Its own session, so neither our terminal's hangup nor its Ctrl+C reaches it, with the
    // default signal actions and none blocked.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.c_str(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? pid : 0;
}

}  // namespace

std::filesystem::path clipboardKeeperPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / GLYPHGRID_KEEPER_DIR / "glyphgrid-clipboard").lexically_normal();
}

bool keepClipboardText(std::u16string_view text) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return false;
    }
    const auto [clipboard, manager] = xcb::atoms(connection, {"CLIPBOARD", "CLIPBOARD_MANAGER"});
    const xcb_window_t owner = selectionOwner(connection, clipboard);
    if (!ownWindow(connection, owner) || selectionOwner(connection, manager) != XCB_WINDOW_NONE) {
        return false;  // nothing of ours to keep, or Qt hands it to the manager at exit
    }
    const std::string path = clipboardKeeperPath().string();
    const QString qtext(reinterpret_cast<const QChar*>(text.data()),
                        static_cast<qsizetype>(text.size()));
    const QByteArray utf8 = qtext.toUtf8();
    if (path.empty() || utf8.size() > static_cast<qsizetype>(kKeeperTextLimit)) {
        return false;
    }
    // Written whole before the keeper starts: a pipe holds this much, so nothing here waits
    // for it, and nothing can break the pipe while we write.
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(utf8.size());
    const bool written = ::write(input[1], utf8.constData(), size) == utf8.size();
    ::close(input[1]);
    int ready[2];
    if (!written || ::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(input[0]);
        return false;
    }
    const pid_t pid = spawnKeeper(path, owner, input[0], ready[1]);
    ::close(input[0]);
    ::close(ready[1]);
    bool kept = false;
    if (pid != 0) {
        pollfd wait = {ready[0], POLLIN, 0};
        char byte = 0;
        kept = ::poll(&wait, 1, kReadyWaitMs) == 1 && ::read(ready[0], &byte, 1) == 1;
        if (!kept) {
            // Gone without taking over, or too slow: it must not outlive us holding nothing.
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ::close(ready[0]);
    return kept;
}

}  // namespace glyphgrid
