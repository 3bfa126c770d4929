// What the routing dialogs' forms share: the dialog frame with its OK and
// Cancel buttons, and labels naming their control.
#pragma once

#include <string>

struct TFormState;

// Caption, dialog border, centred on the owner, the client size; "BT_Ok" and
// "BT_Cancel" as the default and cancel buttons.
void SetUpRoutingDialog(TFormState& form, const char* caption, int clientWidth, int clientHeight);
// "OK" (modal result OK) and "Cancel" (Cancel) in the container ("" the form).
void AddOkCancel(TFormState& form, const std::string& parent);
// A label with the caption that names the control.
void AddControlLabel(TFormState& form, const std::string& label, const char* caption, const std::string& control,
                     const std::string& parent = {});
