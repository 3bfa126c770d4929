#include "setup/logic/logic_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "server/match/setup_action_lists.h"
#include "setup/logic/alarm_config_dialog.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/event_relation_list_dialog.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/logic/logging_list_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/mapping_list_dialog.h"
#include "setup/logic/monitor_group_dialog.h"
#include "setup/logic/named_action_list_dialog.h"
#include "setup/logic/new_password_dialog.h"
#include "setup/logic/position_dialogs.h"
#include "setup/logic/report_text_dialog.h"
#include "setup/logic/right_profile_list_dialog.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/logic/state_entry_dialogs.h"
#include "setup/logic/state_profile_list_dialog.h"
#include "setup/logic/timer_config_dialog.h"
#include "setup/logic/timer_list_dialog.h"
#include "setup/logic/tour_config_dialog.h"
#include "setup/logic/tour_text_list_dialogs.h"
#include "setup/logic/user_config_dialog.h"
#include "setup/shared/logical_ressource_handler.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"

namespace {

// The camera tour and report text dialogs with the position dialog.
void RegisterTourAndReportTextForms(TFormRegistry& registry, TSetupSource setup) {
  const TFormRegistry* forms = &registry;
  registry.Register(kAddPositionDialogName, [] { return std::make_unique<TAddPositionDlg>(); });
  registry.Register(kAddPTHeadDialogName,
                    [] { return std::make_unique<TSingleEditDlg>(kAddPTHeadDialogName, "New P/T head", "Local ID:"); });
  registry.Register(kAddDigitalInputDialogName, [] {
    return std::make_unique<TSingleEditDlg>(kAddDigitalInputDialogName, "New digital input",
                                            "Name of new  Inputcontact:");
  });
  registry.Register(kTourConfigDialogName, [forms, setup] { return std::make_unique<TTourConfigDlg>(*forms, setup); });
  registry.Register(kTourListDialogName, [forms, setup] { return std::make_unique<TTourListDlg>(*forms, setup); });
  registry.Register(kReportTextDialogName, [setup] { return std::make_unique<TReportTextDlg>(setup); });
  registry.Register(kReportTextListDialogName,
                    [forms, setup] { return std::make_unique<TReportTextListDlg>(*forms, setup); });
}

// The system timer and event relation dialogs.
void RegisterTimerAndRelationForms(TFormRegistry& registry, TSetupSource setup) {
  const TFormRegistry* forms = &registry;
  registry.Register(kTimerConfigDialogName, [setup] { return std::make_unique<TTimerConfigDlg>(setup); });
  registry.Register(kTimerListDialogName, [forms, setup] { return std::make_unique<TTimerListDlg>(*forms, setup); });
  registry.Register(kConditionEditingDialogName, [setup] { return std::make_unique<TConditionEditingDlg>(setup); });
  registry.Register(kSimultaneityConditionDialogName,
                    [forms, setup] { return std::make_unique<TSimultaneityConditionDlg>(*forms, setup); });
  registry.Register(kEventRelationListDialogName,
                    [forms, setup] { return std::make_unique<TEventRelationDlg>(*forms, setup); });
}

}  // namespace

