// The modal dialogs that the menu opens, known by their resource
// identifiers (DLG_IOPORT, DLG_STATUS, DLG_TIMESETTINGS). They are built in
// dialogs/ from the resource tables.
#pragma once

#include "resources/DialogIds.h"

class QWidget;

namespace tempul {

// Runs the dialog modally, owned by owner, and returns when it has ended.
void RunDialog(int dialog_id, QWidget* owner);

}  // namespace tempul
