// The page "Video/DigIO" over the recording client double: the rows' numbers
// and colours from the state answers, the setters of received actions, the
// clicks, the telemetry labels and the refresh timers.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "messages/queries/state_answers.h"
#include "notification_support.h"
#include "tools/testclient/video_digio_page.h"

namespace testclient_test {
namespace {

using namespace TaviAPI_Namespace;
using TLabels = std::map<std::string, std::string>;

constexpr char kPage[] = "TabSheet_VideoDigIO";

const char* ColourName(TColour colour) {
  switch (colour) {
    case TColour::Silver: return "Silver";
    case TColour::Lime: return "Lime";
    case TColour::Red: return "Red";
    case TColour::Yellow: return "Yellow";
    case TColour::White: return "White";
    case TColour::Black: return "Black";
    case TColour::Blue: return "Blue";
    default: return "Other";
  }
}

std::string Paint(const TLabelState& label) { return label.Caption + "/" + ColourName(label.Colour); }

bool Starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Records Shape_Refreshing's brush at every copy to the screen that changes it.
class TRecordingView : public IFormView {
 public:
  explicit TRecordingView(TFormState& form) : m_form(form) {}
  void Refresh() override {
    const std::string brush = ColourName(m_form.Get<TShapeState>("Shape_Refreshing").Brush);
    if (Brushes.empty() || Brushes.back() != brush) Brushes.push_back(brush);
  }
  Texts Brushes;

 private:
  TFormState& m_form;
};

class VideoDigIOPageTest : public SendingTest {
 protected:
  void SetUp() override {
    SendingTest::SetUp();
    api_.Answers = [this](const std::vector<uint8_t>& bytes) -> std::optional<std::vector<uint8_t>> {
      const std::string query = TextOf(bytes);
      queries_.push_back(query);
      CTaviMessage* answer = answer_ ? answer_(query) : nullptr;
      if (!answer) return std::nullopt;
      std::vector<uint8_t> block = BinaryOf(answer);
      answer->Release();
      return block;
    };
  }
  TVideoDigIOPage& Page() { return window_->VideoDigIO(); }
  TLabelState& Label(const std::string& name) { return Form().Get<TLabelState>(name); }
  void Start(const char* spin, int value) { Form().Get<TSpinEditState>(spin).SetValue(value); }
  // Every label of the page with its caption and ground.
  TLabels Labels() {
    TLabels labels;
    for (const auto& control : Form().Controls())
      if (control->Kind == TControlKind::Label && control->Parent == kPage)
        labels[control->Name] = Paint(static_cast<const TLabelState&>(*control));
    return labels;
  }
  // The labels whose caption or ground differ from before.
  TLabels Changed(const TLabels& before) {
    TLabels changed;
    for (const auto& [name, paint] : Labels())
      if (before.at(name) != paint) changed[name] = paint;
    return changed;
  }
  int Queries() {
    int count = 0;
    for (const std::string& call : api_.Calls) count += Starts(call, "SendQuery(") ? 1 : 0;
    return count;
  }
  Texts Sent() {
    Texts sent;
    for (const std::string& line : Lines())
      if (Starts(line, "Send         >> ") || Starts(line, "Error        >> ")) sent.push_back(line);
    return sent;
  }
  TRecordingView& RecordView() {
    auto view = std::make_unique<TRecordingView>(Form());
    TRecordingView& recording = *view;
    window_->SetView(std::move(view));
    return recording;
  }

