#include <QPointer>

#include "dialogs/QtRunDialog.h"
#include "dialogs/DialogTable.h"
#include "dialogs/QtTemplateDialog.h"

namespace tempul {

void RunDialog(int dialog_id, QWidget* owner) {
  const DialogResource* dialog = FindDialog(dialog_id);
  if (!dialog) return;
  // On the heap: should the owner go while the dialog runs (the program is
  // ending), it takes the dialog with it.
  QPointer<QtTemplateDialog> window =
      new QtTemplateDialog(dialog->layout, dialog->procedure, owner);
  window->exec();
  delete window.data();
}

}  // namespace tempul
