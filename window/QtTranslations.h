// Qt's own texts (the buttons of the message boxes, the font dialog, the
// context menu of the entry fields) in German, as the program's own are.
#pragma once

class QCoreApplication;

namespace tempul {

// Installs Qt's German translations from Qt's translations folder into app;
// they live as long as app. False when they are not installed on this
// machine (Qt's texts then stay English).
bool InstallQtGermanTexts(QCoreApplication& app);

}  // namespace tempul
