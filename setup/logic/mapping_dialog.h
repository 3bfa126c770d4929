// TMappingDlg ("Action mapping settings"): one mapping rule of the setup, its
// input action and its ordered output actions in the action list frame. The
// rule changes only at OK; under the resource prototype the frame carries a
// logical resource of the dialog's own, which is no part of the rule.
#pragma once

#include <functional>
#include <optional>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/shared/list_frame.h"
#include "setup/shared/logical_ressource_handler.h"

class TMappingRule;
class TMappingRuleList;

inline constexpr char kMappingDialogName[] = "TMappingDlg";

// The setup's mapping rules; none when there is no setup.
using TMappingRuleSource = std::function<TMappingRuleList*()>;

class TMappingDlg : public TFormPresenter, public TEditDialogState<TMappingRule> {
 public:
  // resourcePrototype: the frame shows the logical-resource line.
  TMappingDlg(TMappingRuleSource rules, bool resourcePrototype);
  ~TMappingDlg() override;

  CMatchAction* FormerInput = nullptr;
  // The input chosen or kept in this showing; the dialog holds a reference.
  CMatchAction*& ChosenInput = ChosenAction;

  TListFrameModel& Frame() { return *m_frame; }
  CLogicalRessourceHandler& LogicalRessource() { return m_resource; }

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void ChooseInput();
  void OkClick();
  void CancelClick();
  void DropChosenInput();

  TMappingRuleSource m_rules;
  bool m_resourcePrototype;
  CLogicalRessourceHandler m_resource;
  std::optional<TListFrameModel> m_frame;
};
