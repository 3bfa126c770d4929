/*
 * Runs two timer-driven dialogs that read threshold measurements through their Query member. In
 * the live monitor each tick passes the Query result to ShowResult, which updates the sums, edits
 * and marks and ends in Paint, where the graph is rebuilt from m_bars and m_markTops. In the
 * automatic fetch a tick handles one selected list row: Process stores the computed threshold in
 * the row's value and text, and the tick then moves on to the next row. Both ticks pump messages
 * while they work, so m_ticking keeps a timer event from starting a second tick inside the first.
 */
#include "setup/devices/qlt_measure_dialogs.h"

#include <algorithm>
#include <vector>

#include "dialogs/common/paint_box_state.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

namespace {

// The position in this array is also the index into m_markTops, so the three index constants below
// must follow a reordering. MarkTop compares with these names, and Paint hands them out as hints.
constexpr const char* kMarks[3] = {"AVGLine", "MinLine", "ValueLine"};
constexpr int kAverageMark = 0;
constexpr int kMinimumMark = 1;
constexpr int kValueMark = 2;
// Values are held within 2 to 158 on the scale of 160, so a bar keeps at least one pixel and a
// mark two pixels high stays inside the graph: 0 puts its top at 98 of 100, 500 puts it at 1.
constexpr int kLowest = 2;
constexpr int kHighest = 158;
constexpr int kGrid = 10;
constexpr int kFetchTimeoutMs = 1000;

TEditState& ReadOnlyEdit(TFormState& f, const char* name, const char* parent, TBounds bounds) {
  auto& edit = f.Add<TEditState>(name, parent);
  edit.ReadOnly = true;
  edit.TabStop = false;
  edit.Colour = TColour::ButtonFace;
  edit.Bounds = bounds;
  return edit;
}

TLabelState& Label(TFormState& f, const char* name, const char* parent, const char* caption, TBounds bounds) {
  auto& label = AddCaptioned<TLabelState>(f, name, parent, caption);
  label.Bounds = bounds;
  return label;
}

int Clamped(int32_t value) { return std::clamp<int32_t>(value, kLowest, kHighest); }

}  // namespace

// Each limit lies at two of the larger unit, so a change of unit starts at 2: 119 gives "119
// seconds", 120 "2 minutes", 7200 "2 hours" and 172800 "2 days". Division drops the remainder, so
// 179 still reads "2 minutes".
std::string OnLineText(int32_t seconds) {
  if (seconds < 120) return std::to_string(seconds) + " seconds";
  if (seconds <= 7199) return std::to_string(seconds / 60) + " minutes";
  if (seconds > 172799) return std::to_string(seconds / 86400) + " days";
  return std::to_string(seconds / 3600) + " hours";
}

// --- the live monitor -------------------------------------------------------------

