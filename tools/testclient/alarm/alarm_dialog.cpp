/*
 * Shows alarms in a grid, one row per alarm instance and one column per monitor group, and sends
 * alarm commands to the server. The state lives in m_grid, created by FormCreate; PaintGrid copies
 * it into a flat list of figures, and GridMouseDown reverses the same index arithmetic to find
 * what was clicked. Left clicks write a number into one of the two "actual" labels, and the
 * command buttons read their target back from there. Posted server actions go to
 * HandleAlarmAction, which updates the marks, and then Refresh rebuilds the grid from queries.
 */
#include "tools/testclient/alarm/alarm_dialog.h"

#include <functional>
#include <stdexcept>

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_alarms.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "tools/testclient/alarm_commands.h"
#include "tools/testclient/integer_caption.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kGrid[] = "PB_Alarms";
constexpr char kHeaderHint[] = "Left click makes it actual, right click presents the next";
constexpr char kLabelHint[] = "Left click makes it actual, right click presents";

// The figures of PB_Alarms: the column separators, the row lines, the column
// headers, then per row its indicator, its label and its seven cells.
constexpr int kSeparators = 0;
// Each start is the previous start plus the size of the previous group, so the groups cannot
// overlap. With seven columns the row lines begin at 7 and a row takes 9 figures, which puts row 2
// at kRowFigures + 18. GridMouseDown relies on the lines coming before the headers and the headers
// before the rows.
constexpr int kRowLines = kSeparators + kAlarmColumns;
constexpr int kHeaders = kRowLines + kAlarmRows;
constexpr int kRowFigures = kHeaders + kAlarmColumns;
constexpr int kFiguresPerRow = 2 + kAlarmColumns;
constexpr int kFigureCount = kRowFigures + kFiguresPerRow * kAlarmRows;

// The y position of the line above a row: row 3 gives 30 + 78 = 108. The row's own figures sit 6
// or 7 pixels below it.
int RowTop(int row) { return 30 + 26 * row; }

TFigure Block(TBounds bounds, TColour colour) {
  TFigure figure;
  figure.Bounds = bounds;
  figure.Brush = colour;
  return figure;
}

TFigure Text(TBounds bounds, TAlignment alignment, const char* hint) {
  TFigure figure;
  figure.Kind = TFigureKind::Text;
  figure.Bounds = bounds;
  figure.Alignment = alignment;
  figure.Hint = hint;
  return figure;
}

void PaintCell(TFigure& cell, TAlarmMark mark) {
  // Style and pen are set on each call because figures are reused from one painting to the next;
  // without this a cell that was once Removed would keep its cross and black pen.
  cell.BrushStyle = TBrushStyle::Solid;
  cell.Pen = TColour::Default;
  switch (mark) {
    case TAlarmMark::Empty: cell.Brush = TColour::ButtonFace; break;
    case TAlarmMark::Queued: cell.Brush = TColour::Gray; break;
    case TAlarmMark::Presented: cell.Brush = TColour::Red; break;
    case TAlarmMark::Removed:
      cell.Brush = TColour::Gray;
      cell.BrushStyle = TBrushStyle::DiagCross;
      cell.Pen = TColour::Black;
      break;
  }
}

// The answer of the query as T (the caller's to release), or none; another answer is released.
template <typename T>
T* Ask(TForm_TaviAPITestMain& window, CTaviMessage* query) {
  // The cast of a null answer is null as well, so the release below has to test the answer
  // separately. Callers that loop take null as the end, whether no answer came or one of another
  // type.
  CTaviMessage* answer = window.Sender().SendResourceQuery(query);
  auto* typed = dynamic_cast<T*>(answer);
  if (!typed && answer) answer->Release();
  return typed;
}

// Releases the message it holds when it goes.
struct TReleased {
  // May be null. The struct is meant for a single local: a copy would release the same message a
  // second time.
  CTaviMessage* Message;
  ~TReleased() {
    if (Message) Message->Release();
  }
};

}  // namespace

