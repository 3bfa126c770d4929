#include "tools/testclient/video_digio_page.h"

#include <string_view>

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_video.h"
#include "messages/actions/act_video_sensors.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "tools/testclient/integer_caption.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet_VideoDigIO";
constexpr int kLeft = 77;
constexpr int kPitch = 32;
constexpr int kLabelWidth = 28;
constexpr int kLabelHeight = 13;
constexpr int kStartMin = 1;
constexpr int kStartMax = 999999;

constexpr char kInputOnOutputHint[] = "Actual video input on this output";
constexpr char kOutputHint[] =
    "Video output: Mouse left -> ActOut; mouse right -> clear output; gray: not available, green: available, red: "
    "alarm";
constexpr char kInputHint[] =
    "Video input: Mouse left -> actual input, mouse right: switch input to Act Out. gray: not available; green: "
    "available and ok; red: sync. error.";
constexpr char kPositionHint[] = "Actual preset position. BP = Base position. Red indicates telemetry activity.";
constexpr char kDigitalOutputHint[] =
    "DigOutput state: white=unknown, red=closed, green=open, yellow=alternating, gray=not available; Left click to "
    "close, right click to open";
constexpr char kDigitalInputHint[] =
    "DigInput state: white=unknown, red=closed, green=open, gray=not available; Left click to sim closed, right "
    "click to sim opened";
constexpr char kSensorFieldHint[] = "Field and measurement time, Red: alarm; left click -> arm, right click -> disarm";
constexpr char kSensorArmedHint[] = "Red: sensor armed";
constexpr std::array<const char*, TVideoDigIOPage::kStateBits> kBitHints{
    "Active", "Enabled", "Accessible", "HasPTZHead", "HasVideoSensor", "HasContrastDetection", "HasSyncDetection"};

int ColumnLeft(int column) { return kLeft + kPitch * column; }

// "Out_07_A" and the like: the prefix, the column from 1 and the row's letter.
std::string ColumnName(const char* prefix, int column, char row, bool underscores = true) {
  std::string number = std::to_string(column + 1);
  if (number.size() < 2) number.insert(0, "0");
  return underscores ? std::string(prefix) + "_" + number + "_" + row : std::string(prefix) + number + row;
}

TLabelState& AddLabel(TFormState& form, const std::string& name, TBounds bounds, const char* hint) {
  auto& label = form.Add<TLabelState>(name, kPage);
  label.Bounds = bounds;
  label.Hint = hint;
  return label;
}

// A design-time label of a row: 28 x 13, centred text.
TLabelState& RowLabel(TFormState& form, const std::string& name, int column, int top, const char* hint,
                      TColour ground, TColour text) {
  auto& label = AddLabel(form, name, {ColumnLeft(column), top, kLabelWidth, kLabelHeight}, hint);
  label.Alignment = TAlignment::Center;
  label.Colour = ground;
  label.TextColour = text;
  return label;
}

void Caption(TFormState& form, const std::string& name, const char* text, TBounds bounds) {
  AddLabel(form, name, bounds, "").Caption = text;
}

}  // namespace

TVideoDigIOPage::TVideoDigIOPage(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  m_form.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  BuildRows();
  BuildStartEdits();
  CreateStateLabels();
  BuildTelemetryLabels();
  BuildRefreshControls();
  BindLabelClicks();
}

