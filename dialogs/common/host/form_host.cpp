#include "dialogs/common/host/form_host.h"

#include "dialogs/common/host/host_window.h"

int ShowFormModal(TFormPresenter& form) { return HostWindowOf(form).RunModal(); }

void ShowForm(TFormPresenter& form) { HostWindowOf(form).Open(); }
