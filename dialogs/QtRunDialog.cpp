#include "app/Dialogs.h"

namespace tempul {

// The dialogs are not built yet: their menu items do nothing visible.
void RunDialog(int /*dialog_id*/, QWidget* /*owner*/) {}

}  // namespace tempul