  TScriptedDialogServices dialogs_;
  Texts queries_;
  std::function<CTaviMessage*(const std::string& query)> answer_;
};

// Rows ------------------------------------------------------------------------

struct TRowCase {
  const char* Name;
  const char* SpinA;
  const char* SpinB;
  const char* Prefix;  // of the number labels
};

void PrintTo(const TRowCase& c, std::ostream* out) { *out << c.Name; }

class RowNumbers : public VideoDigIOPageTest, public ::testing::WithParamInterface<TRowCase> {};

TEST_P(RowNumbers, StartNumbersOneAndSeventeenShowOneToSixteenAndSeventeenToThirtyTwoOnSilverWithoutQueries) {
  const TRowCase& c = GetParam();
  window_->SetClientHandle(0);
  Start(c.SpinA, 1);
  Start(c.SpinB, 17);
  Page().RefreshAllStates();
  for (int i = 0; i < 16; ++i) {
    const std::string column = (i < 9 ? "0" : "") + std::to_string(i + 1);
    EXPECT_EQ(Paint(Label(std::string(c.Prefix) + "_" + column + "_A")), std::to_string(i + 1) + "/Silver");
    EXPECT_EQ(Paint(Label(std::string(c.Prefix) + "_" + column + "_B")), std::to_string(i + 17) + "/Silver");
  }
  EXPECT_EQ(Queries(), 0);
  EXPECT_EQ(Form().Get<TShapeState>("Shape_Refreshing").Brush, TColour::Black);
}

INSTANTIATE_TEST_SUITE_P(, RowNumbers,
                         ::testing::Values(TRowCase{"VideoOutputs", "Spin_StartOutp1", "Spin_StartOutp2", "Out"},
                                           TRowCase{"VideoInputs", "Spin_StartInp1", "Spin_StartInp2", "In"},
                                           TRowCase{"DigitalOutputs", "Spin_StartPOA", "Spin_StartPOB", "PO"},
                                           TRowCase{"DigitalInputs", "Spin_StartPIA", "Spin_StartPIB", "PI"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VideoDigIOPageTest, TheWindowShowsTheNumbersAtCreationAndTheIdleGrounds) {
  EXPECT_EQ(Paint(Label("Out_01_A")), "1/Silver");
  EXPECT_EQ(Paint(Label("Out_16_B")), "32/Silver");
  EXPECT_EQ(Paint(Label("Vin_01_A")), "-/Black");
  EXPECT_EQ(Paint(Label("T16B")), "-/Black");
  EXPECT_EQ(Paint(Label("QL40_01_A")), "-/Black");
  EXPECT_EQ(Paint(Label("QL40Armed_16_B")), "/Black");
  EXPECT_EQ(Paint(Label("StateBit_03_B_6")), "/Black");
  EXPECT_EQ(Label("Out_01_A").TextColour, TColour::Blue);
  EXPECT_EQ(Label("Vin_01_A").TextColour, TColour::Lime);
  EXPECT_EQ(Label("Lab_PanRight").TextColour, TColour::White);
}

TEST_F(VideoDigIOPageTest, TheLabelsSitAtTheirRowsAndColumnsWithTheirToolTips) {
  struct TPlace {
    const char* Name;
    TBounds Bounds;
    const char* Hint;
  };
  const TPlace places[] = {
      {"Vin_01_A", {77, 18, 28, 13}, "Actual video input on this output"},
      {"Out_02_A", {109, 34, 28, 13}, nullptr},
      {"Out_16_B", {557, 58, 28, 13}, nullptr},
      {"Vin_16_B", {557, 74, 28, 13}, nullptr},
      {"T01A", {77, 122, 28, 13}, "Actual preset position. BP = Base position. Red indicates telemetry activity."},
      {"In_01_A", {77, 138, 28, 13}, nullptr},
      {"In_01_B", {77, 162, 28, 13}, nullptr},
      {"T01B", {77, 178, 28, 13}, nullptr},
      {"PO_01_A", {77, 242, 28, 13}, nullptr},
      {"PO_01_B", {77, 266, 28, 13}, nullptr},
      {"PI_01_A", {77, 306, 28, 13}, nullptr},
      {"PI_16_B", {557, 330, 28, 13}, nullptr},
      {"StateBit_01_A_0", {77, 115, 2, 6}, "Active"},
      {"StateBit_02_A_6", {133, 115, 2, 6}, "HasSyncDetection"},
      {"StateBit_01_B_3", {89, 192, 2, 6}, "HasPTZHead"},
      {"QL40_02_A", {109, 101, 22, 13}, "Field and measurement time, Red: alarm; left click -> arm, right click -> disarm"},
      {"QL40Armed_02_A", {133, 101, 4, 13}, "Red: sensor armed"},
      {"QL40_01_B", {77, 199, 22, 13}, nullptr},
  };
  for (const TPlace& place : places) {
    const TLabelState& label = Label(place.Name);
    EXPECT_EQ(label.Bounds.Left, place.Bounds.Left) << place.Name;
    EXPECT_EQ(label.Bounds.Top, place.Bounds.Top) << place.Name;
    EXPECT_EQ(label.Bounds.Width, place.Bounds.Width) << place.Name;
    EXPECT_EQ(label.Bounds.Height, place.Bounds.Height) << place.Name;
    if (place.Hint) {
      EXPECT_EQ(label.Hint, place.Hint) << place.Name;
    }
  }
  EXPECT_EQ(Label("Out_05_B").Hint,
            "Video output: Mouse left -> ActOut; mouse right -> clear output; gray: not available, green: available, "
            "red: alarm");
  EXPECT_EQ(Label("PI_03_A").Hint,
            "DigInput state: white=unknown, red=closed, green=open, gray=not available; Left click to sim closed, "
            "right click to sim opened");
  const auto& spin = Form().Get<TSpinEditState>("Spin_StartPIB");
  EXPECT_EQ(spin.Value, 17);
  EXPECT_EQ(spin.MinValue, 1);
  EXPECT_EQ(spin.MaxValue, 999999);
  EXPECT_EQ(spin.Hint, "Start number of digital input for monitoring");
}

// Setters -----------------------------------------------------------------------

struct TSetterCase {
  const char* Name;
  std::function<void(TFormState&)> Before;  // start numbers
  std::function<void(TVideoDigIOPage&)> Call;
  TLabels Expected;  // the labels that change
};

void PrintTo(const TSetterCase& c, std::ostream* out) { *out << c.Name; }

class Setters : public VideoDigIOPageTest, public ::testing::WithParamInterface<TSetterCase> {};

TEST_P(Setters, ChangeTheLabelsOfTheNumberInEveryRowThatShowsIt) {
  const TSetterCase& c = GetParam();
  if (c.Before) c.Before(Form());
  Page().RefreshAllStates();
  const TLabels before = Labels();
  c.Call(Page());
  EXPECT_EQ(Changed(before), c.Expected);
}

void BothOutputRowsAtFive(TFormState& form) {
  form.Get<TSpinEditState>("Spin_StartOutp1").SetValue(5);
  form.Get<TSpinEditState>("Spin_StartOutp2").SetValue(5);
}

void BothInputRowsAtFive(TFormState& form) {
  form.Get<TSpinEditState>("Spin_StartInp1").SetValue(5);
  form.Get<TSpinEditState>("Spin_StartInp2").SetValue(5);
}

INSTANTIATE_TEST_SUITE_P(
    , Setters,
    ::testing::Values(
        TSetterCase{"CrossSwitchInBothRows", BothOutputRowsAtFive,
                    [](TVideoDigIOPage& p) { p.ShowCrossSwitch(9, 6, false); },
                    {{"Vin_02_A", "9/Black"}, {"Out_02_A", "6/Lime"}, {"Vin_02_B", "9/Black"}, {"Out_02_B", "6/Lime"}}},
        TSetterCase{"CrossSwitchOutsideBothRows", BothOutputRowsAtFive,
                    [](TVideoDigIOPage& p) { p.ShowCrossSwitch(9, 40, false); }, {}},
        TSetterCase{"CrossSwitchWithAlarmInRowB", nullptr, [](TVideoDigIOPage& p) { p.ShowCrossSwitch(3, 20, true); },
                    {{"Vin_04_B", "3/Black"}, {"Out_04_B", "20/Red"}}},
        TSetterCase{"OutputClearedAfterASwitch", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowCrossSwitch(4, 2, true);
                      p.ShowOutputCleared(2);
                    },
                    {{"Out_02_A", "2/Lime"}}},
        TSetterCase{"AlarmClearedAfterAnAlarm", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowCrossSwitch(4, 18, true);
                      p.ShowOutputAlarmCleared(18);
                    },
                    {{"Vin_02_B", "4/Black"}, {"Out_02_B", "18/Lime"}}},
        TSetterCase{"SyncFailureInRowA", nullptr, [](TVideoDigIOPage& p) { p.ShowSyncState(3, true); },
                    {{"In_03_A", "3/Red"}}},
        TSetterCase{"SyncOkInBothRows", BothInputRowsAtFive, [](TVideoDigIOPage& p) { p.ShowSyncState(6, false); },
                    {{"In_02_A", "6/Lime"}, {"In_02_B", "6/Lime"}}},
        TSetterCase{"InputContactClosed", nullptr, [](TVideoDigIOPage& p) { p.ShowInputContact(5, true); },
                    {{"PI_05_A", "5/Red"}}},
        TSetterCase{"InputContactOpen", nullptr, [](TVideoDigIOPage& p) { p.ShowInputContact(20, false); },
                    {{"PI_04_B", "20/Lime"}}},
        TSetterCase{"InputSabotage", nullptr, [](TVideoDigIOPage& p) { p.ShowInputSabotage(1); },
                    {{"PI_01_A", "1/Yellow"}}},
        TSetterCase{"OutputContactClosed", nullptr, [](TVideoDigIOPage& p) { p.ShowOutputContact(32, true); },
                    {{"PO_16_B", "32/Red"}}},
        TSetterCase{"OutputContactOpen", nullptr, [](TVideoDigIOPage& p) { p.ShowOutputContact(3, false); },
                    {{"PO_03_A", "3/Lime"}}},
        TSetterCase{"ContactOutsideTheRows", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowOutputContact(33, true);
                      p.ShowInputContact(0, true);
                    },
                    {}},
        TSetterCase{"PresetPosition", nullptr, [](TVideoDigIOPage& p) { p.ShowPresetPosition(2, 7); },
                    {{"T02A", "7/Red"}}},
        TSetterCase{"PositionUnknownAfterAPreset", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowPresetPosition(2, 7);
                      p.ShowPositionUnknown(2);
                    },
                    {{"T02A", "-/Red"}}},
        TSetterCase{"BasePosition", nullptr, [](TVideoDigIOPage& p) { p.ShowBasePosition(18); }, {{"T02B", "BP/Red"}}},
        TSetterCase{"TelemetryActivity", nullptr, [](TVideoDigIOPage& p) { p.ShowTelemetryActivity(16); },
                    {{"T16A", "-/Red"}}},
        TSetterCase{"SensorAlarm", nullptr, [](TVideoDigIOPage& p) { p.ShowSensorAlarm(3, 3, 'B'); },
                    {{"QL40_03_A", "3B/Red"}}},
        TSetterCase{"SensorAlarmEnds", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowSensorAlarm(3, 3, 'B');
                      p.ShowSensorAlarmEnd(3);
                    },
                    {}},
        TSetterCase{"SensorArmed", nullptr, [](TVideoDigIOPage& p) { p.ShowSensorArmed(19, true); },
                    {{"QL40Armed_03_B", "/Red"}}},
        TSetterCase{"SensorDisarmed", nullptr,
                    [](TVideoDigIOPage& p) {
                      p.ShowSensorArmed(19, true);
                      p.ShowSensorArmed(19, false);
                    },
                    {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VideoDigIOPageTest, AMarkedTelemetryLabelTurnsBlackAtTheNextClearTickWithAllOthers) {
  Page().ShowPresetPosition(2, 5);
  Page().ShowBasePosition(17);
  EXPECT_EQ(Paint(Label("T02A")), "5/Red");
  EXPECT_EQ(Paint(Label("T01B")), "BP/Red");
  EXPECT_TRUE(Page().TelemetryMarked());
  window_->Timer("Timer_ClearTelemetryAct");
  EXPECT_FALSE(Page().TelemetryMarked());
  for (const auto& [name, paint] : Labels())
    if (name.size() == 4 && name[0] == 'T') {
      EXPECT_EQ(paint.substr(paint.find('/')), "/Black") << name;
    }
  EXPECT_EQ(Paint(Label("T02A")), "5/Black");
  // Without a mark the tick paints nothing.
  Label("T03A").Colour = TColour::Red;
  window_->Timer("Timer_ClearTelemetryAct");
  EXPECT_EQ(Label("T03A").Colour, TColour::Red);
}

TEST_F(NotificationTest, ReceivedActionsReachThePageWhenNoOtherTargetsAreSet) {
  window_->SetReceivedActionTargets(nullptr);
  Receive("CrossSwitch(2,3,0)");
  Receive("CloseContact(17)");
  EXPECT_EQ(Form().Get<TLabelState>("Vin_03_A").Caption, "2");
  EXPECT_EQ(Form().Get<TLabelState>("Out_03_A").Colour, TColour::Lime);
  EXPECT_EQ(Form().Get<TLabelState>("PO_01_B").Colour, TColour::Red);
  EXPECT_EQ(targets_.Calls, Texts{});
}

// Answers -----------------------------------------------------------------------

struct TAnswerCase {
  const char* Name;
  std::function<CTaviMessage*(const std::string& query)> Answer;
  bool Outputs;        // the row repainted: outputs or inputs of its kind
  bool Video;          // video or digital
  TLabels Expected;    // labels of column 1
};

void PrintTo(const TAnswerCase& c, std::ostream* out) { *out << c.Name; }

CTaviMessage* Output(int32_t input, bool alarm) {
  return new CSAVideoOutputInfo(1, 1, 0, "Monitor", "", true, true, true, input, 0, alarm);
}
CTaviMessage* Head(int32_t position) { return new CSAPTZHeadInfo(0, 1, true, position, 0, 0, 0, 0, false, true); }
CTaviMessage* InputContact(int32_t state) {
  return new CSAInputContactInfo(1, 0, 1, 0, "Door", "", true, true, state, {0, 0});
}
CTaviMessage* OutputContact(int32_t state) {
  return new CSAOutputContactInfo(1, 0, 1, 0, "Light", "", true, true, true, state, 0, {0, 0});
}

// The answer to queries of the prefix, none to the others.
std::function<CTaviMessage*(const std::string&)> To(const char* prefix, std::function<CTaviMessage*()> make) {
  return [prefix, make](const std::string& query) { return Starts(query, prefix) ? make() : nullptr; };
}

class Answers : public VideoDigIOPageTest, public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(Answers, PaintTheLabelsOfTheirNumber) {
  const TAnswerCase& c = GetParam();
  answer_ = c.Answer;
  if (c.Video)
    Page().RefreshVideoPanel(c.Outputs, true);
  else
    Page().RefreshDigIOPanel(c.Outputs, true);
  TLabels shown;
  for (const auto& [name, paint] : c.Expected) shown[name] = Paint(Label(name));
  EXPECT_EQ(shown, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    , Answers,
    ::testing::Values(
        TAnswerCase{"OutputWithInputSeven", To("?GetVideoOutput", [] { return Output(7, false); }), true, true,
                    {{"Vin_01_A", "7/Black"}, {"Out_01_A", "1/Lime"}}},
        TAnswerCase{"OutputWithInputZero", To("?GetVideoOutput", [] { return Output(0, false); }), true, true,
                    {{"Vin_01_A", "-/Black"}, {"Out_01_A", "1/Lime"}}},
        TAnswerCase{"OutputWithInputZeroAndAlarm", To("?GetVideoOutput", [] { return Output(0, true); }), true, true,
                    {{"Vin_01_A", "-/Black"}, {"Out_01_A", "1/Red"}}},
        TAnswerCase{"OutputAnsweredByAnotherType", To("?GetVideoOutput", [] { return new CSASyncState(true); }), true,
                    true, {{"Vin_01_A", "-/Black"}, {"Out_01_A", "1/Silver"}}},
        TAnswerCase{"OutputNotAnswered", nullptr, true, true, {{"Vin_01_A", "-/Black"}, {"Out_01_A", "1/Silver"}}},
        TAnswerCase{"SyncOk", To("?GetSyncState", [] { return new CSASyncState(true); }), false, true,
                    {{"In_01_A", "1/Lime"}}},
        TAnswerCase{"SyncFailure", To("?GetSyncState", [] { return new CSASyncState(false); }), false, true,
                    {{"In_01_A", "1/Red"}}},
        TAnswerCase{"SyncAnsweredByAnotherType", To("?GetSyncState", [] { return Head(0); }), false, true,
                    {{"In_01_A", "1/Silver"}, {"T01A", "-/Black"}}},
        TAnswerCase{"BasePosition", To("?GetPTZHeadInfo", [] { return Head(-2); }), false, true, {{"T01A", "BP/Black"}}},
        TAnswerCase{"PositionUnknown", To("?GetPTZHeadInfo", [] { return Head(-1); }), false, true, {{"T01A", "-/Black"}}},
        TAnswerCase{"PositionBelowBase", To("?GetPTZHeadInfo", [] { return Head(-5); }), false, true,
                    {{"T01A", "-/Black"}}},
        TAnswerCase{"PositionZero", To("?GetPTZHeadInfo", [] { return Head(0); }), false, true, {{"T01A", "0/Black"}}},
        TAnswerCase{"ActiveWithSyncDetection",
                    To("?GetVideoInput",
                       [] {
                         return new CSAVideoInputInfo(1, 1, 0, "Camera", "", true, false, false, false, false, false,
                                                      true, 0);
                       }),
                    false, true,
                    {{"StateBit_01_A_0", "/Lime"},
                     {"StateBit_01_A_1", "/Black"},
                     {"StateBit_01_A_2", "/Black"},
                     {"StateBit_01_A_3", "/Black"},
                     {"StateBit_01_A_4", "/Black"},
                     {"StateBit_01_A_5", "/Black"},
                     {"StateBit_01_A_6", "/Lime"}}},
        TAnswerCase{"SensorArmedInAlarm",
                    To("?GetVideoSensorInfo",
                       [] { return new CSAVideoSensorInfo(0, 1, true, true, true, false, 3, 'B', true, true, true); }),
                    false, true, {{"QL40_01_A", "3B/Red"}, {"QL40Armed_01_A", "/Red"}}},
        TAnswerCase{"SensorQuiet",
                    To("?GetVideoSensorInfo",
                       [] { return new CSAVideoSensorInfo(0, 1, true, false, false, false, 3, 'B', true, true, true); }),
                    false, true, {{"QL40_01_A", "-/Black"}, {"QL40Armed_01_A", "/Black"}}},
        TAnswerCase{"DigitalInputClosed", To("?GetInputContact", [] { return InputContact(-1); }), false, false,
                    {{"PI_01_A", "1/Red"}}},
        TAnswerCase{"DigitalInputOpen", To("?GetInputContact", [] { return InputContact(1); }), false, false,
                    {{"PI_01_A", "1/Lime"}}},
        TAnswerCase{"DigitalInputStateTwoIsUnknown", To("?GetInputContact", [] { return InputContact(2); }), false,
                    false, {{"PI_01_A", "1/White"}}},
        TAnswerCase{"DigitalInputSabotage", To("?GetInputContact", [] { return InputContact(3); }), false, false,
                    {{"PI_01_A", "1/Yellow"}}},
        TAnswerCase{"DigitalOutputClosed", To("?GetOutputContact", [] { return OutputContact(-1); }), true, false,
                    {{"PO_01_A", "1/Red"}}},
        TAnswerCase{"DigitalOutputOpen", To("?GetOutputContact", [] { return OutputContact(1); }), true, false,
                    {{"PO_01_A", "1/Lime"}}},
        TAnswerCase{"DigitalOutputAlternating", To("?GetOutputContact", [] { return OutputContact(2); }), true, false,
                    {{"PO_01_A", "1/Yellow"}}},
        TAnswerCase{"DigitalOutputStateThreeIsUnknown", To("?GetOutputContact", [] { return OutputContact(3); }), true,
                    false, {{"PO_01_A", "1/White"}}},
        TAnswerCase{"DigitalOutputAnsweredByAnInputContact", To("?GetOutputContact", [] { return InputContact(-1); }),
                    true, false, {{"PO_01_A", "1/Silver"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VideoDigIOPageTest, ARepaintStartsFromTheNumbersOnSilverAndTheIdleGrounds) {
  Page().ShowCrossSwitch(5, 1, true);
  Page().ShowSensorAlarm(1, 2, 'A');
  Page().ShowSensorArmed(1, true);
  Page().ShowPresetPosition(1, 4);
  Label("StateBit_01_A_2").Colour = TColour::Lime;
  Page().RefreshVideoPanel(true, true);
  Page().RefreshVideoPanel(false, true);
  EXPECT_EQ(Paint(Label("Vin_01_A")), "-/Black");
  EXPECT_EQ(Paint(Label("Out_01_A")), "1/Silver");
  EXPECT_EQ(Paint(Label("QL40_01_A")), "-/Black");
  EXPECT_EQ(Paint(Label("QL40Armed_01_A")), "/Black");
  EXPECT_EQ(Paint(Label("T01A")), "-/Black");
  EXPECT_EQ(Paint(Label("StateBit_01_A_2")), "/Black");
}

TEST_F(VideoDigIOPageTest, AConnectedRepaintAsksEveryNumberOfItsRow) {
  Start("Spin_StartInp2", 40);
  Page().RefreshVideoPanel(false, false);
  ASSERT_EQ(Queries(), 64);
  EXPECT_EQ(Texts(queries_.begin(), queries_.begin() + 5),
            (Texts{"?GetSyncState(40)", "?GetVideoInput(40)", "?GetPTZHeadInfo(40)", "?GetVideoSensorInfo(40)",
                   "?GetSyncState(41)"}));
  EXPECT_EQ(queries_.back(), "?GetVideoSensorInfo(55)");

  queries_.clear();
  api_.Calls.clear();
  Page().RefreshDigIOPanel(true, true);
  ASSERT_EQ(Queries(), 16);
  EXPECT_EQ(queries_.front(), "?GetOutputContact(1)");
  EXPECT_EQ(queries_.back(), "?GetOutputContact(16)");

  queries_.clear();
  api_.Calls.clear();
  Page().RefreshDigIOPanel(false, false);
  EXPECT_EQ(Queries(), 16);
  EXPECT_EQ(queries_.front(), "?GetInputContact(17)");

  queries_.clear();
  api_.Calls.clear();
  Page().RefreshVideoPanel(true, false);
  EXPECT_EQ(Queries(), 16);
  EXPECT_EQ(queries_.back(), "?GetVideoOutput(32)");
  // Every block the library handed out went back.
  EXPECT_EQ(api_.BlocksFreed, api_.BlocksHandedOut);
}

TEST_F(VideoDigIOPageTest, RefreshLightsTheShapeAroundAllFourKindsOfRowAndLetsTheWindowWorkBetweenRows) {
  answer_ = To("?GetVideoOutput", [] { return Output(2, false); });
  TRecordingView& view = RecordView();
  window_->Click("Btn_RefreshState");
  EXPECT_EQ(Queries(), 2 * 16 + 2 * 64 + 4 * 16);
  EXPECT_EQ(view.Brushes, (Texts{"Lime", "Black"}));
  EXPECT_EQ(dialogs_.ProcessedMessages(), 8);
  EXPECT_EQ(Paint(Label("Vin_16_B")), "2/Black");
  EXPECT_EQ(Paint(Label("Out_16_B")), "32/Lime");
  EXPECT_EQ(Form().Get<TButtonState>("Btn_RefreshState").Caption, "Refresh");
  EXPECT_EQ(Form().Get<TButtonState>("Btn_RefreshState").Hint, "Refresh all state viewers");
}

// Clicks ------------------------------------------------------------------------

struct TClickCase {
  const char* Name;
  const char* Label;
  bool Right;
  Texts Sent;              // the text forms of the actions sent
  const char* Current;     // Lab_ActOut or Lab_ActInp, or none
  const char* CurrentText;
};

void PrintTo(const TClickCase& c, std::ostream* out) { *out << c.Name; }

class Clicks : public VideoDigIOPageTest, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(Clicks, SendTheirActionOrSetTheCurrentNumber) {
  const TClickCase& c = GetParam();
  Label("Lab_ActOut").Caption = "7";
  Start("Spin_StartInp2", 17);
  Page().RefreshAllStates();
  Form().Get<TMemoState>("Memo_Log").Text.clear();
  if (c.Right)
    window_->ContextPopup(c.Label, 3, 3);
  else
    window_->Click(c.Label);
  Texts expected;
  for (const std::string& text : c.Sent) expected.push_back(Send(TextForm(text)));
  EXPECT_EQ(Sent(), expected);
  if (c.Current) {
    EXPECT_EQ(Label(c.Current).Caption, c.CurrentText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , Clicks,
    ::testing::Values(TClickCase{"RightOnInputSwitchesItToActOut", "In_03_A", true, {"CrossSwitch(3,7,0)"}, "Lab_ActInp", "1"},
                      TClickCase{"LeftOnInputMakesItActInp", "In_05_B", false, {}, "Lab_ActInp", "21"},
                      TClickCase{"LeftOnOutputMakesItActOut", "Out_12_A", false, {}, "Lab_ActOut", "12"},
                      TClickCase{"RightOnOutputClearsIt", "Out_01_B", true, {"ClearVideoOutput(17)"}, "Lab_ActOut", "7"},
                      TClickCase{"LeftOnDigitalOutputClosesIt", "PO_04_A", false, {"CloseContact(4)"}, nullptr, ""},
                      TClickCase{"RightOnDigitalOutputOpensIt", "PO_04_A", true, {"OpenContact(4)"}, nullptr, ""},
                      TClickCase{"LeftOnDigitalInputSimulatesClosed", "PI_02_B", false, {"InputContact(18,true)"}, nullptr, ""},
                      TClickCase{"RightOnDigitalInputSimulatesOpen", "PI_02_B", true, {"InputContact(18,false)"}, nullptr, ""},
                      TClickCase{"LeftOnSensorFieldArms", "QL40_01_A", false, {"VSSetArmed(1,true)"}, nullptr, ""},
                      TClickCase{"RightOnRowBSensorFieldDisarms", "QL40_03_B", true, {"VSSetArmed(19,false)"}, nullptr, ""},
                      TClickCase{"TheArmedIndicatorSendsNothing", "QL40Armed_03_B", false, {}, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VideoDigIOPageTest, ARightClickWithoutAClientStillHandsTheActionToTheSendRoutine) {
  window_->SetClientHandle(0);
  api_.Answer = false;
  Form().Get<TMemoState>("Memo_Log").Text.clear();
  window_->ContextPopup("Out_07_A", 3, 3);
  EXPECT_EQ(Sent(), (Texts{Send(TextForm("ClearVideoOutput(7)")), Error("Send action!")}));
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(0)"});
}

TEST_F(VideoDigIOPageTest, AnEmptiedStartNumberRepaintsNothingAndATypedOneItsRowAtOnce) {
  auto& spin = Form().Get<TSpinEditState>("Spin_StartOutp1");
  spin.UserText("");
  window_->Change("Spin_StartOutp1");
  EXPECT_EQ(Queries(), 0);
  EXPECT_EQ(Label("Out_01_A").Caption, "1");
  window_->Type("Spin_StartOutp1", "33");
  EXPECT_EQ(spin.Text, "33");
  EXPECT_EQ(Label("Out_01_A").Caption, "33");
  EXPECT_EQ(Label("Out_16_A").Caption, "48");
  EXPECT_EQ(queries_.back(), "?GetVideoOutput(48)");
  // Only its own row.
  EXPECT_EQ(Label("Out_01_B").Caption, "17");
  EXPECT_EQ(Queries(), 2 * 16);  // after "3" and after "33"
}

// Telemetry -----------------------------------------------------------------------

struct TTelemetryCase {
  const char* Label;
  const char* Down;  // the text form sent at the press
  const char* Up;    // at the release; "" for none
};

void PrintTo(const TTelemetryCase& c, std::ostream* out) { *out << c.Label; }

class Telemetry : public VideoDigIOPageTest, public ::testing::WithParamInterface<TTelemetryCase> {};

TEST_P(Telemetry, APressSendsOnceAndAMovementIsRedUntilItsReleaseStopsIt) {
  const TTelemetryCase& c = GetParam();
  Label("Lab_ActInp").Caption = "4";
  const bool movement = *c.Up != '\0';
  window_->MouseDown(c.Label);
  EXPECT_EQ(Sent(), Texts{Send(TextForm(c.Down))});
  EXPECT_EQ(Label(c.Label).Colour, movement ? TColour::Red : TColour::Black);
  Form().Get<TMemoState>("Memo_Log").Text.clear();
  window_->MouseUp(c.Label);
  EXPECT_EQ(Sent(), movement ? Texts{Send(TextForm(c.Up))} : Texts{});
  EXPECT_EQ(Label(c.Label).Colour, TColour::Black);
}

INSTANTIATE_TEST_SUITE_P(, Telemetry,
                         ::testing::Values(TTelemetryCase{"Lab_PanLeft", "PanLeft(4,0)", "PanStop(4)"},
                                           TTelemetryCase{"Lab_PanRight", "PanRight(4,0)", "PanStop(4)"},
                                           TTelemetryCase{"Lab_TiltUp", "TiltUp(4,0)", "TiltStop(4)"},
                                           TTelemetryCase{"Lab_TiltDown", "TiltDown(4,0)", "TiltStop(4)"},
                                           TTelemetryCase{"Lab_BasePos", "DefaultPosCallUp(4)", ""},
                                           TTelemetryCase{"Lab_Preset1", "PrePosCallUp(4,1)", ""},
                                           TTelemetryCase{"Lab_Preset3", "PrePosCallUp(4,3)", ""},
                                           TTelemetryCase{"Lab_Preset4", "PrePosCallUp(4,4)", ""}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(VideoDigIOPageTest, ACaptionThatIsNoNumberShowsTheConversionErrorAndSendsNothing) {
  Label("Lab_ActInp").Caption = "x";
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'x' is not a valid integer value", ModalResult::Ok);
  window_->MouseDown("Lab_PanRight");
  EXPECT_EQ(Label("Lab_PanRight").Colour, TColour::Black);
  Label("Lab_ActInp").Caption = "2";
  Label("Lab_Preset2").Caption = "two";
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'two' is not a valid integer value", ModalResult::Ok);
  window_->MouseDown("Lab_Preset2");
  EXPECT_EQ(Sent(), Texts{});
  EXPECT_EQ(api_.Calls, Texts{});
  EXPECT_EQ(dialogs_.Problems(), "");
}

// Refresh timers -------------------------------------------------------------------

struct TTimerCase {
  const char* Timer;
  const char* Switch;
  const char* Spin;
  int Queries;  // of a tick that works
};

void PrintTo(const TTimerCase& c, std::ostream* out) { *out << c.Switch; }

class RefreshTimers : public VideoDigIOPageTest, public ::testing::WithParamInterface<TTimerCase> {};

TEST_P(RefreshTimers, WorkOnlyWithTheirSwitchOnAndAClient) {
  const TTimerCase& c = GetParam();
  TRecordingView& view = RecordView();
  window_->Timer(c.Timer);
  EXPECT_EQ(view.Brushes, Texts{});
  EXPECT_EQ(Queries(), 0);

  window_->Click(c.Switch);
  ASSERT_TRUE(Form().Get<TCheckBoxState>(c.Switch).Checked());
  window_->SetClientHandle(0);
  window_->Timer(c.Timer);
  EXPECT_EQ(view.Brushes, Texts{});
  EXPECT_EQ(Queries(), 0);

  window_->SetClientHandle(kHandle);
  window_->Timer(c.Timer);
  EXPECT_EQ(view.Brushes, (Texts{"Lime", "Black"}));
  EXPECT_EQ(Queries(), c.Queries);
}

TEST_P(RefreshTimers, TheirIntervalFollowsTheSpinEditInSeconds) {
  const TTimerCase& c = GetParam();
  auto& spin = Form().Get<TSpinEditState>(c.Spin);
  EXPECT_EQ(spin.Value, 5);
  EXPECT_EQ(spin.MinValue, 1);
  EXPECT_EQ(spin.MaxValue, 999);
  EXPECT_EQ(Form().Get<TTimerState>(c.Timer).Interval, 5000);
  spin.UserText("7");
  window_->Change(c.Spin);
  EXPECT_EQ(Form().Get<TTimerState>(c.Timer).Interval, 7000);
}

INSTANTIATE_TEST_SUITE_P(
    , RefreshTimers,
    ::testing::Values(TTimerCase{"Timer_VideoStateRefresh", "CB_ARVideoState", "Spin_VideoStateRefreshTime", 2 * 16 + 2 * 64},
                      TTimerCase{"Timer_DigIOStateRefresh", "CB_ARDigIOState", "Spin_DigIORefreshTime", 4 * 16},
                      TTimerCase{"Timer_ActionTableRefresh", "CB_ARActionTable", "Spin_ActionTableRefreshTime", 1},
                      TTimerCase{"Timer_AlarmTableRefresh", "CB_ARAlarmTable", "Spin_AlarmTableRefreshTime", 1}),
    [](const auto& info) { return std::string(info.param.Switch); });

}  // namespace
}  // namespace testclient_test
