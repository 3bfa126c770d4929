// TNamedActionListDlg ("Named actions"): the setup's named actions with their
// three notify flags; Add, Edit (one or several rows) and confirmed Remove
// through TNamedActionDlg. Changes go straight into the setup; OK and Cancel
// only close the list.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/named_action_dialog.h"

class TFormRegistry;

inline constexpr char kNamedActionListDialogName[] = "TNamedActionListDlg";

class TNamedActionListDlg : public TFormPresenter {
 public:
  // forms: where TNamedActionDlg is found.
  TNamedActionListDlg(const TFormRegistry& forms, TNamedActionSource actions);

  // Refills the rows under the list's lock; the row of select (none: the
  // first) is selected and focused.
  void FillList(const TNamedAction* select = nullptr);

 protected:
  void FormActivate() override;

 private:
  TListViewState& List();
  TNamedActionDlg* Dialog() const;
  void UpdateButtons();
  void Add();
  void Edit();
  void Remove();

  const TFormRegistry& m_forms;
  TNamedActionSource m_actions;
};
