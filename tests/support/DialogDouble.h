// A dialog for tests: the controls of a template as plain records, driven
// like a user would (press, click, type, spin, Esc) and on a virtual timer.
// Every call of the dialog's procedure is checked against the template: an
// identifier it lacks, or an operation that does not fit the control's kind,
// fails the test.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/DialogControls.h"
#include "resources/DialogTemplate.h"

namespace tempul::test {

struct ControlState {
  ControlKind kind = ControlKind::Text;
  std::string text;
  int check = 0;  // the state last set or clicked
  bool enabled = true;
  int rows = 0, columns = 0;  // value sets
  int selected_row = 0;       // 0 none
  int selected_column = 0;
  std::vector<std::optional<int32_t>> colours;  // value sets, row-major; unset at first
  int32_t lower = 0, upper = 0, value = 0;     // spin buttons
  int notifications = 0;                        // control notifications sent

  // Value sets: the colour of a cell (rows and columns from 1).
  std::optional<int32_t> Colour(int row, int column) const;
};

class DialogDouble : public DialogControls {
 public:
  explicit DialogDouble(int dialog_id);

  // The user's actions; each delivers its message, then what was posted.
  void Open();
  void Press(int id);  // a push button, which must be enabled
  void Escape();
  void Click(int id);  // a check box: an automatic one toggles first
  void Type(int id, const std::string& text);  // an entry field
  void SpinTo(int id, int32_t value);          // spinning stops at the limits
  // Moves the virtual time on; the running timers fire when due.
  void Advance(unsigned ms);

  const ControlState& operator[](int id) const;
  bool closed() const { return closed_; }
  std::optional<int> result() const { return result_; }
  bool TimerRunning(int timer_id) const { return timers_.count(timer_id) != 0; }
  // The timers that were still running when the dialog closed.
  const std::vector<int>& TimersAtClose() const { return timers_at_close_; }
  // Timer messages delivered so far.
  int timer_messages() const { return timer_messages_; }

  // DialogControls.
  void SetText(int id, const std::string& text) override;
  std::string Text(int id) override;
  void Enable(int id, bool enabled) override;
  void SetCheck(int id, uint16_t state) override;
  int QueryCheck(int id) override;
  void SelectCell(int id, int row, int column) override;
  void SetCellColour(int id, int row, int column, int32_t colour_index) override;
  void SetSpinLimits(int id, int32_t upper, int32_t lower) override;
  void SetSpinValue(int id, int32_t value) override;
  int32_t SpinValue(int id) override;
  void StartTimer(int timer_id, unsigned ms) override;
  void StopTimer(int timer_id) override;
  void PostUserMessage(int message) override;
  void Dismiss(int result) override;

 private:
  struct Timer {
    unsigned period_ms;
    uint64_t due_ms;
  };
  ControlState* Find(int id, const char* operation);
  ControlState* FindKind(int id, const char* operation, std::initializer_list<ControlKind> kinds);
  int CellIndex(const ControlState& c, int id, int row, int column);
  void Deliver(DialogMessage message, int param);

  const DialogTemplate* template_;
  DialogProcedure procedure_;
  std::map<int, ControlState> controls_;
  std::map<int, Timer> timers_;
  std::vector<int> posted_;
  std::vector<int> timers_at_close_;
  uint64_t now_ms_ = 0;
  int timer_messages_ = 0;
  bool opened_ = false;
  bool closed_ = false;
  std::optional<int> result_;
};

}  // namespace tempul::test
