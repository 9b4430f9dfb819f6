// Builds Qt widgets from a dialog template: dialog units from the dialog
// font's metrics, the template's lower-left origin turned into Qt's
// top-left one, mnemonics, styles, presentation fonts, and the placement
// relative to the mouse pointer.
#pragma once

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "resources/DialogTemplate.h"

class QWidget;

namespace tempul {

// Pixels per dialog unit: a quarter of the font's average character width
// across, an eighth of its height up.
struct DialogUnits {
  double x = 1;
  double y = 1;
};
DialogUnits DialogUnitsOf(const QFont& dialog_font);

// The dialog's inner size in pixels.
QSize DialogPixelSize(const DialogTemplate& dialog, const DialogUnits& units);
// Where a control lies inside the dialog, in pixels from its top-left corner.
// Entry fields with a margin get their border around the given rectangle.
QRect ControlPixelRect(const DialogTemplate& dialog, const ControlTemplate& control,
                       const DialogUnits& units);

// The font a presentation font name stands for. "4.System VIO" is a small
// monospaced font, made small enough for text to fit width pixels.
QFont PresentationFont(const char* name, const QFont& dialog_font, const QString& text,
                       int width);

// Creates the control as a child of dialog, in place.
QWidget* BuildControl(const ControlTemplate& control, const DialogTemplate& dialog,
                      const DialogUnits& units, QWidget* parent);

// The top-left corner of the dialog's inner area so that its lower-left
// corner is at the template's offset from the pointer, moved as little as
// needed to keep the dialog and its frame on the screen.
QPoint PointerAlignedPosition(const DialogTemplate& dialog, const DialogUnits& units,
                              QSize size, QPoint pointer, const QRect& screen,
                              const QMargins& frame);

}  // namespace tempul
