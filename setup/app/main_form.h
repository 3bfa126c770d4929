// TMainForm: the setup program's main window. It owns the setup connection,
// the setup object manager and the client and user lists; its actions, menus
// and tool bar open one dialog per part of the setup, after which the setup is
// committed (OK) or reverted (Cancel). Connection notifications arrive on the
// client library's thread and are only posted to the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/common/form_presenter.h"
#include "setup/app/main_lists.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"

class TFormRegistry;

inline constexpr const char* kMainFormName = "TMainForm";

// Runs a call on the GUI thread later; false when it cannot be queued.
using TGuiPoster = std::function<bool(std::function<void()>)>;

// What the main form opens beyond the registered forms; an empty hook does nothing.
struct TMainFormHooks {
  // The time range dialog over the setup's time ranges, with the removal
  // question as its confirmation; answers whether the time ranges changed.
  std::function<bool(CServerSetupObject&, const std::function<bool(const std::string&)>& confirmRemoval)> TimeRanges;
  // The video routing dialog, made per use; answers its modal result.
  std::function<int(CServerSetupObject&)> VideoRouting;
  TMainListDialogs Lists;
};

class TMainForm : public TFormPresenter {
 public:
  // forms: where the setup dialogs are found by name (none: no dialogs).
  TMainForm(ISetupPort& port, const TFormRegistry* forms, TGuiPoster poster, TMainFormHooks hooks = {});
  ~TMainForm() override;

  CQX_Connection Connection;
  CQX_SetupObjectManager Manager;
  std::unique_ptr<CQX_MainListViewClients> Clients;
  std::unique_ptr<CQX_MainListViewUser> Users;
  bool DisconnectRequested = false;
  int64_t SelectedClientID = 0;
  int64_t SelectedUserID = 0;

  void UpdateActions();
  // Shows the setup dialog modally (nothing when it is not there) and handles
  // its result.
  void ShowSetupDialog(TFormPresenter* form);
  void ShowSetupDialog(std::string_view formName);
  void RememberSelection();
  void HandleDialogResult(int result);

  void Connect();
  void Disconnect();
  void CloseConnection();
  void SetupToServer();
  void EditTimeRanges();
  void ShowVideoRouting();
  void EditAsRegistry();
  void ToggleSpecialConditions();
  // The session manager's end query: the close query's steps; the session ends anyway.
  void SessionEndQuery();

  bool FormCloseQuery() override;

  // The notification handler of the connection (any thread).
  static void Notify(void* target, int32_t code, intptr_t data);
  // The posted part, on the GUI thread.
  void ConnectionLost();
  void ServerShutsDown(int64_t milliseconds);
  void UnknownNotification();

 private:
  void BuildControls();
  void BindEvents();
  void BindList(const char* list, CQX_ListViewAndButtons& binding, std::function<int()> add,
                std::function<int()> configure, std::function<int()> remove);
  void RunListOperation(const std::function<int()>& operation);
  void FillLists(int64_t clientID, int64_t userID);
  bool CloseQuerySteps();
  const TFormRegistry* m_forms;
  TGuiPoster m_post;
  TMainFormHooks m_hooks;
};

// TAboutDlg: the product, copyright and version of the program (the
// system's version, which the server and the other programs report).
class TAboutDlg : public TFormPresenter {
 public:
  TAboutDlg();
};

// The forms of the setup shell itself: the main form first, then the about
// dialog, the options dialog and the registry editor's forms.
void RegisterShellForms(TFormRegistry& registry, ISetupPort& port, TGuiPoster poster, TMainFormHooks hooks = {});
// The order the program makes its forms in.
const std::vector<std::string>& TaviSetFormOrder();
