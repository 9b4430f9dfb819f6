// The time-critical I/O thread: times the second marks, finds the minute
// mark, stores one bit per mark, decodes each minute and applies an accepted
// telegram to the system clock at second 1 of the following minute.
#pragma once

#include <cstdint>

#include "system/ControlProgram.h"

namespace tempul {

inline constexpr uint32_t kIOThreadStackSize = 38192;

// Hundredths of a second of the monotonic clock (32 bits, wrapping).
uint32_t TimeHundredths();

// The thread's entry routine; the argument is ignored. Returns after a
// decoded minute when IOThreadRun is 0, or when the services shut down.
void IOThreadProc(uintptr_t arg);

// Creates a thread; returns its identifier, or -1. The stack area is ignored.
ThreadId StartThread(void (*entry)(uintptr_t), void* stack_area, uint32_t stack_size,
                     uintptr_t arg, uint32_t flags);

}  // namespace tempul
