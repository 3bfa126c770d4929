// TOptionsDlg: the server-wide settings of the current setup that belong to no
// single object (time-range options, generic right names, database figures,
// PTZ access rules, MDask PTZ priority). It writes the current setup on OK; the
// main form commits or reverts the setup after it.
#pragma once

#include "dialogs/common/form_presenter.h"

class TFormRegistry;

class TOptionsDlg : public TFormPresenter {
 public:
  TOptionsDlg();
  ~TOptionsDlg() override;

  static constexpr int kLevelCount = 20;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void OkClick();
  void TimeRangesDblClick();
  void ApplyEnablingRules();
  void ShowAlarmRelation();
  void FreeOptionCopies();
};

void RegisterOptionsForm(TFormRegistry& registry);
