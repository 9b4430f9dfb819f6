// Dialog 301, "DCF-77 I/O Schnittstellen": the input port, bit and
// inversion, and the bytes that initialise and deinitialise the receiver,
// all in hexadecimal, with five presets and the auto-scan. Settings change
// only on "~Eingabe".
#pragma once

#include "dialogs/DialogControls.h"

namespace tempul {

// The bit the value set showed when the dialog last opened (0 before the
// first opening); kept when the mask has none of bits 0-7 set.
extern int IoPortShownBit;

void IoPortDlgProc(DialogControls& dialog, DialogMessage message, int param);

}  // namespace tempul
