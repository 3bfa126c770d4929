// The page "Illuminators" over the recording client double: the command
// buttons, the dim-level query and set, and the display of reported levels.
#include <string>
#include <vector>

#include "messages/actions/act_illuminators.h"
#include "notification_support.h"
#include "tools/testclient/illuminators_page.h"

namespace testclient_test {
namespace {

using namespace TaviAPI_Namespace;

class IlluminatorsPageTest : public SendingTest {
 protected:
  TSpinEditState& Id() { return Form().Get<TSpinEditState>("SE_IL_GlobalID"); }
  TLabelState& Panel() { return Form().Get<TLabelState>("PN_IL_Intensity"); }
  TProgressBarState& Gauge() { return Form().Get<TProgressBarState>("CG_IL_Intensity"); }
  // The send lines of the log.
  Texts Sent() {
    Texts sent;
    for (const std::string& line : Lines())
      if (line.rfind("Send         >> ", 0) == 0) sent.push_back(line);
    return sent;
  }
  void Report(int32_t id, int32_t level) {
    auto* action = new CActIlluminatorDimLevel(id, level);
    window_->Illuminators().ShowDimLevel(*action);
    action->Release();
  }
  // What the display shows: the panel's text, or the gauge's level.
  std::string Display() {
    if (Panel().Visible == Gauge().Visible) return "panel and gauge alike";
    return Panel().Visible ? "panel " + Panel().Caption : "gauge " + std::to_string(Gauge().Position);
  }
};

TEST_F(IlluminatorsPageTest, EachButtonSendsTheActionOfItsCaptionWithTheId) {
  struct TCase {
    const char* Button;
    const char* Action;
  };
  const TCase cases[] = {
      {"Button1", "IlluminatorLightOn"},      {"Button7", "IlluminatorLightOff"},
      {"Button2", "IlluminatorOn"},           {"Button8", "IlluminatorOff"},
      {"Button3", "IlluminatorSpecFuncUOn"},  {"Button9", "IlluminatorSpecFuncUOff"},
      {"Button4", "IlluminatorSpecFuncVOn"},  {"Button10", "IlluminatorSpecFuncVOff"},
      {"Button6", "IlluminatorSpecFuncXOn"},  {"Button11", "IlluminatorSpecFuncXOff"},
      {"Button5", "IlluminatorSpecFuncYOn"},  {"Button12", "IlluminatorSpecFuncYOff"},
  };
  Id().SetValue(4);
  Texts expected;
  for (const TCase& c : cases) {
    ASSERT_TRUE(window_->Click(c.Button)) << c.Button;
    expected.push_back(Send(TextForm(std::string(c.Action) + "(4)")));
  }
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(Form().Get<TButtonState>("Button1").Caption, "L 1");
  EXPECT_EQ(Form().Get<TButtonState>("Button5").Caption, "Y 1");
  // The handler goes by the caption alone.
  Form().Get<TButtonState>("Button1").Caption = "K 0";
  window_->Click("Button1");
  Form().Get<TButtonState>("Button1").Caption = "L 2";
  window_->Click("Button1");
  EXPECT_EQ(Sent().back(), Send(TextForm("IlluminatorOff(4)")));
  EXPECT_EQ(Sent().size(), expected.size() + 1);
}

TEST_F(IlluminatorsPageTest, AnEmptyIdSendsNothingAndTypedIdsQueryAtEveryNumber) {
  Id().UserText("");
  window_->Change("SE_IL_GlobalID");
  for (const char* button : {"Button1", "BT_IL_QueryIntensity", "BT_IL_SetIntensity"}) window_->Click(button);
  EXPECT_EQ(Sent(), Texts{});
  ASSERT_TRUE(window_->Type("SE_IL_GlobalID", "12"));
  EXPECT_EQ(Sent(), (Texts{Send(TextForm("IlluminatorGetDimLevel(1)")), Send(TextForm("IlluminatorGetDimLevel(12)"))}));
  // The query empties the panel and hides the gauge until the answer comes.
  EXPECT_EQ(Display(), "panel ");
}

TEST_F(IlluminatorsPageTest, TheTrackBarNamesTheLevelThatTheSetButtonSends) {
  Id().SetValue(12);
  Form().Get<TTrackBarState>("TB_IL_Intensity").Position = 70;
  window_->Change("TB_IL_Intensity");
  EXPECT_EQ(Form().Get<TButtonState>("BT_IL_SetIntensity").Caption, "Set to 70 %");
  EXPECT_EQ(Sent(), Texts{});  // moving the bar sends nothing
  window_->Click("BT_IL_SetIntensity");
  EXPECT_EQ(Sent(), Texts{Send(TextForm("IlluminatorSetDimLevel(12,70)"))});
}

TEST_F(IlluminatorsPageTest, ReportedLevelsShowOnTheGaugeOrAsTheSpecialStatesText) {
  Id().SetValue(3);
  window_->Click("BT_IL_QueryIntensity");
  struct TCase {
    int32_t Id;
    int32_t Level;
    const char* Shown;
  };
  const TCase cases[] = {
      {4, 50, "panel "},  // another illuminator's level changes nothing
      {3, -2, "panel PCF"}, {3, 30, "gauge 30"}, {3, -1, "panel DET"}, {3, -7, "panel -7"}, {3, 0, "gauge 0"},
      {3, 100, "gauge 100"},
  };
  for (const TCase& c : cases) {
    Report(c.Id, c.Level);
    EXPECT_EQ(Display(), c.Shown) << c.Id << " " << c.Level;
  }
  // While the id's text is no number the display stays as it is.
  Id().UserText("");
  Report(3, -2);
  EXPECT_EQ(Display(), "gauge 100");
}

class ReceivedDimLevel : public NotificationTest {};

TEST_F(ReceivedDimLevel, TheServersDimLevelReachesThePagesDisplay) {
  window_->SetReceivedActionTargets(nullptr);
  Form().Get<TSpinEditState>("SE_IL_GlobalID").SetValue(9);
  Receive("IlluminatorDimLevel(9,-2)");
  EXPECT_EQ(Form().Get<TLabelState>("PN_IL_Intensity").Caption, "PCF");
  Receive("IlluminatorDimLevel(9,40)");
  EXPECT_FALSE(Form().Get<TLabelState>("PN_IL_Intensity").Visible);
  EXPECT_EQ(Form().Get<TProgressBarState>("CG_IL_Intensity").Position, 40);
}

}  // namespace
}  // namespace testclient_test
