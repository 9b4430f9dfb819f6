#include "dialogs/QtValueSet.h"

#include <QPainter>

namespace tempul {

QtValueSet::QtValueSet(int rows, int columns, QWidget* parent)
    : QWidget(parent),
      rows_(rows),
      columns_(columns),
      colours_(static_cast<std::size_t>(rows * columns)) {
  setFocusPolicy(Qt::NoFocus);
}

int QtValueSet::Index(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return -1;
  return (row - 1) * columns_ + (column - 1);
}

void QtValueSet::SelectCell(int row, int column) {
  if (Index(row, column) < 0) return;
  selected_row_ = row;
  selected_column_ = column;
  update();
}

void QtValueSet::SetCellColour(int row, int column, int32_t colour_index) {
  const int i = Index(row, column);
  if (i < 0) return;
  colours_[static_cast<std::size_t>(i)] = colour_index;
  update(CellRect(row, column).adjusted(-2, -2, 2, 2));
}

std::optional<int32_t> QtValueSet::CellColour(int row, int column) const {
  const int i = Index(row, column);
  if (i < 0) return std::nullopt;
  return colours_[static_cast<std::size_t>(i)];
}

QColor QtValueSet::ColourOfIndex(int32_t colour_index, const QPalette& palette) {
  // The sixteen colour indices of the classic palette, white and black.
  static const QColor kColours[16] = {
      QColor(),          QColor(0, 0, 255),   QColor(255, 0, 0),     QColor(255, 0, 255),
      QColor(0, 255, 0), QColor(0, 255, 255), QColor(255, 255, 0),   QColor(0, 0, 0),
      QColor(128, 128, 128), QColor(0, 0, 128), QColor(128, 0, 0), QColor(128, 0, 128),
      QColor(0, 128, 0), QColor(0, 128, 128), QColor(128, 128, 0), QColor(192, 192, 192)};
  if (colour_index == -2) return Qt::white;
  if (colour_index == -1) return Qt::black;
  if (colour_index > 0 && colour_index < 16) return kColours[colour_index];
  return palette.color(QPalette::Window);
}

QRect QtValueSet::CellRect(int row, int column) const {
  // Cells share the width and height evenly, with a line between them.
  const int w = width(), h = height();
  const int left = (column - 1) * w / columns_, right = column * w / columns_;
  const int top = (row - 1) * h / rows_, bottom = row * h / rows_;
  return QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2));
}

void QtValueSet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.fillRect(rect(), pal.color(QPalette::Window));
  for (int row = 1; row <= rows_; ++row)
    for (int column = 1; column <= columns_; ++column) {
      const QRect cell = CellRect(row, column);
      const auto colour = colours_[static_cast<std::size_t>(Index(row, column))];
      painter.fillRect(cell, colour ? ColourOfIndex(*colour, pal) : pal.color(QPalette::Base));
      painter.setPen(pal.color(QPalette::Active, QPalette::Mid));
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  if (selected_row_ > 0) {
    QPen pen(pal.color(QPalette::Active, QPalette::WindowText));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(CellRect(selected_row_, selected_column_).adjusted(0, 0, 1, 1));
  }
}

}  // namespace tempul
