// What the connection dialogs' forms share: the dialog frame with its default
// and cancel buttons, and the OK and Cancel buttons.
#pragma once

#include <string>

struct TFormState;

// Caption, dialog border, centred on the owner, the client size, the default and cancel buttons.
void SetUpConnectionDialog(TFormState& form, const char* caption, int clientWidth, int clientHeight,
                           const std::string& okButton, const std::string& cancelButton);
// The OK button (modal result OK) and the Cancel button (Cancel) in the container.
void AddOkCancelButtons(TFormState& form, const std::string& parent, const std::string& okButton,
                        const char* okCaption, const std::string& cancelButton, const char* cancelCaption);
