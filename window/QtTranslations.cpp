#include "window/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tempul {

bool InstallQtGermanTexts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // qt_de covers every module of Qt; qtbase_de is its part for the widgets.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qt_de"), folder) &&
      !translator->load(QStringLiteral("qtbase_de"), folder)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace tempul
