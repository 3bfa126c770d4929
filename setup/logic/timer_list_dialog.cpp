#include "setup/logic/timer_list_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "server/match/match_action.h"
#include "server/match/setup_templates.h"
#include "setup/logic/timer_config_dialog.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/timers.h"

namespace {

constexpr char kList[] = "ST_LV_TimerList";
constexpr uint32_t kRemoveTimer = 10414;

namespace Text {
constexpr uint32_t Once = 10600;
constexpr uint32_t Period = 10602;
constexpr uint32_t PeriodEmbedded = 10604;
}  // namespace Text

std::string ActionName(const TMatchTemplate* slot) {
  const CMatchAction* action = MatchActionOf(slot);
  return action != nullptr ? action->GetName() : std::string();
}

}  // namespace

TTimerListDlg::TTimerListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kTimerListDialogName,
                        "System timer",
                        "ST",
                        kList,
                        "ST_PU_Timer",
                        {{"TimerID", 60},
                         {"Name", 110},
                         {"Description", 140},
                         {"Type", 60},
                         {"MainTick [ms]", 90},
                         {"On main tick", 130},
                         {"MainOnStart", 80},
                         {"Aux Action", 130}},
                        800,
                        true,
                        kRemoveTimer},
                       std::move(setup)),
      m_forms(forms) {}

TTimerConfigDlg* TTimerListDlg::Dialog() const { return m_forms.FindAs<TTimerConfigDlg>(kTimerConfigDialogName); }

TRessourceList& TTimerListDlg::Resources(CServerSetupObject& setup) { return setup.SystemTimers(); }

std::vector<std::string> TTimerListDlg::SubItems(TRessource& object) {
  auto& timer = static_cast<CSystemTimer&>(object);
  const uint32_t type = timer.OneTime ? Text::Once : timer.Aperiodic ? Text::PeriodEmbedded : Text::Period;
  // The main-tick action is slot 2 of a one-shot timer and slot 1 of a periodic one.
  const TMatchTemplate* mainTick = timer.OneTime ? timer.GetSecondAction() : timer.GetStartAction();
  const TMatchTemplate* aux = timer.OneTime ? timer.GetStartAction() : timer.GetSecondAction();
  return {timer.GetName(),
          timer.GetDescription(),
          TaviSetString(type),
          std::to_string(timer.Period),
          ActionName(mainTick),
          timer.FirstTick ? "X" : "",
          ActionName(aux)};
}

void TTimerListDlg::RunAdd() {
  TTimerConfigDlg* dialog = Dialog();
  CServerSetupObject* setup = Setup();
  if (dialog == nullptr || setup == nullptr) return;
  dialog->PrepareAdd();
  CSystemTimer* made = nullptr;
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    made = dialog->MakeTimer();
    if (made != nullptr && !setup->SystemTimers().Add(made)) {
      made->Release();
      made = nullptr;
    }
  }
  if (made != nullptr)
    FillList(made);
  else
    Form().ActiveControl = Shape().List;
  UpdateButtons();
}

void TTimerListDlg::RunEdit() {
  TTimerConfigDlg* dialog = Dialog();
  TListViewState& list = List();
  TListItem* first = list.Selected();
  if (dialog == nullptr || first == nullptr || first->Data == nullptr) return;
  const bool several = list.SelCount() > 1;
  if (several)
    dialog->PrepareEditSeveral(list);
  else
    dialog->PrepareEditOne(*static_cast<CSystemTimer*>(first->Data));
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    if (several)
      dialog->WriteSeveral();
    else
      dialog->WriteTimer(*static_cast<CSystemTimer*>(first->Data));
    for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row)) ShowRow(*row);
    SelectFocusedRow(list);
  }
  Form().ActiveControl = Shape().List;
  UpdateButtons();
}
