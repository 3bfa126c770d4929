// The forms of the setup program's logic dialogs, made at program start and
// kept for the whole run.
#pragma once

class TFormRegistry;

// "TLoggingListDlg" over the current setup's log settings and "TLoggingDlg".
void RegisterLogicForms(TFormRegistry& registry);
