#include "dialogs/QtSpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tempul {

QtSpinButton::QtSpinButton(QWidget* parent) : QSpinBox(parent) {
  setAlignment(Qt::AlignCenter);
  setWrapping(false);
  setKeyboardTracking(true);
}

int QtSpinButton::CurrentValue() {
  // Reads the text without correcting it, so the user's typing stays.
  QString text = cleanText();
  int pos = 0;
  if (validate(text, pos) == QValidator::Acceptable) return valueFromText(text);
  return value();
}

void QtSpinButton::keyPressEvent(QKeyEvent* event) {
  // Printable keys other than digits type nothing; Up, Down, Enter and the
  // editing keys carry no text and keep their meaning.
  const QString text = event->text();
  const bool printable = !text.isEmpty() && text.at(0).isPrint();
  if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    for (QChar c : text)
      if (!c.isDigit()) {
        event->accept();
        return;
      }
  }
  QSpinBox::keyPressEvent(event);
}

QValidator::State QtSpinButton::validate(QString& text, int& /*pos*/) const {
  if (text.isEmpty() || text == QStringLiteral("-")) return QValidator::Intermediate;
  const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return QValidator::Invalid;
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < minimum() || v > maximum()) return QValidator::Invalid;
  return QValidator::Acceptable;
}

}  // namespace tempul
