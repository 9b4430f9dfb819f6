// The procedure of each dialog resource.
#pragma once

#include "dialogs/DialogControls.h"

namespace tempul {

// nullptr for an identifier that names no dialog.
DialogProcedure DialogProcedureOf(int dialog_id);

}  // namespace tempul