void TVideoDigIOPage::BuildRows() {
  TFormState& f = m_form;
  for (int r = 0; r < 2; ++r) {
    const char letter = r == 0 ? 'A' : 'B';
    for (int i = 0; i < kColumns; ++i) {
      // Row A has the inputs above its outputs, row B below them.
      m_outputs[r].Inputs[i] = &RowLabel(f, ColumnName("Vin", i, letter), i, r == 0 ? 18 : 74, kInputOnOutputHint,
                                         TColour::Black, TColour::Lime);
      m_outputs[r].Outputs[i] =
          &RowLabel(f, ColumnName("Out", i, letter), i, r == 0 ? 34 : 58, kOutputHint, TColour::Silver, TColour::Blue);
      m_inputs[r].Positions[i] = &RowLabel(f, ColumnName("T", i, letter, false), i, r == 0 ? 122 : 178, kPositionHint,
                                           TColour::Black, TColour::Lime);
      m_inputs[r].Inputs[i] =
          &RowLabel(f, ColumnName("In", i, letter), i, r == 0 ? 138 : 162, kInputHint, TColour::Silver, TColour::Blue);
      m_digitalOutputs[r].Labels[i] = &RowLabel(f, ColumnName("PO", i, letter), i, r == 0 ? 242 : 266,
                                                kDigitalOutputHint, TColour::Silver, TColour::Blue);
      m_digitalInputs[r].Labels[i] = &RowLabel(f, ColumnName("PI", i, letter), i, r == 0 ? 306 : 330,
                                               kDigitalInputHint, TColour::Silver, TColour::Blue);
      m_outputs[r].Inputs[i]->Caption = "-";
      m_inputs[r].Positions[i]->Caption = "-";
    }
  }
  // The row captions, left of the first column.
  struct TRowCaption {
    const char* Name;
    const char* Text;
    int Top;
  };
  constexpr TRowCaption captions[] = {
      {"Label_VinA", "Inp", 18},     {"Label_OutA", "Outp", 34},   {"Label_OutB", "Outp", 58},
      {"Label_VinB", "Inp", 74},     {"Label_QL40A", "QL40", 101}, {"Label_StatesA", "States", 113},
      {"Label_PosA", "Pos", 122},    {"Label_InA", "Inp", 138},    {"Label_InB", "Inp", 162},
      {"Label_PosB", "Pos", 178},    {"Label_StatesB", "States", 190}, {"Label_QL40B", "QL40", 199},
  };
  for (const TRowCaption& caption : captions) {
    auto& label = AddLabel(f, caption.Name, {20, caption.Top, 52, kLabelHeight}, "");
    label.Caption = caption.Text;
    label.Alignment = TAlignment::Right;
  }
  Caption(f, "Label_DigOutState", "Digital output state", {kLeft, 226, 200, kLabelHeight});
  Caption(f, "Label_DigInpState", "Digital input state", {kLeft, 290, 200, kLabelHeight});
}

void TVideoDigIOPage::BuildStartEdits() {
  struct TStart {
    const char* Name;
    int Top;
    const char* Hint;
    int Value;
  };
  static constexpr char outputs[] = "Start number of video output for monitoring";
  static constexpr char inputs[] = "Start number of video input for monitoring";
  static constexpr char digitalOutputs[] = "Start number of digital output for monitoring";
  static constexpr char digitalInputs[] = "Start number of digital input for monitoring";
  static constexpr TStart starts[] = {
      {"Spin_StartOutp1", 20, outputs, 1},         {"Spin_StartOutp2", 56, outputs, 17},
      {"Spin_StartInp1", 124, inputs, 1},          {"Spin_StartInp2", 160, inputs, 17},
      {"Spin_StartPOA", 238, digitalOutputs, 1},   {"Spin_StartPOB", 262, digitalOutputs, 17},
      {"Spin_StartPIA", 302, digitalInputs, 1},    {"Spin_StartPIB", 326, digitalInputs, 17},
  };
  TSpinEditState* edits[std::size(starts)];
  for (size_t k = 0; k < std::size(starts); ++k) {
    auto& edit = m_form.Add<TSpinEditState>(starts[k].Name, kPage);
    edit.MinValue = kStartMin;
    edit.MaxValue = kStartMax;
    edit.SetValue(starts[k].Value);
    edit.Hint = starts[k].Hint;
    edit.Bounds = {592, starts[k].Top, 60, 0};
    edits[k] = &edit;
  }
  Caption(m_form, "Label_StartOutp", "StartOutp", {592, 4, 60, kLabelHeight});
  Caption(m_form, "Label_StartInp", "StartInp", {592, 108, 60, kLabelHeight});
  Caption(m_form, "Label_StartPO", "StartOutp", {592, 224, 60, kLabelHeight});
  Caption(m_form, "Label_StartPI", "StartInp", {592, 288, 60, kLabelHeight});
  m_outputs[0].Start = edits[0];
  m_outputs[1].Start = edits[1];
  m_inputs[0].Start = edits[2];
  m_inputs[1].Start = edits[3];
  m_digitalOutputs[0].Start = edits[4];
  m_digitalOutputs[1].Start = edits[5];
  m_digitalInputs[0].Start = edits[6];
  m_digitalInputs[1].Start = edits[7];

  // A start number repaints its own row once its text holds something.
  auto bind = [this](const TSpinEditState* edit, auto repaint) {
    m_window.On(edit->Name, TEventKind::Change, [edit, repaint](TFormEvent&) {
      if (!edit->Text.empty()) repaint();
    });
  };
  for (int r = 0; r < 2; ++r) {
    bind(m_outputs[r].Start, [this, r] { RefreshVideoPanel(true, r == 0); });
    bind(m_inputs[r].Start, [this, r] { RefreshVideoPanel(false, r == 0); });
    bind(m_digitalOutputs[r].Start, [this, r] { RefreshDigIOPanel(true, r == 0); });
    bind(m_digitalInputs[r].Start, [this, r] { RefreshDigIOPanel(false, r == 0); });
  }
}