// The port's handler takes the message out of the event and gives it to HandleAlarmAction, which
// releases it; the Refresh that follows replaces the marks with what the queries report. In the
// body the controls are built before commands are bound to them by name, and the dialog registers
// itself last, when it is complete.
TAlarmDlg::TAlarmDlg(TForm_TaviAPITestMain& window, TWindowThreadPost post)
    : TFormPresenter(kAlarmDialogFormName),
      m_window(window),
      m_port(std::move(post), [this](TServerNotification& event) {
        HandleAlarmAction(event.TakeMessage());
        Refresh();
      }) {
  BuildControls();
  BindCommands();
  window.AlarmCommands().SetDialog(this);
}

TAlarmDlg::~TAlarmDlg() {
  // Withdraws the registration only while it is still this dialog's, so a dialog registered later
  // is not dropped.
  if (m_window.AlarmCommands().Dialog() == this) m_window.AlarmCommands().SetDialog(nullptr);
}

void TAlarmDlg::FormCreate() {
  // A repeated call keeps the existing grid and its marks. Until the first call m_grid is null,
  // which is why painting, refreshing, clicks and server actions test it.
  if (!m_grid) m_grid = std::make_unique<CAlarmHandler>();
  PaintGrid();
}

int TAlarmDlg::HeaderFigure(int column) { return kHeaders + column; }
int TAlarmDlg::IndicatorFigure(int row) { return kRowFigures + kFiguresPerRow * row; }
int TAlarmDlg::LabelFigure(int row) { return IndicatorFigure(row) + 1; }
// The 2 skips the row's indicator and label, which come before its cells.
int TAlarmDlg::CellFigure(int row, int column) { return IndicatorFigure(row) + 2 + column; }

