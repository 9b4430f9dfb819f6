#include "resources/DialogTemplate.h"

#include <initializer_list>

#include "resources/DialogIds.h"

namespace tempul {

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* t :
       {&kIoPortDialogTemplate, &kStatusDialogTemplate, &kTimeSettingsDialogTemplate})
    if (t->id == id) return t;
  return nullptr;
}

}  // namespace tempul