void TVideoDigIOPage::CreateStateLabels() {
  TFormState& f = m_form;
  for (int i = 0; i < kColumns; ++i)
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < kStateBits; ++j) {
        const std::string name = ColumnName("StateBit", i, r == 0 ? 'A' : 'B') + "_" + std::to_string(j);
        auto& bit = AddLabel(f, name, {ColumnLeft(i) + 4 * j, r == 0 ? 115 : 192, 2, 6}, kBitHints[j]);
        bit.Colour = TColour::Black;
        m_inputs[r].Bits[i][j] = &bit;
      }
  for (int i = 0; i < kColumns; ++i)
    for (int r = 0; r < 2; ++r) {
      const char letter = r == 0 ? 'A' : 'B';
      const int top = r == 0 ? 101 : 199;
      auto& field = AddLabel(f, ColumnName("QL40", i, letter), {ColumnLeft(i), top, 22, kLabelHeight}, kSensorFieldHint);
      field.Caption = "-";
      field.Colour = TColour::Black;
      field.TextColour = TColour::Blue;
      field.Alignment = TAlignment::Center;
      m_inputs[r].Fields[i] = &field;
      auto& armed = AddLabel(f, ColumnName("QL40Armed", i, letter), {ColumnLeft(i) + 24, top, 4, kLabelHeight},
                             kSensorArmedHint);
      armed.Colour = TColour::Black;
      m_inputs[r].Armed[i] = &armed;
      m_window.On(field.Name, TEventKind::Click, [this](TFormEvent& event) { SensorFieldClick(event.Control, false); });
      m_window.On(field.Name, TEventKind::ContextPopup, [this](TFormEvent& event) {
        event.Handled = true;
        SensorFieldClick(event.Control, true);
      });
    }
}

void TVideoDigIOPage::BindLabelClicks() {
  using THandler = void (TVideoDigIOPage::*)(const std::string&, bool);
  auto bind = [this](const std::array<TLabelState*, kColumns>& labels, THandler handler) {
    for (TLabelState* label : labels) {
      m_window.On(label->Name, TEventKind::Click, [this, handler](TFormEvent& event) { (this->*handler)(event.Control, false); });
      m_window.On(label->Name, TEventKind::ContextPopup, [this, handler](TFormEvent& event) {
        event.Handled = true;
        (this->*handler)(event.Control, true);
      });
    }
  };
  for (int r = 0; r < 2; ++r) {
    bind(m_outputs[r].Outputs, &TVideoDigIOPage::OutputClick);
    bind(m_inputs[r].Inputs, &TVideoDigIOPage::InputClick);
    bind(m_digitalOutputs[r].Labels, &TVideoDigIOPage::DigitalOutputClick);
    bind(m_digitalInputs[r].Labels, &TVideoDigIOPage::DigitalInputClick);
  }
}

