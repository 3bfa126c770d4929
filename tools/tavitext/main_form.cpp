#include "tools/tavitext/main_form.h"

#include <stdexcept>

#include "compat/registry.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/tavitext/about_form.h"
#include "tools/tavitext/groups_frame.h"
#include "tools/tavitext/io_progress_form.h"
#include "tools/tavitext/non_visuals.h"
#include "tools/tavitext/options_forms.h"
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
    if (m_context.SpecialTextsCommand)
      m_context.SpecialTextsCommand();
    else
      EditSpecialTexts();
  });
  On("OptionsChangeSize", TEventKind::Click, [this](TFormEvent&) {
    if (m_context.ChangeSizeCommand)
      m_context.ChangeSizeCommand();
    else
      ChangeListSize();
  });
  On("HelpAbout", TEventKind::Click, [this](TFormEvent&) {
    if (m_context.About) DialogServices().ShowModal(*m_context.About);
  });
  m_groups = std::make_unique<TGroupsFrame>(*this);
  m_positions = std::make_unique<TPositionsFrame>(*this);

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
  // An import takes a file whole or not at all.
  progress.WholeOrNothing = load && !registry;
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
  // A file that failed or was cancelled changed nothing.
  if (m_context.Progress->LastResult() != 0) return;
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

void TMainForm::RefreshPositions() { m_positions->RefreshTexts(); }

bool TMainForm::ResizeSide(int count, int& size, uint32_t question, int groupKind,
                           std::initializer_list<int> textKinds) {
  if (count < size && DialogServices().MessageDialog({TMessageType::Confirmation, "", TaviTextString(question),
                                                      ButtonYes | ButtonNo, 0}) != ModalResult::Yes)
    return false;
  TTableList& groups = Document().List(groupKind);
  groups.BeginUpdate();
  const int old = groups.Count();
  groups.Resize(count);
  // New group entries show plain numbers.
  for (int index = old; index < count; ++index) groups.Entry(index).Caption = std::to_string(index + 1);
  groups.EndUpdate();
  for (int kind : textKinds) {
    TTableList& texts = Document().List(kind);
    const bool shrinking = count < texts.Count();
    {
      TBusyCursor busy;
      texts.BeginUpdate();
      texts.Resize(count);
      texts.EndUpdate();
    }
    if (shrinking) {
      auto& view = Form().Get<TListViewState>(kLists[static_cast<size_t>(kind)]);
      view.SelectOnly(view.Count() > 0 ? &view.Item(0) : nullptr);
      if (TListItem* selected = view.Selected()) view.MakeVisible(selected);
    }
  }
  size = count;
  Document().Modified = true;
  return true;
}

void TMainForm::ChangeListSize() {
  TSizeForm* form = m_context.SizeForm;
  if (!form) return;
  TTextTableDocument& document = Document();
  form->SetSizes(document.InputSize, document.OutputSize);
  if (DialogServices().ShowModal(*form) != ModalResult::Ok) return;
  const int inputs = form->Inputs();
  const int outputs = form->Outputs();
  // A No for the inputs still asks for the outputs; a No for the outputs ends the command.
  ResizeSide(inputs, document.InputSize, TaviTextText::ShrinkInputs, TableInputGroup,
             {TableInputText, TableAlarmText});
  ResizeSide(outputs, document.OutputSize, TaviTextText::ShrinkOutputs, TableOutputGroup, {TableOutputText});
}

void TMainForm::EditSpecialTexts() {
  TSpecialTextForm* form = m_context.SpecialTextForm;
  if (!form) return;
  TTextTableDocument& document = Document();
  std::string* texts[] = {&document.DateText, &document.TimeText, &document.VideoLossText, &document.SyncTestText};
  for (int index = 0; index < 4; ++index) form->SetText(index, *texts[index]);
  if (DialogServices().ShowModal(*form) != ModalResult::Ok) return;
  for (int index = 0; index < 4; ++index) *texts[index] = form->Text(index);
  document.Modified = true;
}

}  // namespace tavitext
