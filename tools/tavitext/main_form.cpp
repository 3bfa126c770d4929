#include "tools/tavitext/main_form.h"

#include <stdexcept>

#include "compat/registry.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/tavitext/about_form.h"
#include "tools/tavitext/io_progress_form.h"
#include "tools/tavitext/non_visuals.h"
#include "tools/tavitext/position_text.h"
#include "tools/tavitext/print_form.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/text_codes.h"
#include "tools/tavitext/text_frame.h"

namespace tavitext {

namespace {

// The commands that need open settings, and those that are always there.
constexpr const char* kSettingsActions[] = {"ActSave", "ActExport", "ActSend", "ActPrint"};
constexpr const char* kSettingsMenus[] = {"ViewMenu", "OptionsMenu"};

}  // namespace

TMainForm::TMainForm(TTaviTextContext& context) : TFormPresenter("TMainForm"), m_context(context) {
  m_context.MainForm = this;
  BuildControls();
  m_frames = {std::make_unique<TInputTextFrame>(*this), std::make_unique<TAlarmTextFrame>(*this),
              std::make_unique<TOutputTextFrame>(*this), std::make_unique<TMacroTextFrame>(*this)};
  On("ActNew", TEventKind::Execute, [this](TFormEvent&) { New(); });
  On("ActOpen", TEventKind::Execute, [this](TFormEvent&) { Open(); });
  On("ActSave", TEventKind::Execute, [this](TFormEvent&) { Save(); });
  On("ActImport", TEventKind::Execute, [this](TFormEvent&) { Import(); });
  On("ActExport", TEventKind::Execute, [this](TFormEvent&) { Export(); });
  On("ActSend", TEventKind::Execute, [this](TFormEvent&) { ShowSendDialog(true); });
  On("ActPrint", TEventKind::Execute, [this](TFormEvent&) { Print(); });
  On("ActExit", TEventKind::Execute, [this](TFormEvent&) { Close(); });
  for (int page = 0; page < kNavigationPages; ++page) {
    On(kNavigationButtons[static_cast<size_t>(page)], TEventKind::Change,
       [this, page](TFormEvent&) { NavigationButtonClicked(page); });
    On(kViewItems[static_cast<size_t>(page)], TEventKind::Click, [this, page](TFormEvent&) { ViewItemClicked(page); });
  }
  On("OptionsSpecialTexts", TEventKind::Click, [this](TFormEvent&) {
    if (m_context.SpecialTextsCommand) m_context.SpecialTextsCommand();
  });
  On("OptionsChangeSize", TEventKind::Click, [this](TFormEvent&) {
    if (m_context.ChangeSizeCommand) m_context.ChangeSizeCommand();
  });
  On("HelpAbout", TEventKind::Click, [this](TFormEvent&) {
    if (m_context.About) DialogServices().ShowModal(*m_context.About);
  });
  On("GroupSendButton", TEventKind::Click, [this](TFormEvent&) { ShowSendDialog(false); });
  On("PositionSendButton", TEventKind::Click, [this](TFormEvent&) { ShowSendDialog(false); });
  for (const char* radio : {"ShowInputGroups", "ShowOutputGroups"})
    On(radio, TEventKind::Click, [this](TFormEvent&) {
      const bool inputs = Form().Get<TRadioButtonState>("ShowInputGroups").Checked;
      Form().Get<TPageControlState>("GroupPanels").ActivePage = inputs ? 0 : 1;
      if (CurrentPage() == kPageGroups) Form().ActiveControl = inputs ? "InputGroupList" : "OutputGroupList";
    });

  for (int kind = 0; kind < kTableKinds; ++kind)
    Document().List(kind).OnEndUpdate = [this](TTableList& list) { ShowTable(list.Kind()); };
  Document().OnPositionsChanged = [this] { RefreshPositions(); };
}

TMainForm::~TMainForm() {
  if (m_context.MainForm == this) m_context.MainForm = nullptr;
}

void TMainForm::FormCreate() {
  TTextTableDocument& document = Document();
  document.Modified = false;
  document.InputSize = kDefaultListSize;
  document.OutputSize = kDefaultListSize;
  EnableSettings(false);
  ShowPage(kPageStart);
  // The group page shows the input groups.
  Form().CheckRadio("ShowInputGroups");
  Form().Get<TPageControlState>("GroupPanels").ActivePage = 0;
  auto& positions = Form().Get<TListViewState>("PositionList");
  positions.Clear();
  for (TPositionListEntry& entry : document.Positions()) {
    TListItem& item = positions.Add();
    item.Caption = entry.Caption;
    item.SubItems.assign(kGroupCombinations, std::string());
    item.Data = &entry;
  }
}

int TMainForm::CurrentPage() const {
  for (int page = 0; page < kNavigationPages; ++page)
    if (Form().Get<TOutlookButtonState>(kNavigationButtons[static_cast<size_t>(page)]).Down) return page;
  return -1;
}

void TMainForm::EnableSettings(bool on) {
  Document().SettingsOpen = on;
  TFormState& f = Form();
  f.Get<TOutlookBarState>("OutlookBar").Enabled = on;
  for (const char* action : kSettingsActions) f.Get<TActionState>(action).Enabled = on;
  for (const char* menu : kSettingsMenus) f.Get<TMenuItemState>(menu).Enabled = on;
}

void TMainForm::ShowPage(int page) {
  Form().Get<TPageControlState>("PageControl1").ActivePage = page;
  for (int view = 0; view < kNavigationPages; ++view)
    Form().Get<TMenuItemState>(kViewItems[static_cast<size_t>(view)]).Checked = view == page;
  if (m_context.NonVisuals) m_context.NonVisuals->UpdateActions();
}

void TMainForm::NavigationButtonClicked(int page) {
  // Every other button takes the opposite of the clicked one's state: up,
  // since a click leaves a page button down.
  const bool down = Form().Get<TOutlookButtonState>(kNavigationButtons[static_cast<size_t>(page)]).Down;
  for (int other = 0; other < kNavigationPages; ++other)
    if (other != page) Form().Get<TOutlookButtonState>(kNavigationButtons[static_cast<size_t>(other)]).Down = !down;
  ShowPage(CurrentPage());
}

void TMainForm::ViewItemClicked(int page) {
  for (int other = 0; other < kNavigationPages; ++other)
    Form().Get<TOutlookButtonState>(kNavigationButtons[static_cast<size_t>(other)]).Down = other == page;
  ShowPage(CurrentPage());
}

void TMainForm::ShowInputPage() {
  ViewItemClicked(kPageInputTexts);
  Form().ActiveControl = kLists[TableInputText];
}

void TMainForm::SelectFirstEntries() {
  for (const char* name : kLists) {
    auto& list = Form().Get<TListViewState>(name);
    list.SelectOnly(list.Count() > 0 ? &list.Item(0) : nullptr);
  }
  auto& positions = Form().Get<TListViewState>("PositionList");
  positions.SelectOnly(positions.Count() > 0 ? &positions.Item(0) : nullptr);
}

int TMainForm::SaveQuestion() {
  return DialogServices().MessageDialog({TMessageType::Confirmation, "", TaviTextString(TaviTextText::SaveQuestion),
                                         ButtonYes | ButtonNo | ButtonCancel, 0});
}

bool TMainForm::AskToSave() {
  if (!Document().Modified) return true;
  const int answer = SaveQuestion();
  if (answer == ModalResult::Cancel) return false;
  if (answer == ModalResult::Yes) Save();
  return true;
}

void TMainForm::Transfer(bool load, bool registry, const std::string& fileName) {
  if (!m_context.Progress) throw std::logic_error("TaviText: the progress dialog is missing");
  TIOProgressForm& progress = *m_context.Progress;
  progress.LoadMode = load;
  progress.UseRegistry = registry;
  progress.FileName = fileName;
  DialogServices().ShowModal(progress);
}

void TMainForm::New() {
  if (!AskToSave()) return;
  Document().New();  // lists, default positions and special texts
  SetDefaultPositions();
  SelectFirstEntries();
  Document().Modified = false;
  EnableSettings(true);
  ShowInputPage();
}

void TMainForm::SetDefaultPositions() {
  Document().SetDefaultPositions();
  RefreshPositions();
}

bool TMainForm::WorkingCopyExists() const {
  compat::RegistryKey key;
  return compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kRegistryKey, &key) ==
         compat::RegistryStatus::kOk;
}