// Painting ------------------------------------------------------------------

int TVideoDigIOPage::ColumnOf(const TSpinEditState& start, int32_t n) {
  const int64_t column = static_cast<int64_t>(n) - start.Value;
  return column >= 0 && column < kColumns ? static_cast<int>(column) : -1;
}

template <typename T>
T* TVideoDigIOPage::Query(CTaviMessage* query) {
  CTaviMessage* answer = m_window.Sender().SendResourceQuery(query);
  auto* typed = dynamic_cast<T*>(answer);
  if (!typed && answer) answer->Release();
  return typed;
}

void TVideoDigIOPage::Send(CTaviMessage* action) { m_window.Sender().SendAction(action); }

void TVideoDigIOPage::ProcessPendingMessages() {
  if (m_window.ClientHandle() != 0) DialogServices().ProcessMessages();
}

void TVideoDigIOPage::PaintOutputRow(TOutputRow& row) {
  for (int i = 0; i < kColumns; ++i) {
    const int32_t n = row.Start->Value + i;
    TLabelState& output = *row.Outputs[i];
    TLabelState& input = *row.Inputs[i];
    output.Caption = std::to_string(n);
    output.Colour = TColour::Silver;
    input.Caption = "-";
    if (m_window.ClientHandle() == 0) continue;
    if (auto* info = Query<CSAVideoOutputInfo>(new CSQGetVideoOutput(n))) {
      if (info->VideoInput() != 0) input.Caption = std::to_string(info->VideoInput());
      output.Colour = info->AlarmFlag() ? TColour::Red : TColour::Lime;
      info->Release();
    }
  }
}

void TVideoDigIOPage::PaintInputRow(TInputRow& row) {
  for (int i = 0; i < kColumns; ++i) {
    const int32_t n = row.Start->Value + i;
    TLabelState& input = *row.Inputs[i];
    TLabelState& position = *row.Positions[i];
    TLabelState& field = *row.Fields[i];
    TLabelState& armed = *row.Armed[i];
    input.Caption = std::to_string(n);
    input.Colour = TColour::Silver;
    position.Caption = "-";
    position.Colour = TColour::Black;
    field.Caption = "-";
    field.Colour = TColour::Black;
    armed.Colour = TColour::Black;
    for (TLabelState* bit : row.Bits[i]) bit->Colour = TColour::Black;
    if (m_window.ClientHandle() == 0) continue;
    if (auto* sync = Query<CSASyncState>(new CSQGetSyncState(n))) {
      input.Colour = sync->SyncOk() ? TColour::Lime : TColour::Red;
      sync->Release();
    }
    if (auto* info = Query<CSAVideoInputInfo>(new CSQGetVideoInput(n))) {
      const bool flags[kStateBits] = {info->Online(),         info->Enabled(),           info->Allowed(),
                                      info->HasPTZHead(),     info->HasVideoSensor(),    info->ContrastDetection(),
                                      info->SyncDetection()};
      for (int j = 0; j < kStateBits; ++j)
        if (flags[j]) row.Bits[i][j]->Colour = TColour::Lime;
      info->Release();
    }
    if (auto* head = Query<CSAPTZHeadInfo>(new CSQGetPTZHeadInfo(n))) {
      const int32_t at = head->Position();
      position.Caption = at == -2 ? "BP" : at < -2 || at == -1 ? "-" : std::to_string(at);
      head->Release();
    }
    if (auto* sensor = Query<CSAVideoSensorInfo>(new CSQGetVideoSensorInfo(n))) {
      if (sensor->AlarmActive()) {
        field.Caption = std::to_string(sensor->AlarmField()) + sensor->AlarmChar();
        field.Colour = TColour::Red;
      }
      if (sensor->Armed()) armed.Colour = TColour::Red;
      sensor->Release();
    }
  }
}

