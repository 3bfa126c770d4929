// TConditionEditingDlg ("Condition editing"): one entry of an event
// relation's flat condition list: its operator and, for the event, input and
// output leaves, the resource by name, "Active" (not negated), the horizon
// and "Infinite".
#pragma once

#include <memory>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class CSimultaneityCondition;
class TRessourceList;

inline constexpr char kConditionEditingDialogName[] = "TConditionEditingDlg";

class TConditionEditingDlg : public TFormPresenter {
 public:
  static constexpr int kMaxHorizon = 10000000;
  explicit TConditionEditingDlg(TSetupSource setup);
  ~TConditionEditingDlg() override;

  // Set before each showing: add mode (a new entry after OK) or the entry to
  // edit, and the owner the dialog opens over.
  bool AddMode = false;
  CSimultaneityCondition* Entry = nullptr;
  TFormPresenter* Owner = nullptr;
  // After OK in add mode: the new entry, for the owner to take.
  std::unique_ptr<CSimultaneityCondition> Made;

 protected:
  void FormActivate() override;

 private:
  void ApplyOperatorRule();
  void OkClick();
  TRessourceList* ListOf(int kind) const;

  TSetupSource m_setup;
};
