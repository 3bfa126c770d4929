// Showing forms through the generic Qt host (a QApplication must exist:
// THostApplication makes one). The form's window is made at its first
// showing and kept with the form, so its controls are made once.
#pragma once

class TFormPresenter;

// Shows the form modally and answers its modal result.
int ShowFormModal(TFormPresenter& form);
// Shows the form without waiting; its window hides when the form closes.
void ShowForm(TFormPresenter& form);