void TVideoDigIOPage::PaintDigitalRow(TDigitalRow& row, bool outputs) {
  for (int i = 0; i < kColumns; ++i) {
    const int32_t n = row.Start->Value + i;
    TLabelState& label = *row.Labels[i];
    label.Caption = std::to_string(n);
    label.Colour = TColour::Silver;
    if (m_window.ClientHandle() == 0) continue;
    int32_t state = 0;
    if (outputs) {
      auto* info = Query<CSAOutputContactInfo>(new CSQGetOutputContact(n));
      if (!info) continue;
      state = info->State();
      info->Release();
    } else {
      auto* info = Query<CSAInputContactInfo>(new CSQGetInputContact(n));
      if (!info) continue;
      state = info->State();
      info->Release();
    }
    // 2 alternates an output; 3 is the sabotage of an input.
    if (state == -1)
      label.Colour = TColour::Red;
    else if (state == 1)
      label.Colour = TColour::Lime;
    else if (state == (outputs ? 2 : 3))
      label.Colour = TColour::Yellow;
    else
      label.Colour = TColour::White;
  }
}

void TVideoDigIOPage::RefreshVideoPanel(bool outputs, bool rowA) {
  const int r = rowA ? 0 : 1;
  if (outputs)
    PaintOutputRow(m_outputs[r]);
  else
    PaintInputRow(m_inputs[r]);
}

void TVideoDigIOPage::RefreshVideoPanels() {
  for (auto [outputs, rowA] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    RefreshVideoPanel(outputs, rowA);
    m_window.Refresh();
    ProcessPendingMessages();
  }
}

void TVideoDigIOPage::RefreshDigIOPanel(bool outputs, bool rowA) {
  const int r = rowA ? 0 : 1;
  if (outputs)
    PaintDigitalRow(m_digitalOutputs[r], true);
  else
    PaintDigitalRow(m_digitalInputs[r], false);
}

void TVideoDigIOPage::RefreshDigIOPanels() {
  for (auto [outputs, rowA] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    RefreshDigIOPanel(outputs, rowA);
    m_window.Refresh();
    ProcessPendingMessages();
  }
}

// Setters ----------------------------------------------------------------------

void TVideoDigIOPage::ShowCrossSwitch(int32_t input, int32_t output, bool alarm) {
  for (TOutputRow& row : m_outputs)
    if (const int i = ColumnOf(*row.Start, output); i >= 0) {
      row.Inputs[i]->Caption = std::to_string(input);
      row.Outputs[i]->Colour = alarm ? TColour::Red : TColour::Lime;
    }
}

void TVideoDigIOPage::ShowOutputCleared(int32_t output) {
  for (TOutputRow& row : m_outputs)
    if (const int i = ColumnOf(*row.Start, output); i >= 0) {
      row.Inputs[i]->Caption = "-";
      row.Outputs[i]->Colour = TColour::Lime;
    }
}

void TVideoDigIOPage::ShowOutputAlarmCleared(int32_t output) {
  for (TOutputRow& row : m_outputs)
    if (const int i = ColumnOf(*row.Start, output); i >= 0) row.Outputs[i]->Colour = TColour::Lime;
}

void TVideoDigIOPage::ShowSyncState(int32_t input, bool failure) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) row.Inputs[i]->Colour = failure ? TColour::Red : TColour::Lime;
}

void TVideoDigIOPage::ShowInputContact(int32_t contact, bool closed) {
  for (TDigitalRow& row : m_digitalInputs)
    if (const int i = ColumnOf(*row.Start, contact); i >= 0)
      row.Labels[i]->Colour = closed ? TColour::Red : TColour::Lime;
}

