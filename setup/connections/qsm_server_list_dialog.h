// TQsmIIServerListDlg ("QUASMERE connections"): the setup's Quasmere II
// servers and, for the one selected server, its event types; add, edit one
// or several, remove each confirmed, activate and deactivate.
#pragma once

#include <memory>

#include "dialogs/common/form_presenter.h"
#include "setup/connections/qsm_record_dialog.h"

class CQX_ListViewAndButtons;
class CQsmIIEventTyp;
class CQsmIIServer;
class TFormRegistry;
class TQsmIIEventDlg;
class TQsmIIServerDlg;

inline constexpr char kQsmServerListDialogName[] = "TQsmIIServerListDlg";

class TQsmIIServerListDlg : public TFormPresenter {
 public:
  // forms: where the server and event type dialogs are found.
  TQsmIIServerListDlg(const TFormRegistry& forms, TConnectionSetupSource setup);
  ~TQsmIIServerListDlg() override;

  void ShowQsmIIServers(const CQsmIIServer* select);
  static void ShowQsmIIServerItem(TListItem& item, CQsmIIServer& server);
  // Only with exactly one server selected; otherwise emptied and disabled.
  void ShowQsmIIEventTypes(const CQsmIIEventTyp* select);
  static void ShowQsmIIEventTypeItem(TListItem& item, CQsmIIEventTyp& type);

 protected:
  void FormActivate() override;

 private:
  TListViewState& Servers();
  TListViewState& EventTypes();
  CQsmIIServer* FirstServer();
  void AddServer();
  void AddEventType();
  void EditServers();
  void EditEventTypes();
  void RemoveServers();
  void RemoveEventTypes();
  void SetServersActive(bool active);
  void SetEventTypesActive(bool active);
  void ListKey(TFormEvent& event, const char* add, const char* edit, const char* remove);

  const TFormRegistry& m_forms;
  TConnectionSetupSource m_setup;
  std::unique_ptr<CQX_ListViewAndButtons> m_servers;
  std::unique_ptr<CQX_ListViewAndButtons> m_eventTypes;
};
