/*
 * Builds the dialog on the stack and returns ShowModal's result unchanged.
 */
#include "app/ui/first_run.h"

#include "session/ui/hatching.h"

int run_first_run(wxWindow* parent) {
  hatching dlg(parent, -1);
  return dlg.ShowModal();
}
