// The program without windows: the order of start-up and shut-down of the
// windowed program, with message boxes on standard error and the display's
// lines on standard output.
#pragma once

#include <cstdio>

#include "app/Options.h"

namespace tempul {

// Runs the program from start-up to its end; returns the exit status.
// SIGINT and SIGTERM close it as a consented close does; with a replayed
// signal it closes when the signal is done; with AutoExit once the time is
// set. display: where the display's lines go (standard output).
int RunHeadless(const Options& options, std::FILE* display = stdout);

}  // namespace tempul
