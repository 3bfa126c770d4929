// The list dialogs of the setup's logic resources with their settings
// dialogs: TAlarmListDlg ("Alarms"), TMonitorGroupListDlg ("Monitor groups":
// removing a group asks once for each alarm on it and each group that
// diverts to it, and takes it out of them) and TCycleListDlg ("Camera
// cycles": removing a cycle asks for each state profile entry using it) and
// TEventListDlg ("System events").
#pragma once

#include "setup/logic/resource_list_dialog.h"

class TAlarmConfigurationDlg;
class TCycleConfigDlg;
class TEventConfigurationDlg;
class TMonitorGroupDlg;

inline constexpr char kAlarmListDialogName[] = "TAlarmListDlg";
inline constexpr char kMonitorGroupListDialogName[] = "TMonitorGroupListDlg";
inline constexpr char kCycleListDialogName[] = "TCycleListDlg";
inline constexpr char kEventListDialogName[] = "TEventListDlg";

class TAlarmListDlg : public TResourceListDlg {
 public:
  // forms: where TAlarmConfigurationDlg is found.
  TAlarmListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;

 private:
  TAlarmConfigurationDlg* Dialog() const;
  const TFormRegistry& m_forms;
};

class TMonitorGroupListDlg : public TResourceListDlg {
 public:
  // forms: where TMonitorGroupDlg is found.
  TMonitorGroupListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;
  int CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer) override;
  void RemoveObject(CServerSetupObject& setup, TRessource& object) override;

 private:
  TMonitorGroupDlg* Dialog() const;
  const TFormRegistry& m_forms;
};

class TCycleListDlg : public TResourceListDlg {
 public:
  // forms: where TCycleConfigDlg is found.
  TCycleListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;
  int CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer) override;
  void RemoveObject(CServerSetupObject& setup, TRessource& object) override;

 private:
  TCycleConfigDlg* Dialog() const;
  const TFormRegistry& m_forms;
};

// "System events": an event used by an event relation is kept; after Yes to
// all that is said once, after the removal.
class TEventListDlg : public TResourceListDlg {
 public:
  // forms: where TEventConfigurationDlg is found.
  TEventListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Resources(CServerSetupObject& setup) override;
  std::vector<std::string> SubItems(TRessource& object) override;
  void RunAdd() override;
  void RunEdit() override;
  int CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer) override;

 private:
  TEventConfigurationDlg* Dialog() const;
  const TFormRegistry& m_forms;
};
