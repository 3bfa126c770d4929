// The forms of the setup program's logic dialogs, made at program start and
// kept for the whole run.
#pragma once

class TFormRegistry;

// "TLoggingListDlg" over the current setup's log settings and "TLoggingDlg";
// "TNamedActionListDlg" and "TNamedActionDlg" over its named actions,
// "TMappingListDlg" and "TMappingDlg" over its mapping rules.
void RegisterLogicForms(TFormRegistry& registry);
