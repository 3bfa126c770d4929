#include "dialogs/common/host/form_host.h"

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"

// Warnings the library kept while it loaded come before its first form.
int ShowFormModal(TFormPresenter& form) {
  ShowPendingLibraryWarnings();
  return HostWindowOf(form).RunModal();
}

void ShowForm(TFormPresenter& form) {
  ShowPendingLibraryWarnings();
  HostWindowOf(form).Open();
}
