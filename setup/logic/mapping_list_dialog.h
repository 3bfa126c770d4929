// TMappingListDlg ("Action mapping"): the setup's mapping rules, each with its
// input action, the number of its output actions and the first five of
// them; Add, Edit (one rule) and confirmed Remove through TMappingDlg.
// Changes go straight into the setup; OK and Cancel only close the list.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/mapping_dialog.h"

class TFormRegistry;

inline constexpr char kMappingListDialogName[] = "TMappingListDlg";

class TMappingListDlg : public TFormPresenter {
 public:
  // forms: where TMappingDlg is found.
  TMappingListDlg(const TFormRegistry& forms, TMappingRuleSource rules);

  // Refills the rows under the list's lock; the row of select (none: the
  // first) is selected and focused.
  void FillList(const TMappingRule* select = nullptr);
  static TMappingRule* RuleOf(const TListItem& row);

 protected:
  void FormActivate() override;

 private:
  TListViewState& List();
  TMappingDlg* Dialog() const;
  void UpdateButtons();
  void Add();
  void Edit();
  void Remove();

  const TFormRegistry& m_forms;
  TMappingRuleSource m_rules;
};