void TMainForm::Open() {
  bool load = true;
  if (Document().Modified) {
    const int answer = SaveQuestion();
    if (answer == ModalResult::Yes) {
      // The registry now holds what is shown.
      Save();
      Document().Modified = false;
      EnableSettings(true);
      ShowInputPage();
      load = false;
    } else if (answer == ModalResult::Cancel) {
      load = false;
    }
  }
  if (!WorkingCopyExists()) {
    New();
    Save();
  }
  if (!load) return;
  Transfer(true, true, {});
  SelectFirstEntries();
  Document().Modified = false;
  EnableSettings(true);
  ShowInputPage();
}

void TMainForm::Save() {
  Transfer(false, true, {});
  Document().Modified = false;
}

void TMainForm::Import() {
  if (!AskToSave()) return;
  TFileDialogRequest request = m_context.NonVisuals ? m_context.NonVisuals->OpenDialog : TNonVisuals::ImportDialog();
  if (!DialogServices().OpenFileDialog(request)) return;
  Transfer(true, false, request.FileName);
  Document().Modified = true;
  EnableSettings(true);
  ShowInputPage();
}

void TMainForm::Export() {
  TFileDialogRequest request = m_context.NonVisuals ? m_context.NonVisuals->SaveDialog : TNonVisuals::ExportDialog();
  if (!DialogServices().SaveFileDialog(request)) return;
  Transfer(false, false, request.FileName);
}

