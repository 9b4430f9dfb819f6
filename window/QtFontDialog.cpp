#include "window/QtFontDialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayoutItem>

namespace tempul {

void OfferOnlyFaceAndSize(QFontDialog& dialog) {
  // The effects: the group box that holds the underline and strike-out boxes.
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
    box->setChecked(false);
    box->hide();
    if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget())) group->hide();
  }
  // The style column: label, entry field and list in the middle of the
  // three columns of face, style and size.
  for (QGridLayout* grid : dialog.findChildren<QGridLayout*>()) {
    if (grid->columnCount() < 5) continue;
    for (int row = 0; row < 3; ++row) {
      if (QLayoutItem* item = grid->itemAtPosition(row, 2); item && item->widget())
        item->widget()->hide();
    }
  }
}

}  // namespace tempul
