#include "tools/tavitext/edit_position_form.h"

#include <strings.h>

#include <algorithm>

#include "tools/tavitext/position_text.h"

namespace tavitext {

namespace {

constexpr const char* kCaptions[] = {"Input text", "Alarm text", "Output text", "Macro text",
                                     "Date",       "Time",       "Free Text"};
constexpr TStandardIcon kMarkerIcons[] = {TStandardIcon::Right, TStandardIcon::Warning, TStandardIcon::Left,
                                          TStandardIcon::File,  TStandardIcon::Information, TStandardIcon::Refresh,
                                          TStandardIcon::Edit};
constexpr const char* kRadios[] = {"InputGroup1", "InputGroup2", "OutputGroupA", "OutputGroupB"};
constexpr int kMarkerSize = 16;
constexpr int kMarkerSpacing = 19;
constexpr int kLineHeight = 17;

int CombinationIndex(bool inputGroup1, bool outputGroupA) { return (inputGroup1 ? 0 : 1) + (outputGroupA ? 0 : 2); }

}  // namespace

const std::array<const char*, kPositionKinds> TEditPositionForm::kMarkers = {
    "InputImg", "AlarmImg", "OutputImg", "CustomImg", "DateImg", "TimeImg", "FreeImg"};
const std::array<const char*, kPositionKinds> TEditPositionForm::kButtons = {
    "InputButton", "AlarmButton", "OutputButton", "CustomButton", "DateButton", "TimeButton", "FreeButton"};

TEditPositionForm::TEditPositionForm() : TFormPresenter("TEditPositionForm") {
  TFormState& f = Form();
  f.Caption = "Edit position";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::ScreenCenter;
  f.ClientWidth = 456;
  f.ClientHeight = 371;
  f.Layout = TLayout::Absolute;

  auto& bar = f.Add<TPanelState>("ToolBar1");
  bar.Layout = TLayout::Absolute;
  bar.Bounds = {0, 0, 452, 24};
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    auto& button = f.Add<TSpeedButtonState>(kButtons[static_cast<size_t>(kind)], "ToolBar1");
    button.Caption = kCaptions[kind];
    button.Toggle = true;
    button.Hint = kCaptions[kind];
    button.Bounds = {2 + kind * 64, 1, 64, 22};
  }
  auto& explanation = f.Add<TLabelState>("Label1");
  explanation.Caption =
      "The position where a text appears depends on the group to which the video input and video output belongs "
      "to. Select a combination of in-/output group and click a text and then click on the position where it "
      "should appear.";
  explanation.WordWrap = true;
  explanation.FontHeight = 11;
  explanation.Bounds = {8, 25, 440, 42};

