// The program with its window: Qt as the window system, the main window, and
// a tray icon for a window started hidden.
#pragma once

#include "app/Options.h"

namespace tempul {

// True when a window can be opened: an X11 or Wayland display is named, or
// Qt is told which platform to use.
bool DisplayAvailable();

// Runs the program with its window from start-up to its end; returns the
// exit status. argv[0] names the program to the window system.
int RunWindowed(const Options& options, char* argv0);

}  // namespace tempul