TQLTMeasureSingleDlg::TQLTMeasureSingleDlg() : TFormPresenter("TQLTMeasureSingleDlg") {
  TFormState& f = Form();
  f.Caption = "QLT video input settings";
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 580;
  f.ClientHeight = 300;
  f.CancelButton = "ButtonClose";
  auto& panel = f.Add<TPanelState>("Panel1");
  panel.Layout = TLayout::Absolute;
  panel.Bevel = true;
  // Four pixels more than the graph each way leave a margin of 2 around the paint box.
  panel.Bounds = {8, 8, kGraphWidth + 4, kGraphHeight + 4};
  f.Add<TPaintBoxState>("PG", "Panel1").Bounds = {2, 2, kGraphWidth, kGraphHeight};

  Label(f, "LbVideoInput", "", "Video input:", {8, 124, 80, 17}).FocusControl = "ED_VideoInput";
  ReadOnlyEdit(f, "ED_VideoInput", "", {92, 120, 220, 24});
  auto& problems = Label(f, "LbProblems", "", "THERE ARE SOME CONNECTION PROBLEMS", {8, 152, 304, 17});
  auto& noSync = Label(f, "LbNoSync", "", "NO SYNC SIGNAL", {8, 172, 304, 17});
  noSync.Hint = "The client is not connected or the QLT interface is not known by the client";
  // Both warnings start hidden; ShowResult sets their visibility anew with each measurement.
  for (TLabelState* label : {&problems, &noSync}) {
    label->Visible = false;
    label->TextColour = TColour::Red;
    label->Bold = true;
  }

  auto& group = AddCaptioned<TGroupBoxState>(f, "GroupBox3", "", "Threshold source:");
  group.Layout = TLayout::Absolute;
  group.Bounds = {324, 8, 248, 140};
  Label(f, "LbUse", "GroupBox3", "Use", {10, 24, 30, 17});
  auto& adjust = f.Add<TSpinEditState>("SE_Adjust", "GroupBox3");
  adjust.MinValue = 0;
  adjust.MaxValue = 190;
  adjust.Increment = 5;
  adjust.SetValue(80);
  adjust.Bounds = {44, 20, 70, 24};
  Label(f, "LbPercentOf", "GroupBox3", "% of", {120, 24, 40, 17});
  const char* sources[3][3] = {{"RB_Average", "client average", "ED_Average"},
                               {"RB_Minimal", "client minimum", "ED_Minimal"},
                               {"RB_Live", "live average", "ED_Live"}};
  // Row i ties a radio button to the edit showing its source value. The client average starts
  // checked, which agrees with the fallback in SourceChange.
  for (int i = 0; i < 3; ++i) {
    auto& radio = AddCaptioned<TRadioButtonState>(f, sources[i][0], "GroupBox3", sources[i][1]);
    radio.Bounds = {10, 52 + 28 * i, 130, 24};
    radio.Checked = i == 0;
    ReadOnlyEdit(f, sources[i][2], "GroupBox3", {150, 52 + 28 * i, 86, 24});
    On(sources[i][0], TEventKind::Click, [this](TFormEvent&) { SourceChange(); });
  }

  Label(f, "LbOnLine", "", "On line since:", {324, 160, 164, 17}).FocusControl = "EdOnLine";
  ReadOnlyEdit(f, "EdOnLine", "", {492, 156, 80, 24});
  Label(f, "LbMeasurements", "", "Number of measurements:", {324, 188, 164, 17}).FocusControl = "EdMeasurements";
  ReadOnlyEdit(f, "EdMeasurements", "", {492, 184, 80, 24});
  Label(f, "LbUpdate", "", "Update time:", {8, 196, 80, 17});
  auto& update = f.Add<TSpinEditState>("SeUpdate");
  update.MinValue = 1;
  update.MaxValue = 60;
  update.SetValue(1);
  update.Bounds = {92, 192, 60, 24};
  Label(f, "LbOld", "", "Old threshold:", {8, 228, 100, 17}).FocusControl = "EdOldValue";
  ReadOnlyEdit(f, "EdOldValue", "", {112, 224, 80, 24});
  Label(f, "LbNew", "", "New threshold:", {200, 228, 100, 17}).FocusControl = "EdNewValue";
  ReadOnlyEdit(f, "EdNewValue", "", {304, 224, 80, 24});
  AddCaptioned<TButtonState>(f, "BtApply", "", "&Apply").Bounds = {400, 264, 80, 25};
  auto& close = AddCaptioned<TButtonState>(f, "ButtonClose", "", "&Close");
  close.ModalResult = ModalResult::Cancel;
  close.Bounds = {492, 264, 80, 25};

  On("SE_Adjust", TEventKind::Change, [this](TFormEvent&) { SourceChange(); });
  On("SeUpdate", TEventKind::Change, [this](TFormEvent&) { UpdateChange(); });
  On("BtApply", TEventKind::Click, [this](TFormEvent&) { ApplyClick(); });
  InstallDialogKeyHandlers(*this);
}

// Only stores the arguments. FormActivate writes them to the controls, so a call while the monitor
// is showing would redirect the next query but leave the old texts standing.
void TQLTMeasureSingleDlg::SetUp(int64_t interfaceId, int32_t localId, const std::string& inputName,
                                 int32_t threshold) {
  m_interfaceId = interfaceId;
  m_localId = localId;
  m_inputName = inputName;
  m_oldThreshold = threshold;
}

void TQLTMeasureSingleDlg::FormCreate() { StopTimer(); }

