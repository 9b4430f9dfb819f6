#include <QPointer>

#include "dialogs/QtRunDialog.h"
#include "dialogs/DialogProcedures.h"
#include "dialogs/QtTemplateDialog.h"

namespace tempul {

void RunDialog(int dialog_id, QWidget* owner) {
  const DialogTemplate* dialog = FindDialogTemplate(dialog_id);
  const DialogProcedure procedure = DialogProcedureOf(dialog_id);
  if (!dialog || !procedure) return;
  // On the heap: should the owner go while the dialog runs (the program is
  // ending), it takes the dialog with it.
  QPointer<QtTemplateDialog> window = new QtTemplateDialog(*dialog, procedure, owner);
  window->exec();
  delete window.data();
}

}  // namespace tempul