  auto& monitor = f.Add<TShapeState>("MonImage");
  monitor.Brush = TColour::Black;
  monitor.Pen = TColour::Gray;
  monitor.Bounds = kMonitor;
  const struct {
    const char* Name;
    const char* Caption;
    int Left;
  } kAlignLabels[] = {{"LeftLabel", "left", 24}, {"CenterLabel", "center", 89}, {"RightLabel", "right", 154}};
  for (const auto& entry : kAlignLabels) {
    auto& label = f.Add<TLabelState>(entry.Name);
    label.Caption = entry.Caption;
    label.TextColour = TColour::Silver;
    label.Bounds = {kMonitor.Left + entry.Left, kMonitor.Top + 88, 60, 16};
  }
  auto& position = f.Add<TLabelState>("PositionLabel");
  position.Alignment = TAlignment::Center;
  position.TextColour = TColour::Yellow;
  position.Bounds = {kMonitor.Left, kMonitor.Top + 200, kMonitor.Width, 16};
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    auto& marker = f.Add<TImageState>(kMarkers[static_cast<size_t>(kind)]);
    marker.Icon = kMarkerIcons[kind];
    marker.Size = kMarkerSize;
    marker.Hint = kCaptions[kind];
    // Hidden until placed; a hidden marker lies inside the form, which keeps its size.
    marker.Bounds = {0, 0, kMarkerSize, kMarkerSize};
    marker.Visible = false;
  }

  auto& inputs = f.Add<TGroupBoxState>("GroupBox1");
  inputs.Caption = "Input group";
  inputs.Bounds = {288, 68, 164, 72};
  f.Add<TRadioButtonState>("InputGroup1", "GroupBox1").Caption = "Input group &1 (I1)";
  f.Add<TRadioButtonState>("InputGroup2", "GroupBox1").Caption = "Input group &2 (I2)";
  auto& outputs = f.Add<TGroupBoxState>("GroupBox2");
  outputs.Caption = "Output group";
  outputs.Bounds = {288, 150, 164, 72};
  f.Add<TRadioButtonState>("OutputGroupA", "GroupBox2").Caption = "Output group &A (OA)";
  f.Add<TRadioButtonState>("OutputGroupB", "GroupBox2").Caption = "Output group &B OB)";
  f.CheckRadio("InputGroup1");
  f.CheckRadio("OutputGroupA");

  auto& ok = f.Add<TButtonState>("OkButton");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {292, 336, 75, 25};
  auto& cancel = f.Add<TButtonState>("CancelButton");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {373, 336, 75, 25};
  f.DefaultButton = "OkButton";
  f.CancelButton = "CancelButton";

  for (size_t kind = 0; kind < kPositionKinds; ++kind) m_shown[kind] = &m_own[kind];
  On("MonImage", TEventKind::DragOver, [this](TFormEvent& event) { MonImageDragOver(event); });
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    const char* marker = kMarkers[static_cast<size_t>(kind)];
    On(marker, TEventKind::DragOver, [this, kind](TFormEvent& event) { InputImgDragOver(event, kind); });
    // Markers are dragged as soon as the mouse takes them.
    On(marker, TEventKind::MouseDown, [this, marker](TFormEvent&) { BeginDrag(marker); });
    On(kButtons[static_cast<size_t>(kind)], TEventKind::Click, [this, kind](TFormEvent&) { InputButtonClick(kind); });
  }
  for (const char* radio : kRadios) On(radio, TEventKind::Click, [this](TFormEvent&) { InputGroup1Click(); });
  On("OkButton", TEventKind::Click, [this](TFormEvent&) { StoreCombination(); });
}

void TEditPositionForm::FormCreate() {
  for (size_t kind = 0; kind < kPositionKinds; ++kind) {
    WorkEntries[kind] = TPositionEntry();
    WorkEntries[kind].Kind = static_cast<uint8_t>(kind);
    m_own[kind] = TTextPosition();
    m_shown[kind] = &m_own[kind];
  }
}

void TEditPositionForm::FormShow() { ShowCombination(); }

TTextPosition TEditPositionForm::PositionAt(int x, int y) {
  if (x < 24) x = 25;
  if (x >= 220) x = 218;
  if (y < 16) y = 17;
  if (y > 176) y = 175;
  if (y >= 85 && y <= 107) y = y < 96 ? 82 : 110;
  TTextPosition position;
  position.Active = true;
  position.HorizontalAlign = static_cast<uint8_t>((x - 24) / 65);
  if (y <= 84) {
    position.VerticalAlign = 0;
    position.LineNo = (y - 16) / kLineHeight + 1;
  } else {
    position.VerticalAlign = 1;
    position.LineNo = 4 - (y - 108) / kLineHeight;
  }
  // The last pixel row of each half (84, 176) would give line 5 or 0.
  position.LineNo = std::clamp(position.LineNo, 1, 4);
  return position;
}

std::string TEditPositionForm::Describe(const TTextPosition& position) { return DescribePosition(position); }

int TEditPositionForm::ShownCombination() const {
  return CombinationIndex(Form().Get<TRadioButtonState>("InputGroup1").Checked,
                          Form().Get<TRadioButtonState>("OutputGroupA").Checked);
}

int TEditPositionForm::LastCombination() const { return CombinationIndex(LastInputGroup1, LastOutputGroupA); }

int TEditPositionForm::KindOfMarker(std::string_view name) {
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    const std::string_view marker = kMarkers[static_cast<size_t>(kind)];
    if (name.size() == marker.size() && strncasecmp(name.data(), marker.data(), name.size()) == 0) return kind;
  }
  return -1;
}