// Begins from zero, so a dialog shown again carries over no bars or sums. The source values must
// be cleared before SourceChange, which derives the proposed threshold from them.
void TQLTMeasureSingleDlg::FormActivate() {
  TFormState& f = Form();
  // With the update time hidden the user cannot change m_interval here.
  f.Get<TLabelState>("LbUpdate").Visible = false;
  f.Get<TSpinEditState>("SeUpdate").Visible = false;
  m_bars.clear();
  m_sum = 0;
  m_count = 0;
  m_minimum = m_average = m_live = 0;
  for (const char* edit : {"ED_Live", "ED_Minimal", "ED_Average", "EdMeasurements"}) f.Get<TEditState>(edit).Text = "0";
  f.Get<TEditState>("EdOnLine").Text = OnLineText(0);
  PlaceMark(kMarks[kMinimumMark], 0);
  PlaceMark(kMarks[kAverageMark], 0);
  SourceChange();
  f.Get<TEditState>("EdOldValue").Text = std::to_string(m_oldThreshold);
  f.Get<TEditState>("ED_VideoInput").Text =
      m_inputName.empty() ? "Local video input " + std::to_string(m_localId) : m_inputName;
  StartTimer();
  // Brings the first bar at once instead of after a full interval.
  Tick();
}

void TQLTMeasureSingleDlg::FormClose() { StopTimer(); }

// Stops a running timer first, so one timer at most calls Tick and UpdateChange can use this as a
// restart.
void TQLTMeasureSingleDlg::StartTimer() {
  StopTimer();
  m_timer = DialogServices().StartTimer(m_interval, [this] { Tick(); });
}

// Zero means no timer, so callers need not ask whether one is running.
void TQLTMeasureSingleDlg::StopTimer() {
  if (m_timer != 0) DialogServices().StopTimer(m_timer);
  m_timer = 0;
}

// ProcessMessages can deliver the next timer event while this tick is still waiting; the inner
// call then returns at once. An empty Query counts as a connection problem, and m_interval serves
// as the query's timeout as well as the timer period.
void TQLTMeasureSingleDlg::Tick() {
  if (m_ticking) return;
  m_ticking = true;
  DialogServices().ProcessMessages();
  TThresholdInfo info;
  const int32_t value = Query ? Query(m_interfaceId, m_localId, m_interval, info) : kConnectionProblem;
  ShowResult(value, info);
  DialogServices().ProcessMessages();
  m_ticking = false;
  Refresh();
}

// A negative value is a failure code: sums and edits keep their last good numbers beside the
// warning, but a bar is still added, so gaps in the measuring remain visible.
void TQLTMeasureSingleDlg::ShowResult(int32_t value, const TThresholdInfo& info) {
  TFormState& f = Form();
  f.Get<TLabelState>("LbProblems").Visible = value == kConnectionProblem;
  f.Get<TLabelState>("LbNoSync").Visible = value == kNoSyncSignal;
  if (value >= 0) {
    // The live average is the mean of the returned values since activation, without failures and
    // rounded down: 90, 70 and 75 give 235 / 3 = 78. Minimum and average are taken from info as
    // they come.
    m_sum += value;
    ++m_count;
    m_live = static_cast<int32_t>(m_sum / m_count);
    m_minimum = info.Minimum;
    m_average = info.Average;
    f.Get<TEditState>("ED_Live").Text = std::to_string(m_live);
    f.Get<TEditState>("ED_Minimal").Text = std::to_string(m_minimum);
    PlaceMark(kMarks[kMinimumMark], m_minimum);
    f.Get<TEditState>("ED_Average").Text = std::to_string(m_average);
    PlaceMark(kMarks[kAverageMark], m_average);
    f.Get<TEditState>("EdOnLine").Text = OnLineText(info.SecondsOnLine);
    f.Get<TEditState>("EdMeasurements").Text = std::to_string(info.Measurements);
    SourceChange();
  }
  // The factor is graph height over scale, 100 / 160, so 80 becomes 50 pixels. A value of 3 gives
  // 1.875, cut to 1, and turns Fuchsia, as does a failure code, which Clamped lifts to 2.
  const int height = static_cast<int>(Clamped(value) * 0.625);
  // At 5 pixels each, 60 bars fill the width; the 61st pushes out the oldest.
  m_bars.push_back({height, height >= 2 ? TColour::Lime : TColour::Fuchsia});
  while (static_cast<int>(m_bars.size()) * kBarWidth > kGraphWidth) m_bars.pop_front();
  // Still needed after the marks have painted, because the new bar came later and a failed
  // measurement paints nowhere else.
  Paint();
}

