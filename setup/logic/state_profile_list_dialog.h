// TStateProfileListDlg ("State profiles"): the setup's state profiles in
// ascending id with their entry counts; Add, Edit (one or several rows),
// confirmed Remove, and Activate and Deactivate, which change the profiles at once.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/state_profile_dialog.h"

class TFormRegistry;

inline constexpr char kStateProfileListDialogName[] = "TStateProfileListDlg";

class TStateProfileListDlg : public TFormPresenter {
 public:
  // forms: where TStateProfileDlg is found.
  TStateProfileListDlg(const TFormRegistry& forms, TSetupSource setup);

  // Refills the rows; the row of select (none: the first) is selected and focused.
  void FillList(const CStateProfile* select = nullptr);

 protected:
  void FormActivate() override;

 private:
  TListViewState& List();
  void UpdateButtons();
  void Add();
  void Edit();
  void Remove();
  void SetActive(bool active);

  const TFormRegistry& m_forms;
  TSetupSource m_setup;
};
