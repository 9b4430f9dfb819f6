// The box that tells the user once that the clock may not be set: on Linux
// the common case (the program lacks CAP_SYS_TIME), and without it a
// receiver that decodes well would look broken.
#pragma once

namespace tempul {

inline constexpr const char* kSetTimeNotPermittedTitle = "Error";
inline constexpr const char* kSetTimeNotPermittedText =
    "Setting the system clock is not permitted: TEMPUL needs the CAP_SYS_TIME capability.\n\n"
    "setcap cap_sys_time,cap_sys_nice+ep tempul\n\n";

// Shows the box through the message-box service in use. Called on the I/O
// thread, it does not wait: on the screen the box is handed to the
// user-interface thread, without a display it goes to standard error.
void TellSetTimeNotPermitted();

}  // namespace tempul
