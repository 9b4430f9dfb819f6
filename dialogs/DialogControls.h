// The controls of an open dialog as its procedure sees them, by identifier.
// The Qt dialog built from a template implements this; tests use a double
// that records every call. A dialog's behaviour is a procedure that gets the
// dialog's messages and works only through this interface (message boxes go
// through the window system's message-box service).
#pragma once

#include <cstdint>
#include <string>

namespace tempul {

class DialogControls {
 public:
  virtual ~DialogControls() = default;

  // Any control: replaces its text (an entry field reports the change as a
  // control notification, like typing would).
  virtual void SetText(int id, const std::string& text) = 0;
  // The whole text of a control.
  virtual std::string Text(int id) = 0;
  virtual void Enable(int id, bool enabled) = 0;

  // Check boxes: state 0 unchecked, 1 checked (other values show checked).
  virtual void SetCheck(int id, uint16_t state) = 0;
  // 1 when checked, 0 when not.
  virtual int QueryCheck(int id) = 0;

  // Value sets, rows and columns counted from 1.
  virtual void SelectCell(int id, int row, int column) = 0;
  virtual void SetCellColour(int id, int row, int column, int32_t colour_index) = 0;

  // Spin buttons.
  virtual void SetSpinLimits(int id, int32_t upper, int32_t lower) = 0;
  virtual void SetSpinValue(int id, int32_t value) = 0;
  // The value typed into it when that text is a valid number within the
  // limits, otherwise the last valid value it held.
  virtual int32_t SpinValue(int id) = 0;

  // Timers of the dialog: a Timer message about every ms until stopped or
  // until the dialog has closed.
  virtual void StartTimer(int timer_id, unsigned ms) = 0;
  virtual void StopTimer(int timer_id) = 0;

  // Queues a private message to the dialog itself: it arrives after the
  // message being handled now.
  virtual void PostUserMessage(int message) = 0;

  // Ends the modal dialog with a result.
  virtual void Dismiss(int result) = 0;
};

// What reaches a dialog's procedure.
enum class DialogMessage {
  InitDialog,  // once, before the dialog is shown; param 0
  Command,     // a push button or Esc (DID_CANCEL); param the identifier
  Control,     // a control reports a change; param its identifier
  Timer,       // param the timer identifier
  User,        // a posted private message; param the message number
};

using DialogProcedure = void (*)(DialogControls& dialog, DialogMessage message, int param);

// A flag of the settings or the decoder as the check state SetCheck takes:
// its low 16 bits.
inline uint16_t CheckState(int32_t flag) { return static_cast<uint16_t>(flag & 0xFFFF); }

}  // namespace tempul
