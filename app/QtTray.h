// The tray icon of a window started hidden: "~Anzeigen" brings the window up,
// the items of "~Info" open what they open from the menu bar, "~Beenden"
// closes the program as the menu's "~Ende" does; a click on the icon shows
// the window too.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

namespace tempul {

class QtMainWindow;

// The items of the tray icon's menu.
void FillTrayMenu(QMenu& menu, QtMainWindow& window);

class QtTrayIcon {
 public:
  // Shown at once; only where the desktop has a tray.
  explicit QtTrayIcon(QtMainWindow& window);

 private:
  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace tempul
