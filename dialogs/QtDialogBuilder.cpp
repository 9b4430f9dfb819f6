#include "dialogs/QtDialogBuilder.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "window/QtMnemonicText.h"
#include "dialogs/QtSpinButton.h"
#include "dialogs/QtValueSet.h"

namespace tempul {

namespace {

// The border an entry field with a margin draws around its text, in dialog
// units on each side.
constexpr int kEntryMarginX = 2;
constexpr int kEntryMarginY = 2;

// A plain check box: a click reports itself but leaves the state to the
// dialog.
class IndicatorCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {}
};

int Px(double units, double per_unit) { return static_cast<int>(std::lround(units * per_unit)); }

Qt::Alignment TextAlignment(uint32_t style) {
  if (style & CS_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  if (style & CS_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

bool TakesInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::EntryField:
    case ControlKind::AutoCheckBox:
    case ControlKind::CheckBox:
    case ControlKind::SpinButton:
      return true;
    default:
      return false;
  }
}

Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& c) {
  if (!TakesInput(c.kind) || (c.style & CS_NOPOINTERFOCUS)) return Qt::NoFocus;
  return (c.style & CS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* CreateWidget(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromUtf8(c.text ? c.text : "");
  switch (c.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(MnemonicText(c.text), parent);
      button->setDefault((c.style & CS_DEFAULT) != 0);
      return button;
    }
    case ControlKind::GroupBox:
      // A title of blanks makes room for a check box that a template lays
      // over the frame's top edge as its title; Qt would set the frame below
      // a title row and leave the check box outside it. Without a title the
      // frame starts at the top of its rectangle, around the check box.
      return new QGroupBox(text.trimmed().isEmpty() ? QString() : text, parent);
    case ControlKind::Text: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(TextAlignment(c.style));
      return label;
    }
    case ControlKind::EntryField: {
      auto* field = new QLineEdit(text, parent);
      field->setReadOnly((c.style & CS_READONLY) != 0);
      field->setFrame((c.style & CS_MARGIN) != 0);
      return field;
    }
    case ControlKind::AutoCheckBox:
      return new QCheckBox(MnemonicText(c.text), parent);
    case ControlKind::CheckBox:
      return new IndicatorCheckBox(MnemonicText(c.text), parent);
    case ControlKind::ValueSet:
      return new QtValueSet(std::max(1, c.rows), std::max(1, c.columns), parent);
    case ControlKind::SpinButton: {
      auto* spin = new QtSpinButton(parent);
      spin->setAlignment(TextAlignment(c.style));
      return spin;
    }
  }
  return new QWidget(parent);
}

}  // namespace

DialogUnits DialogUnitsOf(const QFont& dialog_font) {
  const QFontMetricsF metrics(dialog_font);
  return DialogUnits{metrics.averageCharWidth() / 4.0, metrics.height() / 8.0};
}

QSize DialogPixelSize(const DialogTemplate& dialog, const DialogUnits& units) {
  return QSize(Px(dialog.cx, units.x), Px(dialog.cy, units.y));
}

QRect ControlPixelRect(const DialogTemplate& dialog, const ControlTemplate& control,
                       const DialogUnits& units) {
  int x = control.x, y = control.y, cx = control.cx, cy = control.cy;
  if (control.kind == ControlKind::EntryField && (control.style & CS_MARGIN)) {
    x -= kEntryMarginX;
    y -= kEntryMarginY;
    cx += 2 * kEntryMarginX;
    cy += 2 * kEntryMarginY;
  }
  // y grows upwards from the bottom edge in the template, downwards from
  // the top edge in Qt.
  const int left = Px(x, units.x);
  const int right = Px(x + cx, units.x);
  const int top = Px(dialog.cy - (y + cy), units.y);
  const int bottom = Px(dialog.cy - y, units.y);
  return QRect(left, top, right - left, bottom - top);
}

QFont PresentationFont(const char* name, const QFont& dialog_font, const QString& text,
                       int width) {
  if (!name || std::strcmp(name, "4.System VIO") != 0) return dialog_font;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  double size = dialog_font.pointSizeF() > 0 ? dialog_font.pointSizeF() * 0.85 : 8;
  font.setPointSizeF(size);
  while (size > 5 && QFontMetrics(font).horizontalAdvance(text) > width) {
    size -= 0.5;
    font.setPointSizeF(size);
  }
  return font;
}

QWidget* BuildControl(const ControlTemplate& control, const DialogTemplate& dialog,
                      const DialogUnits& units, QWidget* parent) {
  QWidget* widget = CreateWidget(control, parent);
  const QRect rect = ControlPixelRect(dialog, control, units);
  widget->setGeometry(rect);
  widget->setFocusPolicy(FocusPolicyOf(control));
  if (control.font)
    widget->setFont(PresentationFont(control.font, parent->font(),
                                     QString::fromUtf8(control.text), rect.width()));
  return widget;
}

QPoint PointerAlignedPosition(const DialogTemplate& dialog, const DialogUnits& units,
                              QSize size, QPoint pointer, const QRect& screen,
                              const QMargins& frame) {
  // The offsets count upwards; Qt's y grows downwards.
  const int left = pointer.x() + Px(dialog.pointer_dx, units.x);
  const int bottom = pointer.y() - Px(dialog.pointer_dy, units.y);
  QPoint top_left(left, bottom - size.height());
  if (screen.isValid()) {
    const int min_x = screen.left() + frame.left();
    const int max_x = screen.right() + 1 - frame.right() - size.width();
    const int min_y = screen.top() + frame.top();
    const int max_y = screen.bottom() + 1 - frame.bottom() - size.height();
    top_left.setX(std::max(min_x, std::min(top_left.x(), max_x)));
    top_left.setY(std::max(min_y, std::min(top_left.y(), max_y)));
  }
  return top_left;
}

}  // namespace tempul
