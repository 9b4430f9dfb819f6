#include "window/QtMenuStyle.h"

#include <QStyleOptionMenuItem>

namespace tempul {

void QtMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element == CE_MenuItem && item && item->checkType == QStyleOptionMenuItem::NonExclusive &&
      !item->checked) {
    // The column of the marks stays (menuHasCheckableItems), its box goes.
    QStyleOptionMenuItem unchecked(*item);
    unchecked.checkType = QStyleOptionMenuItem::NotCheckable;
    QProxyStyle::drawControl(element, &unchecked, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tempul
