#include "QtApp.h"

#include <QApplication>

namespace tempul::test {

void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "tempul-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

}  // namespace tempul::test