void TAlarmDlg::BuildControls() {
  TFormState& f = Form();
  f.Caption = "Alarms";
  f.Border = TBorderStyle::Single;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 407;
  f.ClientHeight = 661;

  auto& grid = f.Add<TPaintBoxState>(kGrid);
  grid.Bounds = {0, 0, 407, 396};
  // Sized once, before the figures are assigned by index. Later code changes figures in place, so
  // an index keeps its meaning for the life of the form.
  grid.Figures.resize(kFigureCount);
  // Columns repeat every 50 pixels: column 3 has its separator at x = 202, its header at 210 and
  // its cells at 212.
  for (int c = 0; c < kAlarmColumns; ++c) {
    grid.Figures[kSeparators + c] = Block({52 + 50 * c, 11, 1, 383}, TColour::Black);
    grid.Figures[HeaderFigure(c)] = Text({60 + 50 * c, 11, 34, 13}, TAlignment::Center, kHeaderHint);
  }
  for (int r = 0; r < kAlarmRows; ++r) {
    const int y = RowTop(r);
    grid.Figures[kRowLines + r] = Block({3, y, 399, 2}, TColour::Black);
    TFigure indicator = Block({3, y + 6, 13, 13}, TColour::ButtonFace);
    indicator.Kind = TFigureKind::Ellipse;
    grid.Figures[IndicatorFigure(r)] = indicator;
    grid.Figures[LabelFigure(r)] = Text({16, y + 6, 32, 13}, TAlignment::Right, kLabelHint);
    for (int c = 0; c < kAlarmColumns; ++c) grid.Figures[CellFigure(r, c)] = Block({62 + 50 * c, y + 7, 32, 13}, TColour::ButtonFace);
  }

  auto group = [&](const char* name, const char* caption, TBounds bounds) {
    auto& box = f.Add<TGroupBoxState>(name);
    box.Caption = caption;
    box.Layout = TLayout::Absolute;
    box.Bounds = bounds;
  };
  auto button = [&](const char* name, const char* parent, const char* caption, TBounds bounds, const char* hint) {
    auto& b = f.Add<TButtonState>(name, parent);
    b.Caption = caption;
    b.Bounds = bounds;
    b.Hint = hint;
  };
  // The caption is more than display: CurrentMonitorGroup and CurrentInstance parse it when a
  // button is clicked. It starts as "1" so that the commands have a number before anything in the
  // grid was clicked.
  auto actual = [&](const char* name, const char* parent, TBounds bounds) {
    auto& label = f.Add<TLabelState>(name, parent);
    label.Caption = "1";
    label.Colour = TColour::Black;
    label.TextColour = TColour::Lime;
    label.Bold = true;
    label.Alignment = TAlignment::Center;
    label.Bounds = bounds;
  };
  auto edit = [&](const char* name, const char* parent, TBounds bounds) { f.Add<TEditState>(name, parent).Bounds = bounds; };

  group("GB_MonitorGroup", "Monitor group", {3, 400, 401, 54});
  actual("L_ActualMG", "GB_MonitorGroup", {8, 22, 40, 17});
  edit("ED_MG_AddOn", "GB_MonitorGroup", {52, 20, 110, 21});
  button("BT_MGAck", "GB_MonitorGroup", "Ack", {166, 18, 42, 25}, "Acknowledge alarms presented on the actual monitor group");
  button("BT_MGQuit", "GB_MonitorGroup", "Quit", {210, 18, 42, 25}, "Quit alarms presented on the actual monitor group");
  button("BT_MGNext", "GB_MonitorGroup", "Next", {254, 18, 42, 25}, "Show next alarm on the actual monitor group");
  button("ButtonMGEnable", "GB_MonitorGroup", "+", {300, 18, 28, 25}, "Enable the actual monitor group");
  button("ButtonMGDisable", "GB_MonitorGroup", "--", {330, 18, 28, 25}, "Disable the actual monitor group");
  auto& all = f.Add<TCheckBoxState>("CBMGAll", "GB_MonitorGroup");
  all.Caption = "All";
  all.Hint = "Ack and quit are send to ALL alarms on the monitor group";
  all.Bounds = {362, 22, 36, 17};

  group("GB_Alarm", "Alarm", {3, 458, 401, 54});
  actual("L_ActualAlarm", "GB_Alarm", {8, 22, 130, 17});
  edit("ED_AL_AddOn", "GB_Alarm", {142, 20, 120, 21});
  button("BT_AlarmAck", "GB_Alarm", "Ack", {266, 18, 42, 25}, "Acknowledge actual alarm");
  button("BT_AlarmQuit", "GB_Alarm", "Quit", {310, 18, 42, 25}, "Quit actual alarm");
  button("BT_AlarmShow", "GB_Alarm", "Show", {354, 18, 42, 25}, "Show actual alarm");

  group("GB_AlarmType", "Alarm type", {3, 516, 401, 54});
  auto& type = f.Add<TSpinEditState>("SE_ActualType", "GB_AlarmType");
  type.SetValue(1);
  type.Bounds = {8, 20, 70, 0};
  edit("ED_AT_AddOn", "GB_AlarmType", {82, 20, 180, 21});
  button("BtnAckAlarmByType", "GB_AlarmType", "Ack", {266, 18, 42, 25}, "Acknowledge alarm by type");
  button("BtnQuitAlarmByType", "GB_AlarmType", "Quit", {310, 18, 42, 25}, "Quit alarm by type");
  button("BtnStartAlarmByType", "GB_AlarmType", "Start", {354, 18, 42, 25}, "Start alarm");

  auto& panel = f.Add<TPanelState>("PN_CopyMove");
  panel.Layout = TLayout::Absolute;
  panel.Bevel = true;
  panel.Bounds = {3, 574, 351, 84};
  button("ButtonCopy", "PN_CopyMove", "Copy", {6, 8, 56, 25}, "");
  button("ButtonMove", "PN_CopyMove", "Move", {6, 44, 56, 25}, "");
  auto radio = [&](const char* name, const char* caption, int top, bool checked) {
    auto& r = f.Add<TRadioButtonState>(name, "PN_CopyMove");
    r.Caption = caption;
    r.Checked = checked;
    r.Bounds = {70, top, 180, 17};
  };
  // CopyOrMove looks at this button alone and takes the marked alarm when it is not checked, so
  // one of the two has to start checked.
  radio("RB_Presented", "Actually presented alarms", 12, true);
  radio("RB_MarkedAlarm", "Alarm marked as actual", 48, false);
  auto spin = [&](const char* label, const char* caption, const char* name, int top) {
    auto& l = f.Add<TLabelState>(label, "PN_CopyMove");
    l.Caption = caption;
    l.FocusControl = name;
    l.Bounds = {256, top + 4, 34, 13};
    auto& s = f.Add<TSpinEditState>(name, "PN_CopyMove");
    s.SetValue(1);
    s.Bounds = {292, top, 52, 0};
  };
  spin("L_MGFrom", "From:", "SE_MGFrom", 8);
  spin("L_MGTo", "To:", "SE_MGTo", 44);
  button("ButtonRefresh1", "", "...", {360, 582, 40, 25}, "Refresh mode 1");
  button("ButtonRefresh2", "", "...", {360, 622, 40, 25}, "Refresh mode 2");
}

