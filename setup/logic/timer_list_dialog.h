// TTimerListDlg ("System timer"): the setup's system timers with their kind,
// main tick and the names of their two actions. It makes and adds a new timer
// after its settings dialog's OK.
#pragma once

#include "setup/logic/resource_list_dialog.h"

class TTimerConfigDlg;

inline constexpr char kTimerListDialogName[] = "TTimerListDlg";

class TTimerListDlg : public TResourceListDlg {
 public:
  // forms: where TTimerConfigDlg is found.
  TTimerListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;

 private:
  TTimerConfigDlg* Dialog() const;
  const TFormRegistry& m_forms;
};
