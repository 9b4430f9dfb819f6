/*
 * Chooses the message procedure for a dialog identifier; kDialogs holds the same pairs, so a new
 * dialog has to be entered in both places.
 */
#include "dialogs/DialogProcedures.h"

#include "dialogs/IoPortDialog.h"
#include "dialogs/StatusDialog.h"
#include "dialogs/TimeSettingsDialog.h"
#include "resources/DialogIds.h"

namespace tempul {

DialogProcedure DialogProcedureOf(int dialog_id) {
  switch (dialog_id) {
    case DLG_IOPORT: return IoPortDlgProc;
    case DLG_STATUS: return StatusDlgProc;
    case DLG_TIMESETTINGS: return TimeSettingsDlgProc;
    default: return nullptr;
  }
}

}  // namespace tempul