void RegisterLogicForms(TFormRegistry& registry) {
  const TFormRegistry* forms = &registry;
  registry.Register(kLoggingListDialogName, [forms] {
    return std::make_unique<TLoggingListDlg>(*forms, ProgramLoggingCatalogue(), []() -> CSetupLogInfoList* {
      return CurrentSetup() != nullptr ? &CurrentSetup()->LogData : nullptr;
    });
  });
  registry.Register(kLoggingDialogName, [] { return std::make_unique<TLoggingDlg>(); });

  auto matchLists = []() -> CMatchSetupActionLists* {
    return CurrentSetup() != nullptr ? MatchActionListsOf(*CurrentSetup()) : nullptr;
  };
  TNamedActionSource namedActions = [matchLists]() -> TNamedActionList* {
    CMatchSetupActionLists* lists = matchLists();
    return lists != nullptr ? &lists->NamedActions() : nullptr;
  };
  TMappingRuleSource mappingRules = [matchLists]() -> TMappingRuleList* {
    CMatchSetupActionLists* lists = matchLists();
    return lists != nullptr ? &lists->MappingRules() : nullptr;
  };
  registry.Register(kNamedActionListDialogName,
                    [forms, namedActions] { return std::make_unique<TNamedActionListDlg>(*forms, namedActions); });
  registry.Register(kNamedActionDialogName, [namedActions] { return std::make_unique<TNamedActionDlg>(namedActions); });
  registry.Register(kMappingListDialogName,
                    [forms, mappingRules] { return std::make_unique<TMappingListDlg>(*forms, mappingRules); });
  registry.Register(kUserConfigDialogName, [forms] { return std::make_unique<TUserConfigDlg>(*forms); });
  registry.Register(kNewPasswordDialogName, [] { return std::make_unique<TNewPasswordDlg>(); });
  TSetupSource setup = [] { return CurrentSetup(); };
  registry.Register(kRightProfileListDialogName,
                    [forms, setup] { return std::make_unique<TRightProfileListDlg>(*forms, setup); });
  registry.Register(kRightProfileDialogName, [setup] { return std::make_unique<TRightProfileDlg>(setup); });
  registry.Register(kStateProfileListDialogName,
                    [forms, setup] { return std::make_unique<TStateProfileListDlg>(*forms, setup); });
  registry.Register(kStateProfileDialogName, [forms, setup] { return std::make_unique<TStateProfileDlg>(*forms, setup); });
  registry.Register(kSPVideoOutputDialogName, [] { return std::make_unique<TSPVideoOutputDlg>(); });
  registry.Register(kSPOutputContactDialogName, [] { return std::make_unique<TSPOutputContactDlg>(); });
  registry.Register(kSPPTZDialogName, [] { return std::make_unique<TSPPTZDlg>(); });
  registry.Register(kSPVideoSensorDialogName, [] { return std::make_unique<TSPVideoSensorDlg>(); });
  registry.Register(kMappingDialogName, [mappingRules] {
    return std::make_unique<TMappingDlg>(mappingRules, IsResourcePrototypeEnabled());
  });
  registry.Register(kAlarmConfigurationDialogName, [setup] {
    return std::make_unique<TAlarmConfigurationDlg>(setup, IsResourcePrototypeEnabled());
  });
  registry.Register(kMonitorGroupDialogName,
                    [setup] { return std::make_unique<TMonitorGroupDlg>(setup, IsResourcePrototypeEnabled()); });
  registry.Register(kCycleConfigDialogName, [setup] { return std::make_unique<TCycleConfigDlg>(setup); });
  registry.Register(kEventConfigurationDialogName, [setup] {
    return std::make_unique<TEventConfigurationDlg>(setup, IsResourcePrototypeEnabled());
  });
  registry.Register(kAlarmListDialogName, [forms, setup] { return std::make_unique<TAlarmListDlg>(*forms, setup); });
  registry.Register(kMonitorGroupListDialogName,
                    [forms, setup] { return std::make_unique<TMonitorGroupListDlg>(*forms, setup); });
  registry.Register(kCycleListDialogName, [forms, setup] { return std::make_unique<TCycleListDlg>(*forms, setup); });
  registry.Register(kEventListDialogName, [forms, setup] { return std::make_unique<TEventListDlg>(*forms, setup); });
  RegisterTourAndReportTextForms(registry, setup);
  RegisterTimerAndRelationForms(registry, setup);
}

TFormPresenter* LoadUserConfigDialog(const TFormRegistry& registry, CQX_SetupObjectManager& manager, CGeneralUser& user) {
  auto* dialog = registry.FindAs<TUserConfigDlg>(kUserConfigDialogName);
  if (dialog != nullptr) dialog->SetUser(&manager, &user);
  return dialog;
}
