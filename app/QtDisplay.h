// The main window's client: draws the display in its paint event from the
// picture of the last refresh, and repaints only what changed when a new
// picture arrives. A context menu and a dropped "8.Helv" text change its
// font.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QSize>
#include <QWidget>

#include "app/DisplayPicture.h"

namespace tempul {

inline const QColor kPaleGray(204, 204, 204);
inline const QColor kTextBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kGreen(0, 255, 0);
inline constexpr int kThickLine = 2;  // twice the normal width

// The mark of second i as the arcs draw it: the outer arc, a stroke to the
// start of the inner arc, the inner arc, a stroke back to the start of the
// outer arc, the outer arc once more.
QPainterPath BitArcPath(const QSize& client, int second);

// One mark in its colour (red for 1, green for 0), thick and solid.
void DrawBitArc(QPainter& painter, const QSize& client, int second, int bit);

// The whole client: the pale-grey area, the marks when the circle is on and
// fits, then the three lines, each over its own pale-grey box: the top line
// centred at the top, the middle line centred, the counter centred at the
// bottom; black while the time is set, red otherwise.
void PaintDisplay(QPainter& painter, const QSize& client, const QFont& font,
                  const DisplayPicture& picture);

// The rectangles a change touches, for a repaint of only those.
QRect TopLineRect(const QSize& client, const QFont& font);
QRect MiddleLineRect(const QSize& client, const QFont& font);
QRect BottomLineRect(const QSize& client, const QFont& font);

class QtDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QtDisplayWidget(QWidget* parent = nullptr);

  // From now on shows picture; repaints what differs from the last one.
  void Show(const DisplayPicture& picture);
  const DisplayPicture& Shown() const { return shown_; }

 signals:
  // The user asked for a font: from the chooser, or by dropping a text in
  // the "8.Helv" form.
  void FontChosen(const QString& name_size);
  void FontChooserRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  DisplayPicture shown_;
};

}  // namespace tempul