// The binders take a control name and a command. Handlers outlive this method, so they copy the
// command, while alarms and f are references to objects outside it and are captured as such.
// Edits, boxes and labels are read at the time of the click, not when binding.
void TAlarmDlg::BindCommands() {
  TAlarmCommands& alarms = m_window.AlarmCommands();
  const TFormState& f = Form();
  auto text = [&f](const char* edit) { return f.Get<TEditState>(edit).Text; };
  // A caption that is not a number drops the click without a message; onAlarm does the same for
  // the instance.
  auto onGroup = [this](const char* button, std::function<void(int32_t)> command) {
    On(button, TEventKind::Click, [this, command](TFormEvent&) {
      int32_t group = 0;
      if (CurrentMonitorGroup(group)) command(group);
    });
  };
  auto onAlarm = [this](const char* button, std::function<void(int64_t)> command) {
    On(button, TEventKind::Click, [this, command](TFormEvent&) {
      int64_t instance = 0;
      if (CurrentInstance(instance)) command(instance);
    });
  };
  // Needs no check before the command, since the spin edit holds its value as a number.
  auto onType = [this, &f](const char* button, std::function<void(int32_t)> command) {
    On(button, TEventKind::Click, [&f, command](TFormEvent&) { command(f.Get<TSpinEditState>("SE_ActualType").Value); });
  };
  onGroup("BT_MGAck", [&alarms, text, &f](int32_t group) {
    alarms.SendAckAlarmByMG(group, text("ED_MG_AddOn"), f.Get<TCheckBoxState>("CBMGAll").Checked());
  });
  onGroup("BT_MGQuit", [&alarms, text, &f](int32_t group) {
    alarms.SendQuitAlarmByMG(group, text("ED_MG_AddOn"), f.Get<TCheckBoxState>("CBMGAll").Checked());
  });
  onGroup("BT_MGNext", [&alarms](int32_t group) { alarms.SendPopUpNextAlarm(group); });
  onAlarm("BT_AlarmAck", [&alarms, text](int64_t instance) { alarms.SendAckAlarmByInstance(text("ED_AL_AddOn"), instance); });
  onAlarm("BT_AlarmQuit", [&alarms, text](int64_t instance) { alarms.SendQuitAlarmByInstance(text("ED_AL_AddOn"), instance); });
  onAlarm("BT_AlarmShow", [&alarms](int64_t instance) { alarms.SendPopUpAlarm(0, instance); });
  onType("BtnAckAlarmByType", [&alarms, text](int32_t type) { alarms.SendAckAlarmByType(type, text("ED_AT_AddOn")); });
  onType("BtnQuitAlarmByType", [&alarms, text](int32_t type) { alarms.SendQuitAlarmByType(type, text("ED_AT_AddOn")); });
  onType("BtnStartAlarmByType", [&alarms, text](int32_t type) { alarms.SendStartAlarm(type, text("ED_AT_AddOn")); });

  On("ButtonCopy", TEventKind::Click, [this](TFormEvent&) { CopyOrMove(true); });
  On("ButtonMove", TEventKind::Click, [this](TFormEvent&) { CopyOrMove(false); });
  // Differs from onGroup in showing the text of a failed conversion to the user instead of
  // dropping the click.
  auto onGroupOrError = [this](const char* button, bool enable) {
    On(button, TEventKind::Click, [this, enable](TFormEvent&) {
      try {
        const int32_t group = IntegerOfCaption(Form().Get<TLabelState>("L_ActualMG").Caption);
        // The cast gives the conditional expression a common type: pointers to two sibling classes
        // do not convert to each other, but both convert to the message base.
        m_window.Sender().SendAction(enable ? static_cast<CTaviMessage*>(new CActMonitorGroupEnable(group))
                                            : new CActMonitorGroupDisable(group));
      } catch (const std::runtime_error& e) {
        DialogServices().ShowException(e.what());
      }
    });
  };
  onGroupOrError("ButtonMGEnable", true);
  onGroupOrError("ButtonMGDisable", false);
  On("ButtonRefresh1", TEventKind::Click, [this](TFormEvent&) { Refresh(1); });
  On("ButtonRefresh2", TEventKind::Click, [this](TFormEvent&) { Refresh(2); });
  On(kGrid, TEventKind::MouseDown, [this](TFormEvent& event) { GridMouseDown(event.Index, event.Button); });
  // Right clicks on the grid open no menu.
  On(kGrid, TEventKind::ContextPopup, [](TFormEvent& event) { event.Handled = true; });
}

