// The list dialogs of the setup's camera tours (TTourListDlg, "Camera tours":
// removing a tour asks again when a state profile uses it, and takes it out
// of the profiles) and report texts (TReportTextListDlg, "Report texts").
#pragma once

#include "setup/logic/resource_list_dialog.h"

class TReportTextDlg;
class TTourConfigDlg;

inline constexpr char kTourListDialogName[] = "TTourListDlg";
inline constexpr char kReportTextListDialogName[] = "TReportTextListDlg";

class TTourListDlg : public TResourceListDlg {
 public:
  // forms: where TTourConfigDlg is found.
  TTourListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;
  int CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer) override;
  void RemoveObject(CServerSetupObject& setup, TRessource& object) override;

 private:
  TTourConfigDlg* Dialog() const;
  const TFormRegistry& m_forms;
};

class TReportTextListDlg : public TResourceListDlg {
 public:
  // forms: where TReportTextDlg is found.
  TReportTextListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;

 private:
  TReportTextDlg* Dialog() const;
  const TFormRegistry& m_forms;
};
