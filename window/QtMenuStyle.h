// The look of the menus' toggles: a check mark while on and nothing while
// off, where the style would draw an empty box.
#pragma once

#include <QProxyStyle>

namespace tempul {

class QtMenuStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace tempul
