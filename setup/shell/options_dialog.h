// TOptionsDlg: the server-wide settings of the current setup that belong to no
// single object (time-range options, generic right names, database figures,
// PTZ access rules, MDask PTZ priority). It writes the current setup on OK; the
// main form commits or reverts the setup after it.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"

struct CTimeRangeOptionItem;
class TFormRegistry;

class TOptionsDlg : public TFormPresenter {
 public:
  TOptionsDlg();
  ~TOptionsDlg() override;

  // The modal editor of one option copy (the time-range option item dialog);
  // true on OK. None: a double click on a row does nothing.
  using TOptionItemEditor = std::function<bool(CTimeRangeOptionItem&)>;
  static void SetOptionItemEditor(TOptionItemEditor editor);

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
