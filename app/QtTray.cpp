#include "app/QtTray.h"

#include <QAction>

#include "app/MainWindow.h"
#include "app/QtMainWindow.h"
#include "resources/MainMenu.h"
#include "window/QtMnemonicText.h"

namespace tempul {

void FillTrayMenu(QMenu& menu, QtMainWindow& window) {
  QObject::connect(menu.addAction(MnemonicText(kTrayShowText)), &QAction::triggered, &window,
                   &QtMainWindow::ShowFromTray);
  menu.addSeparator();
  int submenu = 0;
  for (const MenuEntry& e : kMainMenu) {
    if (e.level == 0) submenu = e.id;
    if (e.level != 1 || submenu != IDM_INFO) continue;
    if (e.kind == MenuKind::Separator) {
      menu.addSeparator();
      continue;
    }
    QObject::connect(menu.addAction(MnemonicText(e.text)), &QAction::triggered, &window,
                     [&window, id = e.id] { OnCommand(window, id); });
  }
  menu.addSeparator();
  QObject::connect(menu.addAction(MnemonicText(kTrayExitText)), &QAction::triggered, &window,
                   [&window] { OnCommand(window, IDM_EXIT); });
}

QtTrayIcon::QtTrayIcon(QtMainWindow& window) : icon_(window.windowIcon()) {
  FillTrayMenu(menu_, window);
  icon_.setToolTip(QString::fromUtf8(kMainWindowTitle));
  icon_.setContextMenu(&menu_);
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &window,
                   [&window](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger) window.ShowFromTray();
                   });
  icon_.show();
}

}  // namespace tempul
