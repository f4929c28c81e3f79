// The window icon on X11, written into the window's _NET_WM_ICON straight from the icon's
// design. Qt's own path decodes and converts every size and keeps them all for the program's
// life, which at 64 and 128 px costs more memory and start-up time than the rest of the window.
// Elsewhere (Wayland) the compositor takes the icon from the desktop entry the app id names.
#pragma once

class QWidget;

namespace glyphgrid {

// Gives the top-level widget's native window, creating it if need be, the icon in the sizes
// up to 128 px, before the window is shown. Does nothing when Qt does not run on X11.
void setX11WindowIcon(QWidget& window);

// The same for a window that Qt shows later (a dialog's exec()), once its native window is
// made, just before it is mapped: asking for that window earlier would make Qt give the
// owner's child widgets native windows too. Does nothing when Qt does not run on X11.
void setX11WindowIconOnShow(QWidget& window);

}  // namespace glyphgrid