void TVideoDigIOPage::ShowInputSabotage(int32_t contact) {
  for (TDigitalRow& row : m_digitalInputs)
    if (const int i = ColumnOf(*row.Start, contact); i >= 0) row.Labels[i]->Colour = TColour::Yellow;
}

void TVideoDigIOPage::ShowOutputContact(int32_t contact, bool closed) {
  for (TDigitalRow& row : m_digitalOutputs)
    if (const int i = ColumnOf(*row.Start, contact); i >= 0)
      row.Labels[i]->Colour = closed ? TColour::Red : TColour::Lime;
}

void TVideoDigIOPage::ShowPresetPosition(int32_t input, int32_t position) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) {
      row.Positions[i]->Caption = std::to_string(position);
      MarkTelemetryLabel(*row.Positions[i]);
    }
}

void TVideoDigIOPage::ShowPositionUnknown(int32_t input) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) {
      row.Positions[i]->Caption = "-";
      MarkTelemetryLabel(*row.Positions[i]);
    }
}

void TVideoDigIOPage::ShowBasePosition(int32_t input) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) {
      row.Positions[i]->Caption = "BP";
      MarkTelemetryLabel(*row.Positions[i]);
    }
}

void TVideoDigIOPage::ShowTelemetryActivity(int32_t input) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) MarkTelemetryLabel(*row.Positions[i]);
}

void TVideoDigIOPage::ShowSensorAlarm(int32_t input, int32_t field, char letter) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) {
      row.Fields[i]->Caption = std::to_string(field) + letter;
      row.Fields[i]->Colour = TColour::Red;
    }
}

void TVideoDigIOPage::ShowSensorAlarmEnd(int32_t input) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0) {
      row.Fields[i]->Caption = "-";
      row.Fields[i]->Colour = TColour::Black;
    }
}

void TVideoDigIOPage::ShowSensorArmed(int32_t input, bool armed) {
  for (TInputRow& row : m_inputs)
    if (const int i = ColumnOf(*row.Start, input); i >= 0)
      row.Armed[i]->Colour = armed ? TColour::Red : TColour::Black;
}

void TVideoDigIOPage::MarkTelemetryLabel(TLabelState& label) {
  label.Colour = TColour::Red;
  m_telemetryActive = true;
}

// Clicks -----------------------------------------------------------------------

void TVideoDigIOPage::OutputClick(const std::string& label, bool right) {
  const int32_t n = IntegerOfCaption(m_form.Get<TLabelState>(label).Caption);
  if (right)
    Send(new CActClearVideoOutput(n));
  else
    m_form.Get<TLabelState>("Lab_ActOut").Caption = std::to_string(n);
}

void TVideoDigIOPage::InputClick(const std::string& label, bool right) {
  const int32_t n = IntegerOfCaption(m_form.Get<TLabelState>(label).Caption);
  if (right)
    Send(new CActCrossSwitch(n, IntegerOfCaption(m_form.Get<TLabelState>("Lab_ActOut").Caption), 0));
  else
    m_form.Get<TLabelState>("Lab_ActInp").Caption = std::to_string(n);
}

void TVideoDigIOPage::DigitalOutputClick(const std::string& label, bool right) {
  const int32_t n = IntegerOfCaption(m_form.Get<TLabelState>(label).Caption);
  if (right)
    Send(new CActOpenContact(n));
  else
    Send(new CActCloseContact(n));
}

void TVideoDigIOPage::DigitalInputClick(const std::string& label, bool right) {
  Send(new CActInputContact(IntegerOfCaption(m_form.Get<TLabelState>(label).Caption), !right));
}

void TVideoDigIOPage::SensorFieldClick(const std::string& label, bool right) {
  for (TInputRow& row : m_inputs)
    for (int i = 0; i < kColumns; ++i)
      if (row.Fields[i]->Name == label) {
        Send(new CActVSSetArmed(row.Start->Value + i, !right));
        return;
      }
}
