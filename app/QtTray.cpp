#include "app/QtTray.h"

#include <QAction>

#include "app/MainWindow.h"
#include "app/QtMainWindow.h"
#include "resources/MainMenu.h"

namespace tempul {

void FillTrayMenu(QMenu& menu, QtMainWindow& window) {
  QObject::connect(menu.addAction(QStringLiteral("&Anzeigen")), &QAction::triggered, &window,
                   &QtMainWindow::ShowFromTray);
  QObject::connect(menu.addAction(QStringLiteral("&Ende")), &QAction::triggered, &window,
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
