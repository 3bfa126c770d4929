// The forms of the setup program's logic dialogs, made at program start and
// kept for the whole run.
#pragma once

class CGeneralUser;
class CQX_SetupObjectManager;
class TFormPresenter;
class TFormRegistry;

// "TLoggingListDlg" over the current setup's log settings and "TLoggingDlg";
// "TNamedActionListDlg" and "TNamedActionDlg" over its named actions,
// "TMappingListDlg" and "TMappingDlg" over its mapping rules; "TUserConfigDlg"
// and "TNewPasswordDlg"; "TRightProfileListDlg" and "TRightProfileDlg" over
// its right profiles; "TStateProfileListDlg" and "TStateProfileDlg" over its
// state profiles with the entry dialogs "TSPVideoOutputDlg",
// "TSPOutputContactDlg", "TSPPTZDlg" and "TSPVideoSensorDlg"; "TAlarmListDlg",
// "TAlarmConfigurationDlg", "TMonitorGroupListDlg", "TMonitorGroupDlg",
// "TCycleListDlg" and "TCycleConfigDlg" over its alarms, monitor groups and
// camera cycles, "TEventListDlg" and "TEventConfigurationDlg" over its
// events; "TTourListDlg", "TTourConfigDlg", "TReportTextListDlg",
// "TReportTextDlg", "TAddPositionDlg", "TAddPTHeadDlg" and
// "TAddDigitalInputDlg" over its camera tours and report texts.
//
// The user dialog for the main form's user list: loaded with the manager and the user.
TFormPresenter* LoadUserConfigDialog(const TFormRegistry& registry, CQX_SetupObjectManager& manager, CGeneralUser& user);
void RegisterLogicForms(TFormRegistry& registry);