// Tops count from the upper edge: 80 gives 100 * 80 / 160 = 50. Multiplying first matters, since
// the integer quotient alone would be 0.
void TQLTMeasureSingleDlg::PlaceMark(const char* mark, int32_t value) {
  for (int i = 0; i < 3; ++i)
    if (std::string_view(kMarks[i]) == mark) m_markTops[i] = kGraphHeight * (kScale - Clamped(value)) / kScale;
  Paint();
}

// An unknown name gives -1, which no mark can have: PlaceMark yields 1 to 98, and an unplaced mark
// is at 0.
int TQLTMeasureSingleDlg::MarkTop(const std::string& mark) const {
  for (int i = 0; i < 3; ++i)
    if (mark == kMarks[i]) return m_markTops[i];
  return -1;
}

void TQLTMeasureSingleDlg::SourceChange() {
  const TFormState& f = Form();
  if (f.Get<TRadioButtonState>("RB_Minimal").Checked) return SetNewThreshold(m_minimum);
  if (f.Get<TRadioButtonState>("RB_Live").Checked) return SetNewThreshold(m_live);
  SetNewThreshold(m_average);
}

// Rounds down: 80 % of 33 is 2640 / 100 = 26. A result beyond the scale, such as 190 % of 100, is
// kept and shown in full; only its mark is clamped.
void TQLTMeasureSingleDlg::SetNewThreshold(int32_t source) {
  m_newThreshold = source * Form().Get<TSpinEditState>("SE_Adjust").Value / 100;
  Form().Get<TEditState>("EdNewValue").Text = std::to_string(m_newThreshold);
  PlaceMark(kMarks[kValueMark], m_newThreshold);
}

// Takes the proposal over inside the dialog only. The caller has to read OldThreshold()
// afterwards, because Close returns ModalResult::Cancel with or without Apply.
void TQLTMeasureSingleDlg::ApplyClick() {
  m_oldThreshold = m_newThreshold;
  Form().Get<TEditState>("EdOldValue").Text = std::to_string(m_oldThreshold);
}

// Seconds become milliseconds, 5 giving 5000. A running timer keeps its old period until it is
// restarted; otherwise the next StartTimer picks the value up.
void TQLTMeasureSingleDlg::UpdateChange() {
  m_interval = Form().Get<TSpinEditState>("SeUpdate").Value * 1000;
  if (m_timer != 0) StartTimer();
}

void TQLTMeasureSingleDlg::Paint() {
  std::vector<TFigure> figures;
  TFigure background;
  background.Bounds = {0, 0, kGraphWidth, kGraphHeight};
  background.Brush = TColour::Black;
  figures.push_back(background);
  for (int y = kGrid; y < kGraphHeight; y += kGrid) {
    TFigure line;
    line.Bounds = {0, y, kGraphWidth, 1};
    line.Brush = TColour::Green;
    figures.push_back(line);
  }
  // Bars are aligned to the right edge with the newest last: 3 bars start at 300 - 15 = 285, 60
  // bars at 0.
  int x = kGraphWidth - static_cast<int>(m_bars.size()) * kBarWidth;
  for (const TBar& bar : m_bars) {
    TFigure figure;
    figure.Bounds = {x, kGraphHeight - bar.Height, kBarWidth, bar.Height};
    figure.Brush = bar.Colour;
    figures.push_back(figure);
    x += kBarWidth;
  }
  for (int i = 0; i < 3; ++i) {
    TFigure mark;
    mark.Bounds = {0, m_markTops[i], kGraphWidth, 2};
    mark.Brush = i == kValueMark ? TColour::Red : TColour::Aqua;
    mark.Hint = kMarks[i];
    figures.push_back(mark);
  }
  Form().Get<TPaintBoxState>("PG").Figures = std::move(figures);
}

// --- the automatic fetch ----------------------------------------------------------

