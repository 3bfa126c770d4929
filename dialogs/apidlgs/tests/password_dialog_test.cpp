#include <gtest/gtest.h>

#include "dialogs/apidlgs/password_dialog.h"

namespace {

TEST(PasswordDialog, ExpandingShowsTheSecondUserAndTheFormGrowsToTheWholePanel) {
  TTaviAPIDlgs_PasswordDialog dialog;
  TFormState& f = dialog.Form();
  TPasswordDialogModel& model = dialog.Model();
  EXPECT_EQ(f.Caption, "Connect...");
  EXPECT_EQ(f.DefaultButton, "OKBtn");
  EXPECT_EQ(f.CancelButton, "CancelBtn");
  const int bottom = f.Get<TPanelState>("PanelBottom").Bounds.Height;
  EXPECT_GT(model.FullHeight(), model.CollapsedHeight());
  EXPECT_EQ(model.CollapsedHeight(), f.Get<TPanelState>("Bevel1").Bounds.Top);
  model.Prepare("Sysadmin");
  EXPECT_FALSE(dialog.IsExpanded());
  EXPECT_EQ(f.Get<TPanelState>("PanelTop").Bounds.Height, model.CollapsedHeight());
  EXPECT_EQ(f.ClientHeight, model.CollapsedHeight() + bottom);
  EXPECT_FALSE(f.Get<TEditState>("edPassword2").Visible);
  dialog.BeginShow(true);
  EXPECT_TRUE(dialog.Click("Button1"));
  EXPECT_TRUE(dialog.IsExpanded());
  EXPECT_TRUE(f.Get<TEditState>("edPassword2").Visible);
  EXPECT_EQ(f.Get<TButtonState>("Button1").Caption, "<< &Expanded");
  EXPECT_EQ(f.Get<TPanelState>("PanelTop").Bounds.Height, model.FullHeight());
  EXPECT_EQ(f.ClientHeight, model.FullHeight() + bottom);
  EXPECT_TRUE(dialog.IsShowing());  // Button1 ends nothing
  EXPECT_TRUE(dialog.Click("Button1"));
  EXPECT_FALSE(dialog.IsExpanded());
  EXPECT_EQ(f.Get<TButtonState>("Button1").Caption, "&Expanded >>");
  // IsExpanded is the second user name's visibility, whoever set it.
  f.Get<TEditState>("edUsername2").Visible = true;
  EXPECT_TRUE(model.IsExpanded());
}

TEST(PasswordDialog, PrepareEmptiesWhatTheLastShowingLeftAndTheEditsTakeThirtyTwoCharacters) {
  TTaviAPIDlgs_PasswordDialog dialog;
  TFormState& f = dialog.Form();
  dialog.Model().Prepare("");
  dialog.BeginShow(true);
  EXPECT_EQ(f.ActiveControl, "edUsername");
  dialog.Click("Button1");
  const std::string long_text(40, 'x');
  for (const char* edit : {"edUsername", "edPassword", "edUsername2", "edPassword2"}) {
    EXPECT_TRUE(dialog.Type(edit, long_text)) << edit;
    EXPECT_EQ(f.Get<TEditState>(edit).Text.size(), 32u) << edit;
  }
  EXPECT_EQ(f.Get<TEditState>("edPassword").PasswordChar, '*');
  EXPECT_EQ(f.Get<TEditState>("edPassword2").PasswordChar, '*');
  EXPECT_EQ(f.Get<TEditState>("edUsername").PasswordChar, 0);
  dialog.Click("cbSavePwd");
  dialog.Click("CancelBtn");
  EXPECT_FALSE(dialog.IsShowing());
  dialog.Model().Prepare("Op");
  const TPasswordAnswer answer = dialog.Model().Answer();
  EXPECT_EQ(answer.UserName, "Op");
  EXPECT_EQ(answer.Password, "");
  EXPECT_EQ(answer.SecondUserName, "");
  EXPECT_EQ(answer.SecondPassword, "");
  EXPECT_FALSE(answer.SavePassword);
  EXPECT_FALSE(answer.Expanded);
  EXPECT_EQ(f.ActiveControl, "edPassword");
  // Collapsed, the second user's edits take no input.
  dialog.BeginShow(true);
  EXPECT_FALSE(dialog.Type("edUsername2", "Chef"));
}

}  // namespace
