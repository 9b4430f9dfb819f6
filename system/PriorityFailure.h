// Why the I/O thread did not get its real-time priority, and the way out,
// for the line on standard error beside the "main.DosSetPriority failed."
// box.
#pragma once

#include <string>

namespace tempul {

// error: the result of SetPriority (an errno value; ESRCH when there is no
// I/O thread). program: the path of the program, for the setcap line.
std::string PriorityFailureText(int error, const std::string& program);

// The path of the running program (/proc/self/exe), or "tempul".
std::string RunningProgramPath();

}  // namespace tempul
