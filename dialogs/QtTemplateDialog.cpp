#include "dialogs/QtTemplateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimerEvent>

#include "window/QtMnemonicText.h"
#include "dialogs/QtDialogBuilder.h"
#include "dialogs/QtSpinButton.h"
#include "dialogs/QtValueSet.h"
#include "resources/DialogIds.h"

namespace tempul {

namespace {

// The frame the window manager will put around the dialog, for keeping it
// on the screen before it has one.
QMargins EstimatedFrame(const QWidget* dialog) {
  const int border = dialog->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  const int title = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QMargins(border, title + border, border, border);
}

}  // namespace

QtTemplateDialog::QtTemplateDialog(const DialogTemplate& dialog, DialogProcedure procedure,
                                   QWidget* owner)
    : QDialog(owner), template_(dialog), procedure_(procedure) {
  setWindowTitle(QString::fromUtf8(dialog.title));
  setModal(true);
  const DialogUnits units = DialogUnitsOf(font());
  const QSize size = DialogPixelSize(dialog, units);
  setFixedSize(size);

  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < dialog.control_count; ++i) {
    const ControlTemplate& control = dialog.controls[i];
    QWidget* widget = BuildControl(control, dialog, units, this);
    widgets_.push_back(widget);
    if (control.id != kNoId) by_id_[control.id] = widget;
    // Tab order is creation order.
    if (widget->focusPolicy() != Qt::NoFocus) {
      if (previous) setTabOrder(previous, widget);
      previous = widget;
    }
    Connect(control, widget);
  }

  if (procedure_) procedure_(*this, DialogMessage::InitDialog, 0);

  const QPoint pointer = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const QPoint top_left =
      PointerAlignedPosition(dialog, units, size, pointer, area, EstimatedFrame(this));
  setGeometry(QRect(top_left, size));
}

QtTemplateDialog::~QtTemplateDialog() {
  closed_ = true;
  StopAllTimers();
}

QWidget* QtTemplateDialog::Control(int id) const {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : it->second;
}

void QtTemplateDialog::Connect(const ControlTemplate& control, QWidget* widget) {
  const int id = control.id;
  if (id == kNoId) return;
  switch (control.kind) {
    case ControlKind::PushButton:
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              [this, id] { Deliver(DialogMessage::Command, id); });
      break;
    case ControlKind::AutoCheckBox:
    case ControlKind::CheckBox:
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this,
              [this, id] { Deliver(DialogMessage::Control, id); });
      break;
    case ControlKind::EntryField:
      connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, this,
              [this, id] { Deliver(DialogMessage::Control, id); });
      break;
    case ControlKind::SpinButton:
      connect(static_cast<QtSpinButton*>(widget), &QSpinBox::textChanged, this,
              [this, id] { Deliver(DialogMessage::Control, id); });
      break;
    case ControlKind::GroupBox:
    case ControlKind::Text:
    case ControlKind::ValueSet:
      break;
  }
}

void QtTemplateDialog::Deliver(DialogMessage message, int param) {
  if (!closed_ && procedure_) procedure_(*this, message, param);
}

void QtTemplateDialog::reject() { Deliver(DialogMessage::Command, DID_CANCEL); }

void QtTemplateDialog::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qt_id] : timers_)
    if (qt_id == event->timerId()) {
      Deliver(DialogMessage::Timer, id);
      return;
    }
  QDialog::timerEvent(event);
}

void QtTemplateDialog::SetText(int id, const std::string& text) {
  QWidget* w = Control(id);
  const QString s = QString::fromStdString(text);
  if (auto* field = qobject_cast<QLineEdit*>(w))
    field->setText(s);
  else if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(s);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(MnemonicText(text.c_str()));
}

std::string QtTemplateDialog::Text(int id) {
  QWidget* w = Control(id);
  if (auto* field = qobject_cast<QLineEdit*>(w)) return field->text().toStdString();
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return spin->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  return {};
}

void QtTemplateDialog::Enable(int id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void QtTemplateDialog::SetCheck(int id, uint16_t state) {
  if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(state != 0);
}

int QtTemplateDialog::QueryCheck(int id) {
  auto* box = qobject_cast<QCheckBox*>(Control(id));
  return box && box->isChecked() ? 1 : 0;
}

void QtTemplateDialog::SelectCell(int id, int row, int column) {
  if (auto* set = qobject_cast<QtValueSet*>(Control(id))) set->SelectCell(row, column);
}

void QtTemplateDialog::SetCellColour(int id, int row, int column, int32_t colour_index) {
  if (auto* set = qobject_cast<QtValueSet*>(Control(id)))
    set->SetCellColour(row, column, colour_index);
}

void QtTemplateDialog::SetSpinLimits(int id, int32_t upper, int32_t lower) {
  if (auto* spin = qobject_cast<QtSpinButton*>(Control(id))) spin->setRange(lower, upper);
}

void QtTemplateDialog::SetSpinValue(int id, int32_t value) {
  if (auto* spin = qobject_cast<QtSpinButton*>(Control(id))) spin->setValue(value);
}

int32_t QtTemplateDialog::SpinValue(int id) {
  auto* spin = qobject_cast<QtSpinButton*>(Control(id));
  return spin ? spin->CurrentValue() : 0;
}

void QtTemplateDialog::StartTimer(int timer_id, unsigned ms) {
  if (closed_) return;
  StopTimer(timer_id);
  const int qt_id = startTimer(static_cast<int>(ms), Qt::PreciseTimer);
  if (qt_id != 0) timers_[timer_id] = qt_id;
}

void QtTemplateDialog::StopTimer(int timer_id) {
  const auto it = timers_.find(timer_id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void QtTemplateDialog::StopAllTimers() {
  for (const auto& [id, qt_id] : timers_) killTimer(qt_id);
  timers_.clear();
}

void QtTemplateDialog::PostUserMessage(int message) {
  QMetaObject::invokeMethod(
      this, [this, message] { Deliver(DialogMessage::User, message); }, Qt::QueuedConnection);
}

void QtTemplateDialog::Dismiss(int result) {
  if (closed_) return;
  // The dialog's timers and queued messages end with it.
  closed_ = true;
  StopAllTimers();
  done(result);
}

}  // namespace tempul
