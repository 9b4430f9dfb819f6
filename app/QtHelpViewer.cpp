/*
 * Shows the help text in a single text browser, filled from the program's resources when it is
 * created and reused while it exists.
 */
#include "app/QtHelpViewer.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>

namespace tempul {

void ShowHelpViewer(QWidget* owner) {
  // Becomes null by itself when the viewer is deleted, on closing or with its owner, so the next
  // call builds a new one.
  static QPointer<QTextBrowser> viewer;
  if (!viewer) {
    QFile file(QString::fromLatin1(kHelpResource));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString html = QString::fromUtf8(file.readAll());
    if (html.isEmpty()) return;
    // A window of its own that goes with the main window.
    viewer = new QTextBrowser(owner);
    viewer->setWindowFlags(Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(QStringLiteral("TEMPUL - Online-Hilfe"));
    viewer->setOpenExternalLinks(false);
    viewer->setHtml(html);
    viewer->resize(620, 560);
  }
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

}  // namespace tempul