bool TMainForm::FormCloseQuery() { return AskToSave(); }

void TMainForm::ShowSendDialog(bool all) {
  ISendDialog* dialog = m_context.SendDialog;
  if (!dialog) return;
  TSendDialogChoice& choice = dialog->Choice();
  choice.SendAll = all;
  const int page = CurrentPage();
  for (int box = 0; box < SendSpecialTexts; ++box) choice.Boxes[static_cast<size_t>(box)] = all || box == page;
  choice.Boxes[SendSpecialTexts] = all;
  // The connection goes whatever the dialog's outcome.
  struct TRelease {
    ISendDialog& Dialog;
    ~TRelease() { Dialog.ReleaseConnection(); }
  } release{*dialog};
  if (dialog->ShowModal() != ModalResult::Ok) return;
  TSendRequest request;
  request.Tables = choice.Boxes;
  request.SetClock = choice.SetClock;
  request.PortName = choice.PortName;
  if (choice.SetClock) {
    request.ClockDate = choice.ClockDate;
    request.ClockTime = choice.ClockTime;
  }
  request.SpeedIndex = choice.SpeedIndex >= 1 && choice.SpeedIndex <= 7 ? choice.SpeedIndex : 0;
  request.HandshakeDisabled = choice.HandshakeDisabled;
  request.Connection = choice.Connection;
  request.InterfaceName = choice.InterfaceName;
  bool any = request.SetClock;
  for (bool box : request.Tables) any = any || box;
  if (any && m_context.SendProgress) m_context.SendProgress->Run(request);
}

void TMainForm::Print() {
  // The print choice first; anything but OK ends the command.
  if (!m_context.Print || DialogServices().ShowModal(*m_context.Print) != ModalResult::Ok) return;
  if (m_context.PrintCommand) m_context.PrintCommand();
}

bool TMainForm::HasTextCode(const std::string& text) const { return tavitext::HasTextCode(text); }

void TMainForm::UpdateEditActions() {
  const int page = CurrentPage();
  if (page < 0 || page > 3) return;
  if (const auto& update = TextPages[static_cast<size_t>(page)].UpdatePopup) update();
}

void TMainForm::ShowTable(int tableKind) {
  const TTableList& source = Document().List(tableKind);
  auto& view = Form().Get<TListViewState>(kLists[static_cast<size_t>(tableKind)]);
  view.BeginUpdate();
  view.Clear();
  for (int index = 0; index < source.Count(); ++index) {
    const TTableEntry& entry = source.Entry(index);
    TListItem& item = view.Add();
    item.Caption = entry.Caption;
    item.SubItems = {entry.Cell};
    item.Data = const_cast<TTableEntry*>(&entry);
  }
  view.EndUpdate();
}

void TMainForm::RefreshPositions() {
  auto& view = Form().Get<TListViewState>("PositionList");
  for (int index = 0; index < view.Count(); ++index) {
    TListItem& item = view.Item(index);
    auto* entry = static_cast<TPositionListEntry*>(item.Data);
    if (!entry) continue;
    item.SubItems.resize(kGroupCombinations);
    for (int combination = 0; combination < kGroupCombinations; ++combination) {
      const std::string text = DescribePosition(entry->Entry.Position(combination));
      entry->Cells[static_cast<size_t>(combination)] = text;
      item.SubItems[static_cast<size_t>(combination)] = text;
    }
  }
}

}  // namespace tavitext
