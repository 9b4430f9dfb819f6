#include "dialogs/TimeSettingsDialog.h"

#include <algorithm>

#include "resources/DialogIds.h"
#include "settings/Settings.h"

namespace tempul {

namespace {

// The offset only matters while the clock is set.
void EnableFields(DialogControls& dialog) {
  const bool set_clock = dialog.QueryCheck(IDC_TS_SETSYSTIME) == 1;
  dialog.Enable(IDC_TS_DELTA_LABEL, set_clock);
  dialog.Enable(IDC_TS_DELTA, set_clock);
}

void InitDialog(DialogControls& dialog) {
  dialog.SetCheck(IDC_TS_SETSYSTIME, CheckState(Settings.SetSysTime));
  dialog.SetCheck(IDC_TS_DOUBLECHECK, CheckState(Settings.DoubleCheck));
  dialog.SetSpinLimits(IDC_TS_DELTA, kDeltaTimeHighest, kDeltaTimeLowest);
  // A hand-edited offset beyond the limits shows as the nearest limit; it is
  // stored only when the user confirms.
  dialog.SetSpinValue(IDC_TS_DELTA,
                      std::clamp<int32_t>(Settings.DeltaTime, kDeltaTimeLowest, kDeltaTimeHighest));
  // The dialog opens as it looks after any click: with the clock not set,
  // the offset is greyed out from the start.
  EnableFields(dialog);
}

void TakeValuesBack(DialogControls& dialog) {
  Settings.SetSysTime = dialog.QueryCheck(IDC_TS_SETSYSTIME) == 1 ? 1 : 0;
  Settings.DoubleCheck = dialog.QueryCheck(IDC_TS_DOUBLECHECK) == 1 ? 1 : 0;
  Settings.DeltaTime = dialog.SpinValue(IDC_TS_DELTA);
}

}  // namespace

void TimeSettingsDlgProc(DialogControls& dialog, DialogMessage message, int param) {
  switch (message) {
    case DialogMessage::InitDialog:
      InitDialog(dialog);
      break;
    case DialogMessage::Command:
      if (param == IDC_TS_OK) {
        TakeValuesBack(dialog);
        dialog.Dismiss(0);
      } else if (param == IDC_TS_CANCEL || param == DID_CANCEL) {
        dialog.Dismiss(0);
      }
      break;
    case DialogMessage::Control:
      EnableFields(dialog);
      break;
    case DialogMessage::Timer:
    case DialogMessage::User:
      break;
  }
}

}  // namespace tempul