int TEditPositionForm::ImageOfButton(std::string_view name) {
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    const std::string_view button = kButtons[static_cast<size_t>(kind)];
    if (name.size() == button.size() && strncasecmp(name.data(), button.data(), name.size()) == 0) return kind;
  }
  return -1;
}

int TEditPositionForm::CountSame(const TTextPosition& position) const {
  int same = 0;
  for (const TTextPosition* shown : m_shown)
    if (shown != &position && shown->Equals(position)) ++same;
  return same;
}

void TEditPositionForm::PlaceImage(int kind) {
  TFormState& f = Form();
  auto& marker = f.Get<TImageState>(kMarkers[static_cast<size_t>(kind)]);
  TBounds& bounds = marker.Bounds;
  const TTextPosition& position = *m_shown[static_cast<size_t>(kind)];
  // Out of view: beyond the right edge, hidden so that the window keeps its size.
  marker.Visible = position.Active;
  if (!position.Active) {
    bounds.Left = f.ClientWidth;
    return;
  }
  static constexpr int kColumns[] = {24, 89, 154};
  const int column = position.HorizontalAlign <= 2 ? kColumns[position.HorizontalAlign] : 0;
  bounds.Left = kMonitor.Left + column + kMarkerSpacing * CountSame(position);
  bounds.Top = position.VerticalAlign == 0 ? kMonitor.Top + position.LineNo * kLineHeight
                                           : kMonitor.Top + 177 - position.LineNo * kLineHeight;
}

void TEditPositionForm::ShowCombination() {
  const int combination = ShownCombination();
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    TTextPosition& position = WorkEntries[static_cast<size_t>(kind)].Position(combination);
    m_shown[static_cast<size_t>(kind)] = &position;
    PlaceImage(kind);
    Form().Get<TSpeedButtonState>(kButtons[static_cast<size_t>(kind)]).Down = position.Active;
  }
}

void TEditPositionForm::StoreCombination() {
  const int combination = LastCombination();
  for (size_t kind = 0; kind < kPositionKinds; ++kind) {
    TTextPosition& target = WorkEntries[kind].Position(combination);
    if (&target != m_shown[kind]) target.Assign(*m_shown[kind]);
  }
}

void TEditPositionForm::MonImageDragOver(TFormEvent& event) {
  int kind = KindOfMarker(event.Text);
  if (kind < 0) kind = ImageOfButton(event.Text);
  if (kind < 0) return;  // another source is refused
  const TTextPosition wanted = PositionAt(event.X, event.Y);
  Form().Get<TLabelState>("PositionLabel").Caption = Describe(wanted);
  event.Allow = true;
  TTextPosition& position = *m_shown[static_cast<size_t>(kind)];
  if (position.Equals(wanted)) return;
  // Four texts at one place at most.
  if (CountSame(wanted) > 3) {
    event.Allow = false;
    return;
  }
  position.Assign(wanted);
  PlaceImage(kind);
}

void TEditPositionForm::InputImgDragOver(TFormEvent& event, int kind) {
  event.Allow = KindOfMarker(event.Text) == kind;
}

void TEditPositionForm::InputButtonClick(int kind) {
  const char* name = kButtons[static_cast<size_t>(kind)];
  const int marker = ImageOfButton(name);
  TTextPosition& position = *m_shown[static_cast<size_t>(marker)];
  if (Form().Get<TSpeedButtonState>(name).Down) {
    position.Active = true;
    PlaceImage(marker);
    // The next click on the monitor places the text.
    BeginDrag(name);
  } else {
    position.Active = false;
    PlaceImage(marker);
  }
}

void TEditPositionForm::InputGroup1Click() {
  if (!Loading) {
    StoreCombination();
    ShowCombination();
  }
  LastInputGroup1 = Form().Get<TRadioButtonState>("InputGroup1").Checked;
  LastOutputGroupA = Form().Get<TRadioButtonState>("OutputGroupA").Checked;
}

}  // namespace tavitext