TQLTMeasureMultipleDlg::TQLTMeasureMultipleDlg() : TFormPresenter("TQLTMeasureMultipleDlg") {
  TFormState& f = Form();
  f.Caption = "QLT auto fetch progress";
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 320;
  f.ClientHeight = 84;
  auto& gauge = f.Add<TProgressBarState>("ProgressBar");
  gauge.Colour = TColour::Navy;
  gauge.Bounds = {8, 12, 304, 24};
  auto& abort = AddCaptioned<TButtonState>(f, "ButtonClose", "", "&Abort");
  // Abort gives the same result as the regular end in Tick, so Run continues alike after both.
  // Rows already fetched keep their new thresholds, and rows not reached count as no failure.
  abort.ModalResult = ModalResult::Ok;
  abort.Bounds = {120, 48, 80, 25};
  f.DefaultButton = "ButtonClose";
  f.CancelButton = "ButtonClose";
}

// The list is held by pointer and its rows are changed during the run, so it must live until Run
// returns. A null list ends without a message.
void TQLTMeasureMultipleDlg::Run(int64_t interfaceId, TListViewState* list, int32_t adjust, bool useAverage) {
  m_interfaceId = interfaceId;
  m_list = list;
  m_adjust = adjust;
  m_useAverage = useAverage;
  m_failures = 0;
  m_syncFailures = 0;
  if (!list) return;
  if (list->SelCount() < 2) {
    m_item = list->Selected();
    Tick();
  } else {
    // The rows are fetched inside this modal call, by the timer that FormActivate starts.
    DialogServices().ShowModal(*this);
    StopTimer();
  }
  if (m_failures == 0) return;
  std::string text = "It was impossible to get information for all video channels\n";
  if (m_syncFailures == 0) {
    text += "due to connection problems";
  } else {
    text += "due to sync problems on the video input";
    // With 3 failures of which 1 is a sync problem, both causes are named.
    if (m_syncFailures < m_failures) text += "\nand some connection problems";
  }
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption), text, "", ButtonsOK, 0);
}

void TQLTMeasureMultipleDlg::FormActivate() {
  m_failures = 0;
  m_syncFailures = 0;
  m_item = m_list ? m_list->Selected() : nullptr;
  auto& gauge = Form().Get<TProgressBarState>("ProgressBar");
  gauge.Min = 0;
  // Process advances the gauge once for each row, failed ones included, so it is full after the
  // last row.
  gauge.Max = m_list ? m_list->SelCount() : 0;
  gauge.Position = 0;
  StopTimer();
  m_timer = DialogServices().StartTimer(500, [this] { Tick(); });
  DialogServices().ProcessMessages();
  Tick();
}

void TQLTMeasureMultipleDlg::FormClose() { StopTimer(); }

void TQLTMeasureMultipleDlg::StopTimer() {
  if (m_timer != 0) DialogServices().StopTimer(m_timer);
  m_timer = 0;
}

// Closing waits for the tick after the last row: of 3 rows the direct call in FormActivate takes
// the first, two timer ticks take the others and a third closes. IsShowing() covers the run
// without a dialog.
void TQLTMeasureMultipleDlg::Tick() {
  if (m_ticking) return;
  m_ticking = true;
  if (!m_item) {
    StopTimer();
    if (IsShowing()) Close(ModalResult::Ok);
  } else {
    TListItem* item = m_item;
    Process(*item);
    m_item = m_list ? m_list->NextSelected(item) : nullptr;
  }
  m_ticking = false;
  Refresh();
}

// item.Data must be null or a CThresholdValue, as the cast checks nothing. A null value is counted
// as a connection problem, whose code must be negative so that the function returns before value
// is used.
void TQLTMeasureMultipleDlg::Process(TListItem& item) {
  DialogServices().ProcessMessages();
  auto* value = static_cast<CThresholdValue*>(item.Data);
  TThresholdInfo info;
  const int32_t result = value && Query ? Query(m_interfaceId, value->GetLocalID(), kFetchTimeoutMs, info)
                                        : kConnectionProblem;
  ++Form().Get<TProgressBarState>("ProgressBar").Position;
  if (result < 0) {
    ++m_failures;
    if (result == kNoSyncSignal) ++m_syncFailures;
    return;
  }
  // The query result served only as a status; the threshold comes from info. An average of 90 at
  // 80 % gives 72.
  const int32_t threshold = (m_useAverage ? info.Average : info.Minimum) * m_adjust / 100;
  value->SetThreshold(threshold);
  // Pads a short row so that index 1 exists before it is written.
  if (item.SubItems.size() < 2) item.SubItems.resize(2);
  item.SubItems[1] = std::to_string(threshold);
  DialogServices().ProcessMessages();
}
