/*
 * Ties each dialog's identifier, layout and procedure together in one constant table, searched in
 * order.
 */
#include "dialogs/DialogTable.h"

#include "dialogs/IoPortDialog.h"
#include "dialogs/StatusDialog.h"
#include "dialogs/TimeSettingsDialog.h"
#include "resources/DialogIds.h"

namespace tempul {

namespace {

const DialogResource kDialogs[] = {
    {DLG_IOPORT, kIoPortDialogTemplate, IoPortDlgProc},
    {DLG_STATUS, kStatusDialogTemplate, StatusDlgProc},
    {DLG_TIMESETTINGS, kTimeSettingsDialogTemplate, TimeSettingsDlgProc},
};

}  // namespace

const DialogResource* FindDialog(int id) {
  for (const DialogResource& dialog : kDialogs)
    if (dialog.id == id) return &dialog;
  // A found entry lies in static storage, so its pointer stays valid and needs no freeing.
  return nullptr;
}

}  // namespace tempul
