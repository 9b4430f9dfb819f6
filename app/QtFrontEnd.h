// The program with its window: Qt as the window system, the main window, and
// a tray icon for a window started hidden.
#pragma once

#include "app/Options.h"

namespace tempul {

// True when a window can be opened: the X server DISPLAY names answers, the
// Wayland compositor WAYLAND_DISPLAY names answers (and no X display is
// named) and Qt has its platform plugin, or Qt is told which platform other
// than X11 to use.
bool DisplayAvailable();

// Runs the program with its window from start-up to its end; returns the
// exit status. argv[0] names the program to the window system.
int RunWindowed(const Options& options, char* argv0);

}  // namespace tempul
