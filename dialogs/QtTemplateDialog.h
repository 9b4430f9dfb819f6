// A modal dialog made from a template and driven by its procedure: the
// controls' signals become the procedure's messages, and the procedure
// works the controls through DialogControls.
#pragma once

#include <QDialog>
#include <map>

#include "dialogs/DialogControls.h"
#include "resources/DialogTemplate.h"

namespace tempul {

class QtTemplateDialog : public QDialog, public DialogControls {
  Q_OBJECT

 public:
  // Builds the controls, runs the procedure's initialisation and places the
  // dialog at the mouse pointer.
  QtTemplateDialog(const DialogTemplate& dialog, DialogProcedure procedure, QWidget* owner);
  ~QtTemplateDialog() override;

  // The control with identifier id, or nullptr.
  QWidget* Control(int id) const;
  // Every control in creation order, those without an identifier too.
  const std::vector<QWidget*>& Controls() const { return widgets_; }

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

 public slots:
  // Esc and the window's close button: the procedure decides.
  void reject() override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void Deliver(DialogMessage message, int param);
  void Connect(const ControlTemplate& control, QWidget* widget);
  void StopAllTimers();

  const DialogTemplate& template_;
  DialogProcedure procedure_;
  std::vector<QWidget*> widgets_;
  std::map<int, QWidget*> by_id_;
  std::map<int, int> timers_;  // the dialog's timer identifier -> Qt's
  bool closed_ = false;
};

}  // namespace tempul
