// Speed buttons of the form model: press, release and click, their actions
// and their dialog characters.
#include <gtest/gtest.h>

#include "dialogs/common/form_presenter.h"

namespace {

class TPadForm : public TFormPresenter {
 public:
  TPadForm() : TFormPresenter("TPadForm") {
    TFormState& f = Form();
    f.Add<TSpeedButtonState>("SB_Hold").Caption = "&Hold";
    f.Add<TActionState>("Act_Run").Caption = "Run";
    f.Add<TSpeedButtonState>("SB_Run").Action = "Act_Run";
    for (const char* name : {"SB_Hold", "SB_Run"})
      for (TEventKind kind : {TEventKind::MouseDown, TEventKind::MouseUp, TEventKind::Click})
        On(name, kind, [this](TFormEvent& e) { Log += e.Control + " " + EventKindName(e.Kind) + ";"; });
    On("Act_Run", TEventKind::Execute, [this](TFormEvent&) { Log += "run;"; });
  }
  std::string Log;
};

TEST(SpeedButton, IsNoTabStopAndReportsPressReleaseAndClickInThatOrder) {
  TPadForm form;
  EXPECT_FALSE(form.Form().Get<TSpeedButtonState>("SB_Hold").TabStop);
  ASSERT_TRUE(form.MouseDown("SB_Hold"));
  ASSERT_TRUE(form.MouseUp("SB_Hold"));
  ASSERT_TRUE(form.Click("SB_Hold"));
  EXPECT_EQ(form.Log, "SB_Hold MouseDown;SB_Hold MouseUp;SB_Hold Click;");
}

TEST(SpeedButton, TheReleaseReachesAButtonThatThePressMadeUnusable) {
  TPadForm form;
  form.On("SB_Hold", TEventKind::MouseDown, [&form](TFormEvent&) {
    form.Form().Get<TSpeedButtonState>("SB_Hold").Enabled = false;
  });
  ASSERT_TRUE(form.MouseDown("SB_Hold"));
  EXPECT_TRUE(form.MouseUp("SB_Hold"));
  EXPECT_EQ(form.Log, "SB_Hold MouseUp;");
  EXPECT_FALSE(form.MouseDown("SB_Hold"));  // but no new press
  EXPECT_FALSE(form.Click("SB_Hold"));
  EXPECT_FALSE(form.MouseDown("SB_Missing"));
  EXPECT_FALSE(form.MouseUp("SB_Missing"));
}

TEST(SpeedButton, AClickRunsTheButtonsActionWhileTheActionIsEnabled) {
  TPadForm form;
  form.On("SB_Run", TEventKind::Click, nullptr);  // no handler of its own
  ASSERT_TRUE(form.Click("SB_Run"));
  EXPECT_EQ(form.Log, "run;");
  form.Form().Get<TActionState>("Act_Run").Enabled = false;
  EXPECT_FALSE(form.Click("SB_Run"));
  EXPECT_EQ(form.Log, "run;");
}

TEST(SpeedButton, ItsDialogCharacterClicksIt) {
  TPadForm form;
  EXPECT_TRUE(form.DialogChar('h'));
  EXPECT_EQ(form.Log, "SB_Hold Click;");
}

TEST(SpeedButton, AToggleButtonGoesDownAndUpBeforeItsHandlerRuns) {
  TPadForm form;
  auto& hold = form.Form().Get<TSpeedButtonState>("SB_Hold");
  std::string seen;
  form.On("SB_Hold", TEventKind::Click, [&](TFormEvent&) { seen += hold.Down ? "down;" : "up;"; });
  ASSERT_TRUE(form.Click("SB_Hold"));
  EXPECT_FALSE(hold.Down);  // a plain speed button stays up
  hold.Toggle = true;
  ASSERT_TRUE(form.Click("SB_Hold"));
  EXPECT_TRUE(hold.Down);
  ASSERT_TRUE(form.Click("SB_Hold"));
  EXPECT_FALSE(hold.Down);
  EXPECT_EQ(seen, "up;down;up;");
  hold.Enabled = false;
  EXPECT_FALSE(form.Click("SB_Hold"));
  EXPECT_FALSE(hold.Down);
}

}  // namespace
