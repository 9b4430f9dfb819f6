#include "app/Dialogs.h"
#include "dialogs/DialogProcedures.h"
#include "dialogs/QtTemplateDialog.h"

namespace tempul {

void RunDialog(int dialog_id, QWidget* owner) {
  const DialogTemplate* dialog = FindDialogTemplate(dialog_id);
  const DialogProcedure procedure = DialogProcedureOf(dialog_id);
  if (!dialog || !procedure) return;
  QtTemplateDialog window(*dialog, procedure, owner);
  window.exec();
}

}  // namespace tempul
