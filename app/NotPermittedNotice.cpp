/*
 * Passes the notice's fixed title and text on to ErrorBox.
 */
#include "app/NotPermittedNotice.h"

#include "window/WindowSystem.h"

namespace tempul {

void TellSetTimeNotPermitted() { ErrorBox(kSetTimeNotPermittedTitle, kSetTimeNotPermittedText); }

}  // namespace tempul
