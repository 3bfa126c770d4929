#include "tools/testclient/macro/trace_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <strings.h>

#include "base/critical_section.h"
#include "compat/clock.h"
#include "dialogs/common/dialog_services.h"
#include "messages/action.h"
#include "messages/tavi_message.h"
#include "tools/testclient/macro/action_texts.h"
#include "tools/testclient/macro/macro_player.h"
#include "tools/testclient/macro/makro_action_form.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace testclient {

namespace {

constexpr char kPage[] = "TabSheet9";
constexpr char kTracesGroup[] = "GB_MakroTraces";
constexpr char kActionsGroup[] = "GB_MakroActions";
constexpr int32_t kActionTextSize = 4096;

// A row's or a caption's delay: the whole text as a number, else 0.
int32_t DelayOf(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty() ? value : 0;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The controls that EnableTraceEditing switches together.
constexpr const char* kEditingControls[] = {
    "LvMakroTraces",   "LvMakroActions",       "BtMakroLoad",       "BtMakroSave",
    "BtMakroTraceAdd", "BtMakroTraceDelete",   "BtMakroActionAdd",  "BtMakroActionEdit",
    "BtMakroActionDelete", "EdMakroStartBy",   "EdMakroStopBy",     "CbMakroRetrigger",
    "Label_MakroStartBy",  "Label_MakroStopBy", "Label_MakroRetrigger", "BtMakroRecord",
    "BtMakroPlayback",
};

}  // namespace

TMakroTracePage::TMakroTracePage(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  BuildControls();
  BindEvents();
}

TMakroTracePage::~TMakroTracePage() = default;

void TMakroTracePage::BuildControls() {
  TFormState& f = m_form;
  f.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  auto group = [&](const char* name, const char* caption, TBounds bounds) {
    auto& box = f.Add<TGroupBoxState>(name, kPage);
    box.Caption = caption;
    box.Layout = TLayout::Absolute;
    box.Bounds = bounds;
  };
  auto speed = [&](const char* name, const char* parent, const char* caption, const char* hint, int left) {
    auto& button = f.Add<TSpeedButtonState>(name, parent);
    button.Caption = caption;
    button.Hint = hint;
    button.Bounds = {left, 298, 47, 25};
  };
  group(kTracesGroup, "Traces", {6, 4, 210, 330});
  auto& traces = f.Add<TListViewState>("LvMakroTraces", kTracesGroup);
  traces.Columns = {{"Trace", 170, TAlignment::Left, true}};
  traces.ReadOnly = false;
  traces.Compare = [](const TListItem& a, const TListItem& b) { return strcasecmp(a.Caption.c_str(), b.Caption.c_str()); };
  traces.Bounds = {8, 20, 194, 272};
  speed("BtMakroLoad", kTracesGroup, "Load", "Load traces", 8);
  speed("BtMakroSave", kTracesGroup, "Save", "Save traces", 57);
  speed("BtMakroTraceAdd", kTracesGroup, "Add", "Add new trace", 106);
  speed("BtMakroTraceDelete", kTracesGroup, "Remove", "Remove trace", 155);

  group(kActionsGroup, "Trace actions", {222, 4, 496, 330});
  auto field = [&](const char* label, const char* caption, const char* edit, const char* hint, int top) {
    auto& l = f.Add<TLabelState>(label, kActionsGroup);
    l.Caption = caption;
    l.FocusControl = edit;
    l.Bounds = {8, top + 4, 60, 13};
    auto& e = f.Add<TEditState>(edit, kActionsGroup);
    e.Hint = hint;
    e.Bounds = {72, top, 416, 21};
  };
  field("Label_MakroStartBy", "Start by", "EdMakroStartBy", "Action to start the trace", 20);
  field("Label_MakroStopBy", "Stop by", "EdMakroStopBy", "Action to stop the trace", 46);
  auto& label = f.Add<TLabelState>("Label_MakroRetrigger", kActionsGroup);
  label.Caption = "Retrigger";
  label.FocusControl = "CbMakroRetrigger";
  label.Bounds = {8, 76, 60, 13};
  auto& retrigger = f.Add<TComboBoxState>("CbMakroRetrigger", kActionsGroup);
  retrigger.Style = TComboStyle::DropDownList;
  retrigger.AddItem("Ignore action and continue execution");
  retrigger.AddItem("Abort trace and start again");
  retrigger.Select(0);
  retrigger.Bounds = {72, 72, 260, 0};
  auto& actions = f.Add<TListViewState>("LvMakroActions", kActionsGroup);
  actions.Columns = {{"Delay (ms)", 80, TAlignment::Left, false}, {"Action", 370, TAlignment::Left, true}};
  actions.Compare = [](const TListItem& a, const TListItem& b) {
    const int32_t x = DelayOf(a.Caption), y = DelayOf(b.Caption);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  actions.Bounds = {8, 100, 480, 192};
  speed("BtMakroActionAdd", kActionsGroup, "Add", "Add new action", 8);
  speed("BtMakroActionEdit", kActionsGroup, "Edit", "Edit action", 58);
  speed("BtMakroActionDelete", kActionsGroup, "Remove", "Remove action", 108);
  speed("BtMakroActionMove", kActionsGroup, "Move", "Move actions", 168);
  f.Get<TSpeedButtonState>("BtMakroActionMove").Visible = false;
  speed("BtMakroRecord", kActionsGroup, "Record", "Record trace", 330);
  speed("BtMakroPlayback", kActionsGroup, "Play", "Playback trace", 382);
  speed("BtMakroPlayStop", kActionsGroup, "Stop", "Stop playback", 434);
  f.Get<TSpeedButtonState>("BtMakroPlayStop").Enabled = false;
}

void TMakroTracePage::BindEvents() {
  TForm_TaviAPITestMain& w = m_window;
  auto click = [&w, this](const char* button, void (TMakroTracePage::*handler)()) {
    w.On(button, TEventKind::Click, [this, handler](TFormEvent&) { (this->*handler)(); });
  };
  click("BtMakroLoad", &TMakroTracePage::BtMakroLoadClick);
  click("BtMakroSave", &TMakroTracePage::BtMakroSaveClick);
  click("BtMakroTraceAdd", &TMakroTracePage::BtMakroTraceAddClick);
  click("BtMakroTraceDelete", &TMakroTracePage::BtMakroTraceDeleteClick);
  click("BtMakroActionAdd", &TMakroTracePage::BtMakroActionAddClick);
  click("BtMakroActionEdit", &TMakroTracePage::BtMakroActionEditClick);
  click("BtMakroActionDelete", &TMakroTracePage::BtMakroActionDeleteClick);
  click("BtMakroRecord", &TMakroTracePage::BtMakroRecordClick);
  click("BtMakroPlayback", &TMakroTracePage::BtMakroPlaybackClick);
  click("BtMakroPlayStop", &TMakroTracePage::BtMakroPlayStopClick);
  w.On("TmMakroRec", TEventKind::Timer, [this](TFormEvent&) { TmMakroRecTimer(); });
  w.On("TmMakroPlay", TEventKind::Timer, [this](TFormEvent&) { TmMakroPlayTimer(); });
  w.On("LvMakroTraces", TEventKind::SelectItem, [this](TFormEvent& event) {
    auto& list = m_form.Get<TListViewState>("LvMakroTraces");
    LvMakroTracesSelectItem(list.Item(event.Index), event.Selected);
  });
  w.On("LvMakroTraces", TEventKind::Edited, [this](TFormEvent& event) {
    auto& list = m_form.Get<TListViewState>("LvMakroTraces");
    LvMakroTracesEdited(list.Item(event.Index), event.Text);
  });
  w.On("LvMakroActions", TEventKind::DoubleClick, [this](TFormEvent&) {
    const auto& edit = m_form.Get<TSpeedButtonState>("BtMakroActionEdit");
    if (edit.Enabled && edit.Visible) BtMakroActionEditClick();
  });
}

// The editor ----------------------------------------------------------------------------

TListItem* TMakroTracePage::ItemOfTrace(const std::string& name) const {
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Caption == name) return &list.Item(i);
  return nullptr;
}

void TMakroTracePage::StoreTraceFromEditor(TListItem* item) {
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  if (!item) item = m_shown && list.IndexOf(m_shown) >= 0 ? m_shown : list.Selected();
  if (!item) return;
  CAutoCriticalSection lock(EditorPlayer.Lock);
  QMakroPlayerTrace& trace = EditorPlayer.Traces[item->Caption];
  trace.Name = item->Caption;
  trace.Reset();
  trace.StartBy = TextToMatchAction(m_form.Get<TEditState>("EdMakroStartBy").Text);
  trace.StopBy = TextToMatchAction(m_form.Get<TEditState>("EdMakroStopBy").Text);
  trace.Retrigger = m_form.Get<TComboBoxState>("CbMakroRetrigger").ItemIndex != 0;
  const auto& rows = m_form.Get<TListViewState>("LvMakroActions");
  for (int i = 0; i < rows.Count(); ++i) {
    const TListItem& row = rows.Item(i);
    QMakroPlayerAction action;
    action.Delay = static_cast<uint32_t>(DelayOf(row.Caption));
    action.Action = TextToMatchAction(row.SubItems.empty() ? std::string() : row.SubItems[0]);
    trace.Actions.push_back(std::move(action));
  }
}

void TMakroTracePage::ShowTraceInEditor(TListItem* item) {
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  if (!item) item = list.Selected();
  if (!item) return;
  m_shown = item;
  CAutoCriticalSection lock(EditorPlayer.Lock);
  const QMakroPlayerTrace& trace = EditorPlayer.Traces[item->Caption];
  m_form.Get<TEditState>("EdMakroStartBy").Text = ActionToText(trace.StartBy);
  m_form.Get<TEditState>("EdMakroStopBy").Text = ActionToText(trace.StopBy);
  m_form.Get<TComboBoxState>("CbMakroRetrigger").Select(trace.Retrigger ? 1 : 0);
  auto& rows = m_form.Get<TListViewState>("LvMakroActions");
  rows.BeginUpdate();
  rows.Clear();
  for (const QMakroPlayerAction& action : trace.Actions) {
    TListItem& row = rows.Add();
    row.Caption = std::to_string(action.Delay);
    row.SubItems = {ActionToText(action.Action)};
  }
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  rows.EndUpdate();
}

void TMakroTracePage::ClearTraceEditor() {
  m_form.Get<TEditState>("EdMakroStartBy").Text.clear();
  m_form.Get<TEditState>("EdMakroStopBy").Text.clear();
  m_form.Get<TListViewState>("LvMakroActions").Clear();
  m_form.Get<TComboBoxState>("CbMakroRetrigger").Select(0);
}

void TMakroTracePage::EnableTraceEditing(bool enabled) {
  for (const char* name : kEditingControls) m_form.FindControl(name)->Enabled = enabled;
  m_form.Get<TSpeedButtonState>("BtMakroPlayStop").Enabled = !enabled;
}

bool TMakroTracePage::Recording() const {
  return m_form.Get<TTimerState>("TmMakroRec").Enabled && !m_form.Get<TTimerState>("TmMakroPlay").Enabled;
}

bool TMakroTracePage::PlayingBack() const { return m_form.Get<TTimerState>("TmMakroPlay").Enabled; }

// The trace list ---------------------------------------------------------------------------

void TMakroTracePage::LvMakroTracesSelectItem(TListItem& item, bool selected) {
  if (selected) {
    // A list that moves its selection silently leaves the editor with the old trace.
    if (m_shown && m_shown != &item) StoreTraceFromEditor(m_shown);
    ShowTraceInEditor(&item);
  } else {
    StoreTraceFromEditor(&item);
    ClearTraceEditor();
    if (m_shown == &item) m_shown = nullptr;
  }
}

void TMakroTracePage::LvMakroTracesEdited(TListItem& item, std::string& caption) {
  const std::string old = item.Caption;
  {
    CAutoCriticalSection running(RunningPlayer.Lock);
    if (!RunningPlayer.Traces.empty()) {
      caption = old;
      return;
    }
  }
  StoreTraceFromEditor();
  const std::string name = Trimmed(caption);
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  bool taken = name.empty();
  for (int i = 0; i < list.Count() && !taken; ++i) taken = &list.Item(i) != &item && SameName(list.Item(i).Caption, name);
  if (taken) {
    caption = old;
    return;
  }
  CAutoCriticalSection lock(EditorPlayer.Lock);
  QMakroPlayerTrace copy = EditorPlayer.Traces[old];
  EditorPlayer.Traces.erase(old);
  copy.Name = name;
  EditorPlayer.Traces[name] = copy;
  caption = name;
}

void TMakroTracePage::BtMakroLoadClick() {
  TFileDialogRequest& dialog = m_window.DlgMakroLoad;
  dialog.Options |= FileMustExist;
  if (!DialogServices().OpenFileDialog(dialog)) return;
  // A file that is not read leaves the traces as they are.
  TProfileFile file;
  const std::string refusal = ReadTraceFile(dialog.FileName, file);
  if (!refusal.empty()) {
    DialogServices().MessageDialog({TMessageType::Error, "Error", refusal, ButtonOk});
    return;
  }
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  list.Clear();
  m_shown = nullptr;
  ClearTraceEditor();
  EditorPlayer.Clear();
  EditorPlayer.Load(file);
  {
    CAutoCriticalSection lock(EditorPlayer.Lock);
    for (const auto& [name, trace] : EditorPlayer.Traces) list.Add().Caption = name;
  }
  if (list.Count() > 0) {
    list.SelectOnly(&list.Item(0));
    ShowTraceInEditor(&list.Item(0));
  }
}

void TMakroTracePage::BtMakroSaveClick() {
  StoreTraceFromEditor();
  TFileDialogRequest& dialog = m_window.DlgMakroSave;
  dialog.Options |= FileOverwritePrompt;
  if (!DialogServices().SaveFileDialog(dialog)) return;
  const std::string failure = EditorPlayer.Save(dialog.FileName);
  if (!failure.empty())
    DialogServices().MessageDialog({TMessageType::Error, "Error", "Unable to create the file\n" + failure, ButtonOk});
}

void TMakroTracePage::BtMakroTraceAddClick() {
  StoreTraceFromEditor();
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  std::string name;
  for (int n = 1;; ++n) {
    name = "Trace " + std::to_string(n);
    bool used = false;
    for (int i = 0; i < list.Count() && !used; ++i) used = SameName(list.Item(i).Caption, name);
    if (!used) break;
  }
  {
    CAutoCriticalSection lock(EditorPlayer.Lock);
    QMakroPlayerTrace& trace = EditorPlayer.Traces[name];
    trace = QMakroPlayerTrace();
    trace.Name = name;
  }
  TListItem& item = list.Add();
  item.Caption = name;
  list.AlphaSort();
  list.SelectOnly(&item);
  list.MakeVisible(&item);
  m_form.ActiveControl = "LvMakroTraces";
  ShowTraceInEditor(&item);
}

void TMakroTracePage::BtMakroTraceDeleteClick() {
  StoreTraceFromEditor();
  auto& list = m_form.Get<TListViewState>("LvMakroTraces");
  TListItem* item = list.Selected();
  if (!item) return;
  const int index = list.IndexOf(item);
  TListItem* next = index + 1 < list.Count() ? &list.Item(index + 1) : index > 0 ? &list.Item(index - 1) : nullptr;
  {
    CAutoCriticalSection lock(EditorPlayer.Lock);
    EditorPlayer.Traces.erase(item->Caption);
  }
  if (m_shown == item) m_shown = nullptr;
  list.Delete(*item);
  ClearTraceEditor();
  list.SelectOnly(next);
  if (next) {
    m_form.ActiveControl = "LvMakroTraces";
    ShowTraceInEditor(next);
  }
}

// The actions ------------------------------------------------------------------------------

bool TMakroTracePage::EditAction(int32_t& delay, std::string& text) {
  if (!m_actionForm) {
    if (!m_ownActionForm) {
      m_ownActionForm = std::make_unique<TMakroAction>();
      m_ownActionForm->Create();
    }
    m_actionForm = m_ownActionForm.get();
  }
  m_actionForm->Prepare(delay, text);
  if (DialogServices().ShowModal(*m_actionForm) != ModalResult::Ok) return false;
  delay = m_actionForm->Delay();
  text = m_actionForm->ActionText();
  return true;
}

void TMakroTracePage::SortActions() { m_form.Get<TListViewState>("LvMakroActions").AlphaSort(); }

void TMakroTracePage::AddActionRow(uint32_t delay, const std::string& text) {
  auto& rows = m_form.Get<TListViewState>("LvMakroActions");
  TListItem& row = rows.Add();
  row.Caption = std::to_string(delay);
  row.SubItems = {text};
  rows.SelectOnly(&row);
  rows.MakeVisible(&row);
  SortActions();
}

void TMakroTracePage::BtMakroActionAddClick() {
  int32_t delay = 0;
  std::string text;
  if (!EditAction(delay, text)) return;
  AddActionRow(static_cast<uint32_t>(delay), text);
  m_form.ActiveControl = "LvMakroActions";
}

void TMakroTracePage::BtMakroActionEditClick() {
  auto& rows = m_form.Get<TListViewState>("LvMakroActions");
  TListItem* row = rows.Selected();
  if (!row) return;
  int32_t delay = DelayOf(row->Caption);
  std::string text = row->SubItems.empty() ? std::string() : row->SubItems[0];
  if (!EditAction(delay, text)) return;
  row->Caption = std::to_string(delay);
  row->SubItems = {text};
  SortActions();
}

void TMakroTracePage::BtMakroActionDeleteClick() {
  auto& rows = m_form.Get<TListViewState>("LvMakroActions");
  TListItem* row = rows.Selected();
  if (!row) return;
  const int index = rows.IndexOf(row);
  TListItem* next = index + 1 < rows.Count() ? &rows.Item(index + 1) : index > 0 ? &rows.Item(index - 1) : nullptr;
  rows.Delete(*row);
  rows.SelectOnly(next);
  if (next) m_form.ActiveControl = "LvMakroActions";
}

// Recording and playback -------------------------------------------------------------------

void TMakroTracePage::StartRunning(bool playback) {
  if (m_form.Get<TTimerState>("TmMakroRec").Enabled) return;
  StoreTraceFromEditor();
  const TListItem* item = m_form.Get<TListViewState>("LvMakroTraces").Selected();
  if (!item) return;
  QMakroPlayerTrace trace;
  {
    CAutoCriticalSection lock(EditorPlayer.Lock);
    trace = EditorPlayer.Traces[item->Caption];
  }
  if (!trace.StartBy.Get()) {
    DialogServices().MessageDialog({TMessageType::Error, "Error", "Please specify 'Start By' action first!", ButtonOk});
    return;
  }
  if (!playback && !trace.Actions.empty() &&
      DialogServices().MessageDialog({TMessageType::Confirmation, "Confirmation",
                                      "Do you want to clear action list first?", ButtonYes | ButtonNo}) ==
          ModalResult::Yes)
    m_form.Get<TListViewState>("LvMakroActions").Clear();
  {
    CAutoCriticalSection lock(RunningPlayer.Lock);
    RunningPlayer.Traces[trace.Name] = trace;
  }
  EnableTraceEditing(false);
  m_form.Get<TTimerState>("TmMakroRec").Enabled = true;
  if (playback) m_form.Get<TTimerState>("TmMakroPlay").Enabled = true;
}

void TMakroTracePage::BtMakroRecordClick() { StartRunning(false); }

void TMakroTracePage::BtMakroPlaybackClick() { StartRunning(true); }

void TMakroTracePage::BtMakroPlayStopClick() {
  const bool recording = !m_form.Get<TTimerState>("TmMakroPlay").Enabled;
  RunningPlayer.Clear();
  EnableTraceEditing(true);
  if (recording) StoreTraceFromEditor();
  m_form.Get<TTimerState>("TmMakroRec").Enabled = false;
  m_form.Get<TTimerState>("TmMakroPlay").Enabled = false;
}

void TMakroTracePage::TmMakroRecTimer() {
  auto& button = m_form.Get<TSpeedButtonState>(PlayingBack() ? "BtMakroPlayback" : "BtMakroRecord");
  button.Enabled = !button.Enabled;
}

void TMakroTracePage::RecordReceivedAction(CAction& action) {
  if (!m_form.Get<TTimerState>("TmMakroRec").Enabled) return;
  const bool recording = !m_form.Get<TTimerState>("TmMakroPlay").Enabled;
  CAutoCriticalSection lock(RunningPlayer.Lock);
  for (auto& [name, trace] : RunningPlayer.Traces) {
    const bool starts = trace.StartBy.Get() && trace.StartBy.Get()->Match(&action);
    if (!trace.IsRunning()) {
      if (starts) trace.Start();
      continue;
    }
    if (trace.Retrigger && starts) {
      trace.Start();
      if (recording) {
        lock.Leave();
        BtMakroPlayStopClick();
        return;
      }
    } else if (trace.StopBy.Get() && trace.StopBy.Get()->Match(&action)) {
      trace.Stop();
      if (recording) {
        lock.Leave();
        BtMakroPlayStopClick();
        return;
      }
    } else if (recording) {
      const int64_t elapsed = (compat::PerformanceCounter() - trace.StartTime) / TicksPerMillisecond;
      std::array<char, kActionTextSize> text{};
      int32_t error = 0;
      int32_t used = 0;
      if (!CTaviMessage::WriteText(&action, text.data(), kActionTextSize, error, used)) text[0] = '\0';
      AddActionRow(static_cast<uint32_t>(std::max<int64_t>(elapsed, 0)), text.data());
      m_form.ActiveControl = "LvMakroActions";
    }
  }
}

void TMakroTracePage::TmMakroPlayTimer() {
  CAutoCriticalSection lock(RunningPlayer.Lock);
  for (auto& [name, trace] : RunningPlayer.Traces) {
    if (!trace.IsRunning()) continue;
    const int32_t count = static_cast<int32_t>(trace.Actions.size());
    while (trace.NextIndex < count) {
      const QMakroPlayerAction& next = trace.Actions[static_cast<size_t>(trace.NextIndex)];
      if (compat::PerformanceCounter() - trace.StartTime < static_cast<int64_t>(next.Delay) * TicksPerMillisecond) break;
      if (next.Action.Get()) m_window.Sender().SendAction(next.Action.Get()->CreateAction(nullptr));
      ++trace.NextIndex;
    }
    if (trace.NextIndex >= count) trace.Stop();
  }
}

}  // namespace testclient
