// Qt's own X11 connection, for the requests the binding makes below Qt.
#pragma once

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

namespace glyphgrid {

// Null when no Qt GUI application runs or it does not run on X11.
inline xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace glyphgrid
