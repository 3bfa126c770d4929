#include "setup/connections/redundancy_server_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/server_search.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/list_view_and_buttons.h"
#include "setup/toolkit/message_dialogs.h"

namespace {

constexpr char kList[] = "LvServers";
constexpr char kEdit[] = "EdTaviServer";
constexpr uint32_t kEmptyServerName = 10990;

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace

TTaviRedundancyServerDlg::TTaviRedundancyServerDlg(IServerSearch& search)
    : TFormPresenter(kRedundancyServerDialogName), m_search(search) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Halcyra server", 340, 330, "BtnOk", "BtnCancel");
  AddCaptioned<TGroupBoxState>(f, "GbServer", "", "Halcyra server");
  AddCaptioned<TLabelState>(f, "LbServer", "GbServer", "Halcyra server:").FocusControl = kEdit;
  f.Add<TEditState>(kEdit, "GbServer");
  AddCaptioned<TGroupBoxState>(f, "GbServers", "", "Available Halcyra servers");
  auto& list = f.Add<TListViewState>(kList, "GbServers");
  list.Columns = {{"Host name", 180}, {"Version", 80}};
  list.ReadOnly = true;
  f.Add<TPanelState>("PnlButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnlButtons", "BtnOk", "&Ok", "BtnCancel", "&Cancel");
  AddCaptioned<TButtonState>(f, "BtnRefresh", "PnlButtons", "&Refresh");
  auto& timer = f.Add<TTimerState>("RefreshTimer");
  timer.Interval = 100;
  timer.Enabled = false;

  On("RefreshTimer", TEventKind::Timer, [this](TFormEvent&) { Search(); });
  On("BtnRefresh", TEventKind::Click, [this](TFormEvent&) { Search(); });
  // The answer the search selects for the typed name leaves the name as typed.
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) {
    if (m_busy) return;
    if (const TListItem* row = Form().Get<TListViewState>(kList).Selected()) SetServerText(row->Caption);
  });
  On(kList, TEventKind::DoubleClick, [this](TFormEvent&) {
    const TListItem* row = Form().Get<TListViewState>(kList).Selected();
    if (row == nullptr) return;
    SetServerText(row->Caption);
    Click("BtnOk");
  });
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TTaviRedundancyServerDlg::SetServerText(std::string text) { Form().Get<TEditState>(kEdit).Text = std::move(text); }

std::string TTaviRedundancyServerDlg::TrimmedServerText() { return Trimmed(Form().Get<TEditState>(kEdit).Text); }

void TTaviRedundancyServerDlg::FormShow() { Form().Control("RefreshTimer").Enabled = true; }

void TTaviRedundancyServerDlg::Search() {
  TFormState& f = Form();
  f.Control("RefreshTimer").Enabled = false;
  auto& ok = f.Get<TButtonState>("BtnOk");
  ok.Enabled = false;
  m_busy = true;
  {
    TBusyCursor busy;
    DialogServices().ProcessMessages();
    auto& list = f.Get<TListViewState>(kList);
    list.BeginUpdate();
    list.Clear();
    list.EndUpdate();
    TServerAnswers& answers = TServerAnswers::Instance();
    m_search.GetServerList(&TServerAnswers::Answer, answers.BeginRequest(), kSearchTimeMs);
    const std::vector<THostNameEntry> found = answers.EndRequest();
    list.BeginUpdate();
    for (const THostNameEntry& entry : found) {
      TListItem& row = list.Add();
      row.Caption = entry.HostName;
      if (static_cast<int64_t>(entry.VersionHigh) * entry.VersionLow != 0)
        row.SubItems = {std::to_string(entry.VersionHigh) + "." + std::to_string(entry.VersionLow)};
    }
    list.AlphaSort();
    list.EndUpdate();
    const std::string wanted = TrimmedServerText();
    if (!wanted.empty())
      for (int i = 0; i < list.Count(); ++i)
        if (CQX_ListViewAndButtons::CompareTextsNoCase(list.Item(i).Caption, wanted) == 0) {
          TListItem& row = list.Item(i);
          list.SelectOnly(&row);
          list.MakeVisible(&row);
          f.ActiveControl = kList;
          break;
        }
  }
  ok.Enabled = true;
  m_busy = false;
}

void TTaviRedundancyServerDlg::OkClick() {
  if (!TrimmedServerText().empty()) return;
  ErrorDialogById(0, kEmptyServerName, 0, ButtonsOK, ModalResult::None);
  KeepOpen();
}
