// TRightProfileListDlg ("Right profiles"): the setup's right profiles in
// ascending id with their entry counts; Add, Edit (one or several rows),
// confirmed Remove with the check of the users that hold a profile, and
// Activate and Deactivate, which change the profiles at once.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class TFormRegistry;

inline constexpr char kRightProfileListDialogName[] = "TRightProfileListDlg";

class TRightProfileListDlg : public TFormPresenter {
 public:
  // forms: where TRightProfileDlg is found.
  TRightProfileListDlg(const TFormRegistry& forms, TSetupSource setup);

  // Refills the rows; the row of select (none: the first) is selected and focused.
  void FillList(const CRightProfile* select = nullptr);
  static CRightProfile* ProfileOf(const TListItem& row);

 protected:
  void FormActivate() override;

 private:
  TListViewState& List();
  TRightProfileDlg* Dialog() const;
  void UpdateButtons();
  void Add();
  void Edit();
  void Remove();
  void SetActive(bool active);

  const TFormRegistry& m_forms;
  TSetupSource m_setup;
};
