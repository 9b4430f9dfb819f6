#include "dialogs/IoPortDialog.h"

#include "dialogs/AutoScan.h"
#include "dialogs/HexField.h"
#include "ports/Ports.h"
#include "resources/DialogIds.h"
#include "settings/Settings.h"

namespace tempul {

int IoPortShownBit = 0;

namespace {

// The initialisation and deinitialisation fields follow their check boxes.
void EnableFields(DialogControls& dialog) {
  const bool init = dialog.QueryCheck(IDC_IO_INIT) == 1;
  for (int id : {IDC_IO_INITPORT_LABEL, IDC_IO_INITPORT, IDC_IO_INITMASK_LABEL, IDC_IO_INITMASK})
    dialog.Enable(id, init);
  const bool deinit = dialog.QueryCheck(IDC_IO_DEINIT) == 1;
  for (int id :
       {IDC_IO_DEINITPORT_LABEL, IDC_IO_DEINITPORT, IDC_IO_DEINITMASK_LABEL, IDC_IO_DEINITMASK})
    dialog.Enable(id, deinit);
}

void InitDialog(DialogControls& dialog) {
  dialog.SetCheck(IDC_IO_INVERT, CheckState(Settings.IOInvert));
  dialog.SetCheck(IDC_IO_INIT, CheckState(Settings.InitDecoder));
  dialog.SetCheck(IDC_IO_DEINIT, CheckState(Settings.DeinitDecoder));

  // The highest set bit of 0-7 is shown; the value set is a display only.
  const uint16_t mask = Settings.IOMask;
  for (int bit = 0; bit < 8; ++bit)
    if (mask & (1u << bit)) IoPortShownBit = bit;
  dialog.SelectCell(IDC_IO_BITS, 1, 8 - IoPortShownBit);
  dialog.Enable(IDC_IO_BITS, false);

  // Filling the fields notifies, and every notification applies the
  // enabling rule.
  dialog.SetText(IDC_IO_PORT, HexText(Settings.IOPort));
  dialog.SetText(IDC_IO_MASK, HexText(Settings.IOMask));
  dialog.SetText(IDC_IO_INITPORT, HexText(Settings.InitPort));
  dialog.SetText(IDC_IO_INITMASK, HexText(Settings.InitMask));
  dialog.SetText(IDC_IO_DEINITPORT, HexText(Settings.DeinitPort));
  dialog.SetText(IDC_IO_DEINITMASK, HexText(Settings.DeinitMask));

  EnableFields(dialog);  // also where a field already held its text

  AutoScan.ScanTicksLeft = 0;
}

uint16_t FieldValue(DialogControls& dialog, int id) {
  return LowWord(ParseHexField(dialog.Text(id)));
}

void TakeValuesBack(DialogControls& dialog) {
  Settings.IOInvert = dialog.QueryCheck(IDC_IO_INVERT) == 1 ? 1 : 0;
  Settings.InitDecoder = dialog.QueryCheck(IDC_IO_INIT) == 1 ? 1 : 0;
  Settings.DeinitDecoder = dialog.QueryCheck(IDC_IO_DEINIT) == 1 ? 1 : 0;
  Settings.IOPort = FieldValue(dialog, IDC_IO_PORT);
  Settings.IOMask = FieldValue(dialog, IDC_IO_MASK);
  Settings.InitPort = FieldValue(dialog, IDC_IO_INITPORT);
  Settings.InitMask = FieldValue(dialog, IDC_IO_INITMASK);
  Settings.DeinitPort = FieldValue(dialog, IDC_IO_DEINITPORT);
  Settings.DeinitMask = FieldValue(dialog, IDC_IO_DEINITMASK);
  // The I/O thread may be waiting at the old port for an edge of the old
  // bit: it looks at the new settings at once.
  WakePortWaits();
}

// The usual connection points. A null text leaves its field alone.
struct Preset {
  int id;
  const char* port;
  bool init;
  const char* init_port;
  const char* init_byte;
  bool deinit;
  const char* deinit_port;
  const char* deinit_byte;
};

constexpr Preset kPresets[] = {
    // button          600    415    605    606   416    607    608
    {IDC_IO_JOYSTICK, "201", false, nullptr, nullptr, false, nullptr, nullptr},
    {IDC_IO_COM1,     "3FE", true,  "3FC",   "03",    true,  "3FC",   "00"},
    {IDC_IO_COM2,     "2FE", true,  "2FC",   "03",    true,  "2FC",   "00"},
    {IDC_IO_LPT1,     "379", false, nullptr, nullptr, false, nullptr, nullptr},
    {IDC_IO_LPT2,     "279", false, nullptr, nullptr, false, nullptr, nullptr},
};

// Fills the controls (not Settings) and lets the enabling follow.
bool ApplyPreset(DialogControls& dialog, int id) {
  for (const Preset& p : kPresets) {
    if (p.id != id) continue;
    dialog.SetText(IDC_IO_PORT, p.port);
    dialog.SetCheck(IDC_IO_INIT, p.init ? 1 : 0);
    if (p.init_port) dialog.SetText(IDC_IO_INITPORT, p.init_port);
    if (p.init_byte) dialog.SetText(IDC_IO_INITMASK, p.init_byte);
    dialog.SetCheck(IDC_IO_DEINIT, p.deinit ? 1 : 0);
    if (p.deinit_port) dialog.SetText(IDC_IO_DEINITPORT, p.deinit_port);
    if (p.deinit_byte) dialog.SetText(IDC_IO_DEINITMASK, p.deinit_byte);
    dialog.PostUserMessage(UM_ENABLEFIELDS);
    return true;
  }
  return false;
}

void Command(DialogControls& dialog, int id) {
  switch (id) {
    case IDC_IO_OK:
      TakeValuesBack(dialog);
      dialog.Dismiss(1);
      return;
    case IDC_IO_CANCEL:
    case DID_CANCEL:
      dialog.Dismiss(0);
      return;
    case IDC_IO_AUTOSCAN:
      StartAutoScan(dialog);
      return;
    default:
      ApplyPreset(dialog, id);
  }
}

}  // namespace

void IoPortDlgProc(DialogControls& dialog, DialogMessage message, int param) {
  switch (message) {
    case DialogMessage::InitDialog:
      InitDialog(dialog);
      break;
    case DialogMessage::Command:
      Command(dialog, param);
      break;
    case DialogMessage::Control:
      EnableFields(dialog);
      break;
    case DialogMessage::User:
      if (param == UM_ENABLEFIELDS) EnableFields(dialog);
      break;
    case DialogMessage::Timer:
      AutoScanStep(dialog);
      break;
  }
}

}  // namespace tempul
