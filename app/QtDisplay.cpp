/*
 * Paints a display picture and works out which parts of the widget a new picture makes stale. Show
 * compares the incoming picture with shown_, stores it and requests updates for the differing
 * rectangles; the paint event that follows draws from shown_ through PaintDisplay. The painting
 * and rectangle functions take size and font as arguments and keep no state. Font wishes from the
 * context menu or a drop leave as signals, so the widget does not change its own font here.
 */
#include "app/QtDisplay.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPen>

#include "app/BitArc.h"
#include "window/QtFonts.h"

namespace tempul {

namespace {

// Turns centre and radii into the bounding rectangle Qt's arcs want: centre (100, 80) with radii
// 50 and 40 gives x 50, y 40, width 100, height 80.
QRectF Ellipse(int cx, int cy, int rx, int ry) {
  return QRectF(cx - rx, cy - ry, 2.0 * rx, 2.0 * ry);
}

// A font string that a drop may carry.
bool DroppedFont(const QMimeData* data, QString& name_size) {
  if (!data || !data->hasText()) return false;
  int points = 0;
  std::string face;
  const std::string text = data->text().trimmed().toStdString();
  if (!ParseFontNameSize(text, points, face)) return false;
  name_size = QString::fromStdString(text);
  return true;
}

void DrawLine(QPainter& painter, const QSize& client, const std::string& text, int flags) {
  if (text.empty()) return;
  painter.drawText(QRect(QPoint(0, 0), client), flags | Qt::TextSingleLine,
                   QString::fromStdString(text));
}

}  // namespace

QPainterPath BitArcPath(const QSize& client, int second) {
  const BitArcGeometry g = BitArc(client.width(), client.height(), second);
  const QRectF outer = Ellipse(g.cx, g.cy, g.outer_rx, g.outer_ry);
  const QRectF inner = Ellipse(g.cx, g.cy, g.inner_rx, g.inner_ry);
  QPainterPath path;
  // arcTo itself adds the straight stroke from the current point to the start of its arc. Without
  // arcMoveTo the path would begin with a line from (0, 0).
  path.arcMoveTo(outer, g.start_degrees);
  path.arcTo(outer, g.start_degrees, g.sweep_degrees);
  path.arcTo(inner, g.start_degrees, g.sweep_degrees);
  path.arcTo(outer, g.start_degrees, g.sweep_degrees);
  return path;
}

void DrawBitArc(QPainter& painter, const QSize& client, int second, int bit) {
  QPen pen(bit != 0 ? kRed : kGreen);
  pen.setWidth(kThickLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(BitArcPath(client, second));
}

void PaintDisplay(QPainter& painter, const QSize& client, const QFont& font,
                  const DisplayPicture& picture) {
  painter.save();
  painter.fillRect(QRect(QPoint(0, 0), client), kPaleGray);
  if (picture.circle && BitCircleFits(client.width(), client.height())) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < picture.marks; ++i) DrawBitArc(painter, client, i, picture.bits[i]);
  }
  painter.setFont(font);
  painter.setPen(picture.lines.time_set ? kTextBlack : kRed);
  // Opaque mode fills the box behind each text, so the lines must come after the marks to stay
  // readable over them. Where a low window makes the lines overlap, the one drawn last, the top
  // line, stays whole.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(kPaleGray);
  DrawLine(painter, client, picture.lines.middle, Qt::AlignHCenter | Qt::AlignVCenter);
  DrawLine(painter, client, picture.lines.bottom, Qt::AlignHCenter | Qt::AlignBottom);
  DrawLine(painter, client, picture.lines.top, Qt::AlignHCenter | Qt::AlignTop);
  painter.restore();
}

QRect TopLineRect(const QSize& client, const QFont& font) {
  return QRect(0, 0, client.width(), QFontMetrics(font).height() + 1);
}

QRect MiddleLineRect(const QSize& client, const QFont& font) {
  // Two pixels more than the font's height leave one above and one below the centred text: client
  // height 200 and font height 16 give h = 18 and y = 91.
  const int h = QFontMetrics(font).height() + 2;
  return QRect(0, (client.height() - h) / 2, client.width(), h);
}

QRect BottomLineRect(const QSize& client, const QFont& font) {
  const int h = QFontMetrics(font).height() + 1;
  return QRect(0, client.height() - h, client.width(), h);
}

QtDisplayWidget::QtDisplayWidget(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the background, which holds because PaintDisplay first fills the whole
  // client.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
}

void QtDisplayWidget::Show(const DisplayPicture& picture) {
  const DisplayChange change = CompareDisplayPictures(shown_, picture);
  shown_ = picture;
  if (!change.any()) return;
  const QSize client = size();
  if (change.top) update(TopLineRect(client, font()));
  if (change.middle) update(MiddleLineRect(client, font()));
  if (change.bottom) update(BottomLineRect(client, font()));
  // PaintDisplay draws no marks at such a size, so there is none to repaint.
  if (!BitCircleFits(client.width(), client.height())) return;
  if (change.circle_cleared) {
    // Everything the circle covers, with the width of its lines.
    const BitArcGeometry g = BitArc(client.width(), client.height(), 0);
    update(Ellipse(g.cx, g.cy, g.outer_rx, g.outer_ry).toAlignedRect().adjusted(-3, -3, 3, 3));
    return;
  }
  // Only the added marks: first_new_mark 12 with new_marks 2 updates 12 and 13. The margin of 3
  // covers the thick pen, which reaches outside the path's own bounds.
  for (int i = change.first_new_mark; i < change.first_new_mark + change.new_marks; ++i)
    update(BitArcPath(client, i).boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3));
}

void QtDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintDisplay(painter, size(), font(), shown_);
}

void QtDisplayWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* choose = menu.addAction(QStringLiteral("&Schriftart..."));
  if (menu.exec(event->globalPos()) == choose) emit FontChooserRequested();
}

void QtDisplayWidget::dragEnterEvent(QDragEnterEvent* event) {
  QString name_size;
  // Without this acceptance Qt would not deliver the drop.
  if (DroppedFont(event->mimeData(), name_size)) event->acceptProposedAction();
}

void QtDisplayWidget::dropEvent(QDropEvent* event) {
  QString name_size;
  if (!DroppedFont(event->mimeData(), name_size)) return;
  event->acceptProposedAction();
  emit FontChosen(name_size);
}

}  // namespace tempul