// On failure group keeps its former value, as the exception leaves before the assignment.
// std::runtime_error is the one type caught; others pass on to the caller.
bool TAlarmDlg::CurrentMonitorGroup(int32_t& group) const {
  try {
    group = IntegerOfCaption(Form().Get<TLabelState>("L_ActualMG").Caption);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The 64-bit counterpart of CurrentMonitorGroup, as instance numbers are wider than group numbers.
bool TAlarmDlg::CurrentInstance(int64_t& instance) const {
  try {
    instance = Integer64OfCaption(Form().Get<TLabelState>("L_ActualAlarm").Caption);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// For the presented alarms the two group numbers are enough; for the marked alarm its instance is
// read from the label as well. The action built here is handed to the sender and not released in
// this method.
void TAlarmDlg::CopyOrMove(bool copy) {
  const TFormState& f = Form();
  const int32_t from = f.Get<TSpinEditState>("SE_MGFrom").Value;
  const int32_t to = f.Get<TSpinEditState>("SE_MGTo").Value;
  CTaviMessage* action = nullptr;
  if (f.Get<TRadioButtonState>("RB_Presented").Checked) {
    action = copy ? static_cast<CTaviMessage*>(new CActCopyActualAlarm(from, to, 0, 0, ""))
                  : new CActMoveActualAlarm(from, to, 0, 0, "");
  } else {
    try {
      const int64_t instance = Integer64OfCaption(f.Get<TLabelState>("L_ActualAlarm").Caption);
      action = copy ? static_cast<CTaviMessage*>(new CActCopyAlarmByInstance(from, to, 0, instance, ""))
                    : new CActMoveAlarmByInstance(from, to, 0, instance, "");
    } catch (const std::runtime_error& e) {
      DialogServices().ShowException(e.what());
      // Leaves before SendAction, which would otherwise be given the null action.
      return;
    }
  }
  m_window.Sender().SendAction(action);
}

void TAlarmDlg::GridMouseDown(int figure, TMouseButton button) {
  // Separators and row lines lie below kHeaders and take no clicks; a negative index is turned
  // away by the same test.
  if (!m_grid || figure < kHeaders) return;
  const bool left = button == TMouseButton::Left;
  if (button != TMouseButton::Left && button != TMouseButton::Right) return;
  TAlarmCommands& alarms = m_window.AlarmCommands();
  if (figure < kRowFigures) {
    const int32_t number = m_grid->Column(figure - kHeaders).Number;
    // A column without a positive group number has nothing to select or to present.
    if (number <= 0) return;
    if (left)
      Form().Get<TLabelState>("L_ActualMG").Caption = std::to_string(number);
    else
      alarms.SendPopUpNextAlarm(number);
    return;
  }
  // Reverses CellFigure. With 9 figures per row, offset 13 gives row 13 / 9 = 1 and part 13 % 9 =
  // 4, which is column 4 - 2 = 2 of that row.
  const int row = (figure - kRowFigures) / kFiguresPerRow;
  const int part = (figure - kRowFigures) % kFiguresPerRow;
  const CAlarmTag& tag = m_grid->Row(row);
  // Part 0 is the indicator, which reacts to neither button; 1 is the label and 2 onwards are the
  // cells.
  if (part == 1) {
    if (tag.InstanceId <= 0) return;
    if (left)
      Form().Get<TLabelState>("L_ActualAlarm").Caption = std::to_string(tag.InstanceId);
    else
      alarms.SendPopUpAlarm(0, tag.InstanceId);
  } else if (part >= 2 && !left) {
    const int column = part - 2;
    // A right click on a cell presents the alarm on that column's group, whereas the label passes
    // 0 in the group's place. Cells that are empty or removed send nothing, and left clicks on
    // cells do nothing.
    if (m_grid->Cell(row, column).PresentedOrQueued()) alarms.SendPopUpAlarm(m_grid->Column(column).Number, tag.InstanceId);
  }
}

// The grid's figures ---------------------------------------------------------

void TAlarmDlg::PaintGrid() {
  // Changes to m_grid show up only through this copying, so code that alters the grid has to end
  // with a call here.
  if (!m_grid) return;
  auto& figures = Form().Get<TPaintBoxState>(kGrid).Figures;
  for (int c = 0; c < kAlarmColumns; ++c) {
    TFigure& header = figures[static_cast<size_t>(HeaderFigure(c))];
    header.Text = std::to_string(m_grid->Column(c).Number);
    header.TextColour = m_grid->Column(c).HeaderColour;
  }
  for (int r = 0; r < kAlarmRows; ++r) {
    const CAlarmTag& tag = m_grid->Row(r);
    figures[static_cast<size_t>(IndicatorFigure(r))].Brush = tag.Indicator;
    figures[static_cast<size_t>(LabelFigure(r))].Text = tag.Label;
    for (int c = 0; c < kAlarmColumns; ++c)
      PaintCell(figures[static_cast<size_t>(CellFigure(r, c))], tag.Cells[static_cast<size_t>(c)].Mark);
  }
}

// The server's alarm actions ---------------------------------------------------

bool TAlarmDlg::PostAlarmAction(std::unique_ptr<TServerNotification> event) { return m_port.Post(std::move(event)); }

void TAlarmDlg::AlarmStarted(int64_t instance, int32_t monitorGroup) {
  // The row has to be added before it can be looked up. The lookup may still fail, and the group
  // may have no column; in either case no mark is set. RefreshAlarms uses this method too, so a
  // started alarm and a queried one enter the grid the same way.
  m_grid->AddRow(instance);
  if (instance == 0) return;  // a free row shows no mark
  const int row = m_grid->FindRow(instance);
  const int column = m_grid->FindColumn(monitorGroup);
  if (row >= 0 && column >= 0) m_grid->Cell(row, column).Mark = TAlarmMark::Queued;
}

// Raises a mark but does not lower it: an empty or removed cell becomes queued, and a presented
// cell stays presented even when the flag is false.
void TAlarmDlg::MarkOnMonitorGroup(int64_t instance, int32_t monitorGroup, bool presented) {
  const int row = m_grid->FindRow(instance);
  const int column = m_grid->FindColumn(monitorGroup);
  if (row < 0 || column < 0) return;
  CAlarmOnMGTag& cell = m_grid->Cell(row, column);
  if (!cell.PresentedOrQueued()) cell.Mark = TAlarmMark::Queued;
  if (presented) cell.Mark = TAlarmMark::Presented;
}

void TAlarmDlg::MovedOrCopied(int64_t instance, int32_t from, int32_t to, bool copied) {
  const int row = m_grid->FindRow(instance);
  if (row < 0) return;
  // A move leaves a removed mark at the source. A copy leaves the alarm there, so an empty source
  // cell is filled in as queued and other marks stay.
  if (const int column = m_grid->FindColumn(from); column >= 0) {
    CAlarmOnMGTag& cell = m_grid->Cell(row, column);
    if (!copied)
      cell.Mark = TAlarmMark::Removed;
    else if (cell.Mark == TAlarmMark::Empty)
      cell.Mark = TAlarmMark::Queued;
  }
  // The target comes after the source, which matters when both are the same group: a move from 5
  // to 5 first marks the cell removed and then queued. A target already presented keeps that mark.
  if (const int column = m_grid->FindColumn(to); column >= 0) {
    CAlarmOnMGTag& cell = m_grid->Cell(row, column);
    if (!cell.PresentedOrQueued()) cell.Mark = TAlarmMark::Queued;
  }
}

// Takes over the message, and the local guard releases it at every exit, including the early one
// for messages that are not actions or that arrive before FormCreate.
void TAlarmDlg::HandleAlarmAction(CTaviMessage* message) {
  const TReleased release{message};
  auto* action = dynamic_cast<CAction*>(message);
  if (!m_grid || !action) return;
  // The row of an instance that is not 0.
  auto rowOf = [this](int64_t instance) { return instance != 0 ? m_grid->FindRow(instance) : -1; };
  // The type id chooses the case and the cast confirms the class, so a message that fails the cast
  // changes nothing. rowOf turns instance 0 into -1, because 0 marks a free row and must not match
  // one.
  switch (action->GetTypeId()) {
    case CActAlarmStarted::TypeId:
      if (auto* a = dynamic_cast<CActAlarmStarted*>(action)) AlarmStarted(a->AlarmID(), a->MGID());
      break;
    case CActAlarmAcked::TypeId:
      if (auto* a = dynamic_cast<CActAlarmAcked*>(action); a && rowOf(a->AlarmID()) >= 0)
        m_grid->Row(rowOf(a->AlarmID())).Indicator = TColour::Green;
      break;
    case CActAlarmQuitted::TypeId:
      if (auto* a = dynamic_cast<CActAlarmQuitted*>(action); a && rowOf(a->AlarmID()) >= 0) {
        CAlarmTag& tag = m_grid->Row(rowOf(a->AlarmID()));
        tag.Indicator = TColour::Gray;
        // Cells that held the alarm are crossed out and empty ones stay empty, so the row still
        // shows on which groups it had been.
        for (CAlarmOnMGTag& cell : tag.Cells)
          if (cell.PresentedOrQueued()) cell.Mark = TAlarmMark::Removed;
      }
      break;
    case CActAlarmDisplayed::TypeId:
      if (auto* a = dynamic_cast<CActAlarmDisplayed*>(action)) {
        const int column = m_grid->FindColumn(a->MonitorGroup());
        const int row = m_grid->FindRow(a->AlarmID());
        // Alarms presented in the column go back to queued before the new one is marked; in the
        // opposite order the loop would demote the new one too. This happens even if the displayed
        // alarm has no row, since the group no longer shows the others.
        if (column >= 0 && a->OtherCleared())
          for (int r = 0; r < kAlarmRows; ++r)
            if (m_grid->Cell(r, column).Mark == TAlarmMark::Presented) m_grid->Cell(r, column).Mark = TAlarmMark::Queued;
        if (column >= 0 && row >= 0) m_grid->Cell(row, column).Mark = TAlarmMark::Presented;
      }
      break;
    case CActAlarmMoved::TypeId:
      if (auto* a = dynamic_cast<CActAlarmMoved*>(action)) MovedOrCopied(a->AlarmID(), a->MGFrom(), a->MGTo(), false);
      break;
    case CActAlarmCopied::TypeId:
      if (auto* a = dynamic_cast<CActAlarmCopied*>(action)) MovedOrCopied(a->AlarmID(), a->MGFrom(), a->MGTo(), true);
      break;
    case CActAlarmRetriggered::TypeId:
      // Takes back the green of an acknowledgement if the action says it was cleared. A grey
      // indicator, left by a quitted alarm, is not changed.
      if (auto* a = dynamic_cast<CActAlarmRetriggered*>(action); a && a->AckCleared() && rowOf(a->AlarmID()) >= 0) {
        CAlarmTag& tag = m_grid->Row(rowOf(a->AlarmID()));
        if (tag.Indicator == TColour::Green) tag.Indicator = TColour::Red;
      }
      break;
    case CActMonitorGroupStatusChanged::TypeId:
      // The header colours match those of RefreshMonitorGroups: red for an enabled group, green
      // for a disabled one.
      if (auto* a = dynamic_cast<CActMonitorGroupStatusChanged*>(action))
        if (const int column = m_grid->FindColumn(a->MonitorGroup()); column >= 0)
          m_grid->Column(column).HeaderColour = a->Enabled() ? TColour::Red : TColour::Green;
      break;
    default:
      break;
  }
  // The cases leave by break and not by return, so the grid is painted once here, also after an
  // action that changed nothing.
  PaintGrid();
}

// Refresh ------------------------------------------------------------------------

void TAlarmDlg::Refresh(int mode) {
  // Groups have to be fetched before alarms, because marks are placed by looking up a group's
  // column. The mode affects only how further groups of an alarm are queried.
  if (!m_grid) return;
  for (int r = 0; r < kAlarmRows; ++r) m_grid->ClearRow(r);
  // Black is what remains on a column for which no group is reported.
  for (int c = 0; c < kAlarmColumns; ++c) m_grid->Column(c).HeaderColour = TColour::Black;
  RefreshMonitorGroups();
  RefreshAlarms(mode);
  PaintGrid();
}

void TAlarmDlg::RefreshMonitorGroups() {
  auto* group = Ask<CSAMonitorGroupInfo>(m_window, new CSQGetFirstMonitorGroup(false, false));
  // Walks the groups like a linked list: each next query names the number just received, which is
  // copied out before the answer is released. The loop ends when no answer comes.
  for (int c = 0; group; ++c) {
    const int32_t number = group->MonitorGroup();
    m_grid->Column(c).Number = number;
    // The first flag after the texts: whether the group is enabled now.
    m_grid->Column(c).HeaderColour = group->Active() ? TColour::Red : TColour::Green;
    group->Release();
    // Stops at the last column, before a query whose answer would have no place. With seven
    // columns this is c = 6; the answer has already been released, so nothing is left to clean up.
    if (c + 1 == kAlarmColumns) return;
    group = Ask<CSAMonitorGroupInfo>(m_window, new CSQGetNextMonitorGroup(false, false, number));
  }
}

void TAlarmDlg::RefreshAlarms(int mode) {
  auto* alarm = Ask<CSAAlarmInfo>(m_window, new CSQGetFirstAlarm(true, false));
  while (alarm) {
    // Two numbers with different uses: the type number leads to the next alarm and to the further
    // groups, while the instance identifies the row.
    const int32_t number = alarm->AlarmTypeID();
    const int64_t instance = alarm->AlarmID();
    const int32_t firstGroup = alarm->MonitorGroup();
    AlarmStarted(instance, firstGroup);
    // AlarmStarted leaves instance 0 without a mark, and -1 keeps the steps below from colouring
    // or marking a free row.
    const int row = instance != 0 ? m_grid->FindRow(instance) : -1;
    if (alarm->Acknowledged() && row >= 0) m_grid->Row(row).Indicator = TColour::Green;
    // AlarmStarted has just marked the cell as queued, so this has to come after it to raise the
    // mark.
    if (alarm->Presented()) {
      const int column = m_grid->FindColumn(firstGroup);
      if (row >= 0 && column >= 0) m_grid->Cell(row, column).Mark = TAlarmMark::Presented;
    }
    // With a single group the steps above have covered it, so the extra queries are spared.
    if (alarm->MonitorGroupCount() > 1) {
      auto use = [&](CSAAlarmOnMGInfo* on) {
        MarkOnMonitorGroup(instance, on->MonitorGroup(), on->Presented());
        // Releases the answer, so both modes pass it on and must not touch it afterwards.
        on->Release();
      };
      if (mode == 1) {
        // Asks by rising index until no answer comes, which costs one query more than there are
        // answers: 3 answers take 4 queries.
        for (int32_t index = 1;; ++index) {
          auto* on = Ask<CSAAlarmOnMGInfo>(m_window, new CSQGetAlarmOnMGByIndex(number, index));
          if (!on) break;
          use(on);
        }
      } else if (mode == 2) {
        // Asks once for each column, whether or not the alarm is on that group, so the number of
        // queries is fixed and groups outside the grid are not asked about. A mode other than 1 or
        // 2 marks the first group alone.
        for (int c = 0; c < kAlarmColumns; ++c)
          if (auto* on = Ask<CSAAlarmOnMGInfo>(m_window, new CSQGetAlarmOnMGInfo(number, m_grid->Column(c).Number)))
            use(on);
      }
    }
    // Released before the next query, which works with the copied type number and not with this
    // answer.
    alarm->Release();
    alarm = Ask<CSAAlarmInfo>(m_window, new CSQGetNextAlarm(true, false, number));
  }
}
