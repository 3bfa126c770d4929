// TEventRelationDlg ("Event relations"): the setup's event relations in their
// list's order with horizon, "Infinite" and "Global"; added, edited and
// removed through TSimultaneityConditionDlg.
#pragma once

#include "setup/logic/resource_list_dialog.h"

class TSimultaneityConditionDlg;

inline constexpr char kEventRelationListDialogName[] = "TEventRelationDlg";

class TEventRelationDlg : public TResourceListDlg {
 public:
  // forms: where TSimultaneityConditionDlg is found.
  TEventRelationDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  void ForEachObject(CServerSetupObject& setup, const std::function<void(TRessource&)>& show) override;
  void RemoveObject(CServerSetupObject& setup, TRessource& object) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;

 private:
  TSimultaneityConditionDlg* Dialog() const;
  const TFormRegistry& m_forms;
};
