// A numeric spin button: typing takes digits only (a negative value is
// reached by spinning), the value stays within its limits, and spinning
// stops at them.
#pragma once

#include <QSpinBox>

namespace tempul {

class QtSpinButton : public QSpinBox {
  Q_OBJECT

 public:
  explicit QtSpinButton(QWidget* parent = nullptr);

  // The typed value when the text is a valid number within the limits,
  // otherwise the last valid value.
  int CurrentValue();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace tempul
