// A value set: a grid of cells, one of them selected, each showing a colour
// index. Disabled it is a display only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

namespace tempul {

class QtValueSet : public QWidget {
  Q_OBJECT

 public:
  QtValueSet(int rows, int columns, QWidget* parent = nullptr);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns from 1; a cell outside the grid is ignored.
  void SelectCell(int row, int column);
  int selected_row() const { return selected_row_; }
  int selected_column() const { return selected_column_; }
  void SetCellColour(int row, int column, int32_t colour_index);
  // Nothing before a colour has been set: the cell shows the background.
  std::optional<int32_t> CellColour(int row, int column) const;

  // The colour a colour index stands for.
  static QColor ColourOfIndex(int32_t colour_index, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Index(int row, int column) const;
  QRect CellRect(int row, int column) const;

  int rows_;
  int columns_;
  int selected_row_ = 0;
  int selected_column_ = 0;
  std::vector<std::optional<int32_t>> colours_;
};

}  // namespace tempul
