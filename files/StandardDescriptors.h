// Descriptors 0, 1 and 2 at the start of the program.
#pragma once

namespace tempul {

// Opens /dev/null on each of standard input, output and error that is
// closed, so that no file the program opens later takes its number (and
// messages meant for the terminal land inside a recording). Call first.
void OpenStandardDescriptors();

}  // namespace tempul
