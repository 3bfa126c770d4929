// TNamedActionDlg ("Named action settings"): one named action of the setup,
// or the notify flags of several at once. The action is built in the action
// editor, without a delay and never an action by name. Nothing changes
// before OK; the list dialog sets the state words before each showing.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"

class TNamedAction;
class TNamedActionList;

inline constexpr char kNamedActionDialogName[] = "TNamedActionDlg";

// The setup's named actions; none when there is no setup.
using TNamedActionSource = std::function<TNamedActionList*()>;

class TNamedActionDlg : public TFormPresenter, public TEditDialogState<TNamedAction> {
 public:
  explicit TNamedActionDlg(TNamedActionSource actions);
  ~TNamedActionDlg() override;

  // The row's named action.
  static TNamedAction* NamedActionOf(const TListItem& row);

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void ChooseAction();
  void OkClick();
  void CancelClick();
  void Refuse(uint32_t textId, const char* field);
  // The check box of the flag over the selected rows: checked by all, none, or grey.
  void ShowCommonFlag(const char* box, bool (*flag)(const TNamedAction&));

  TNamedActionSource m_actions;
};
