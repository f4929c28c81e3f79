/*
 * Tests whether a display can be reached by connecting to it directly. The helpers return an empty
 * string for success or the reason for failure, and chooseDisplay() builds its answer from these.
 * With a list in QT_QPA_PLATFORM the first reachable entry settles it; without one X is tried
 * before Wayland. A successful X connection is passed out to the caller, while the Wayland one is
 * closed at once.
 */
#include "app/qt/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace glyphgrid {

namespace {

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// Connects to the X display; on success the connection goes to probe.
std::string xProblem(std::shared_ptr<void>* probe = nullptr) {
    const std::string display = envOr("DISPLAY", "");
    if (display.empty()) {
        return "no X display: DISPLAY is not set";
    }
    // Disconnecting is required for a failed connection too.
    std::shared_ptr<void> connection(xcb_connect(nullptr, nullptr), [](void* c) {
        xcb_disconnect(static_cast<xcb_connection_t*>(c));
    });
    // xcb_connect() never returns null; a failure shows only in the connection's error state.
    if (xcb_connection_has_error(static_cast<xcb_connection_t*>(connection.get())) != 0) {
        return "cannot connect to the X display \"" + display + "\"";
    }
    // Without a probe the connection closes on return.
    if (probe != nullptr) {
        *probe = std::move(connection);
    }
    return {};
}

std::string waylandProblem() {
    const std::string name = envOr("WAYLAND_DISPLAY", "wayland-0");
    std::string path = name;
    // An absolute name is the socket's path itself; "wayland-1" is looked up in the runtime
    // directory. front() is valid because envOr() never yields an empty name here.
    if (name.front() != '/') {
        const std::string runtimeDir = envOr("XDG_RUNTIME_DIR", "");
        if (runtimeDir.empty()) {
            return "no Wayland display: XDG_RUNTIME_DIR is not set";
        }
        path = runtimeDir + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108 bytes, 107 characters pass and 108 are
    // refused.
    if (path.size() >= sizeof address.sun_path) {
        return "Wayland socket path too long: " + path;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!connected) {
        return "cannot connect to the Wayland display \"" + name + "\"";
    }
    // Debian ships Qt's Wayland plugin apart from Qt itself; without it Qt would abort.
    const std::filesystem::path plugin =
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) /
        "platforms" / "libqwayland-generic.so";
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(plugin, error)) {
        return "Qt's Wayland platform plugin is not installed (" + plugin.string() + ")";
    }
    return {};
}

std::string platformProblem(std::string_view platform, std::shared_ptr<void>* probe) {
    // Drops a platform's options: "vnc:size=800x600" becomes "vnc". Without a colon the whole text
    // is kept.
    const std::string_view name = platform.substr(0, platform.find(':'));
    if (name == "xcb") {
        return xProblem(probe);
    }
    if (name.starts_with("wayland")) {
        return waylandProblem();
    }
    return {};  // offscreen, minimal, vnc, linuxfb, eglfs: no display server to reach
}

// Skips empty entries, so "wayland;;xcb" gives two parts. They are views into the list, which must
// outlive them.
std::vector<std::string_view> splitList(std::string_view list) {
    std::vector<std::string_view> parts;
    while (!list.empty()) {
        const auto end = list.find(';');
        if (const auto part = list.substr(0, end); !part.empty()) {
            parts.push_back(part);
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return parts;
}

}  // namespace

DisplayChoice chooseDisplay() {
    const std::string requested = envOr("QT_QPA_PLATFORM", "");
    if (!requested.empty()) {
        // Qt tries the listed platforms in turn; one that can be reached is enough.
        std::string first;
        for (const std::string_view platform : splitList(requested)) {
            // Made afresh for each entry. Its platform stays empty on success, which leaves the
            // list to Qt.
            DisplayChoice choice;
            std::string problem = platformProblem(platform, &choice.probe);
            if (problem.empty()) {
                return choice;
            }
            // If all entries fail, the first one's reason is reported.
            if (first.empty()) {
                first = std::move(problem);
            }
        }
        // A list such as ";" has no entries and so no reason of its own.
        return {{}, first.empty() ? "QT_QPA_PLATFORM names no platform" : first, {}};
    }
    DisplayChoice x{"xcb", {}, {}};
    x.problem = xProblem(&x.probe);
    if (x.problem.empty()) {
        return x;
    }
    // Only a missing variable ends the search here; one set but empty goes on and is tried as
    // wayland-0.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
        return {{}, x.problem, {}};
    }
    std::string wayland = waylandProblem();
    if (wayland.empty()) {
        return {"wayland", {}, {}};
    }
    return {{}, x.problem + "; " + wayland, {}};
}

}  // namespace glyphgrid
