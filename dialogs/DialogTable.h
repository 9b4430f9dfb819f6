// The dialogs the menu opens: each resource identifier with its template
// (the layout, data in resources/) and its procedure (the behaviour).
#pragma once

#include "dialogs/DialogControls.h"
#include "resources/DialogTemplate.h"

namespace tempul {

struct DialogResource {
  int id;  // DLG_IOPORT, DLG_STATUS, DLG_TIMESETTINGS
  const DialogTemplate& layout;
  DialogProcedure procedure;
};

// The dialog with resource identifier id, or nullptr.
const DialogResource* FindDialog(int id);

}  // namespace tempul
