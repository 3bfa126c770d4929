/*
 * Drives the dialog through its form state: the tests fill it, type, click and read the controls
 * back. The fixture creates the form once per test, and Show calls Prepare before BeginShow, so
 * activation finds the text already in place. The last test takes the form from a registry instead
 * and checks how the constructor laid it out.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/testclient/macro/makro_action_form.h"
#include "tools/testclient/macro/tests/macro_test_support.h"

namespace {

using namespace testclient;
using namespace testclient_test;

class MakroActionForm : public ::testing::Test {
 protected:
  MakroActionForm() { m_form.Create(); }

  // Shows the form with the fields as the trace page fills them.
  void Show(int32_t delay, const std::string& text) {
    m_form.Prepare(delay, text);
    m_form.BeginShow(true);
  }
  bool OkEnabled() { return m_form.Form().Get<TButtonState>("BtOkay").Enabled; }
  // Replaces the action text as the user would.
  void Retype(const std::string& text) {
    auto& edit = m_form.Form().Get<TEditState>("EdAction");
    // A copy, because typing changes edit.Text while its old length is still needed.
    const std::string old = edit.Text;
    m_form.Focus("EdAction");
    // With the caret at the end, one backspace per byte empties the field before the new text goes
    // in.
    edit.SelStart = static_cast<int>(old.size());
    m_form.Type("EdAction", std::string(old.size(), '\b'));
    m_form.Type("EdAction", text);
  }

  TScriptedDialogServices m_dialogs;
  TMakroAction m_form;
};

TEST_F(MakroActionForm, TheButtonFollowsTheActionText) {
  const std::string close = TextOf(*CloseContact(7));
  Show(0, "?GetVideoInput(1)");
  EXPECT_FALSE(OkEnabled()) << "activation checks the text the caller put in";
  Retype("   ");
  EXPECT_TRUE(OkEnabled()) << "a blank action can be confirmed";
  Retype("CloseKontact(7)");
  EXPECT_FALSE(OkEnabled()) << "a misspelt action";
  Retype(close);
  EXPECT_TRUE(OkEnabled()) << "corrected";
  // Text is set in code here instead of typed, so the test raises the change itself for the
  // handler to run.
  m_form.Form().Get<TEditState>("EdAction").Text = "";
  m_form.Change("EdAction");
  EXPECT_TRUE(OkEnabled());
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MakroActionForm, OkConfirmsTheFieldsAndADelayThatIsNoNumberAsZero) {
  // "12x" and the empty text are no whole numbers and fall back to 0; -20 stays, as the field has
  // no lower limit.
  const struct {
    const char* typed;
    int32_t delay;
  } cases[] = {{"1500", 1500}, {"12x", 0}, {"", 0}, {"-20", -20}};
  for (const auto& c : cases) {
    // 77 differs from each expected delay, so a value left over from Prepare would be noticed.
    Show(77, TextOf(*CloseContact(7)));
    m_form.Form().Get<TSpinEditState>("EdDelay").Text = "";
    m_form.Type("EdDelay", c.typed);
    m_form.Click("BtOkay");
    EXPECT_EQ(m_form.Form().ModalResult, ModalResult::Ok) << c.typed;
    EXPECT_EQ(m_form.Delay(), c.delay) << c.typed;
    // The repair reaches the visible text too: "12x" reads "0" after the click.
    EXPECT_EQ(m_form.Form().Get<TSpinEditState>("EdDelay").Text, std::to_string(c.delay)) << c.typed;
    EXPECT_EQ(m_form.ActionText(), TextOf(*CloseContact(7)));
    m_form.EndShow();
  }
  Show(5, "");
  m_form.Click("BtCancel");
  EXPECT_EQ(m_form.Form().ModalResult, ModalResult::Cancel);
  m_form.EndShow();
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST(MakroActionFormLayout, TheFormAsTheProgramMakesIt) {
  TFormRegistry registry;
  RegisterMakroActionForm(registry);
  registry.CreateAll({kMakroActionFormName});
  TFormPresenter* found = registry.Find(kMakroActionFormName);
  ASSERT_NE(found, nullptr);
  TFormState& form = found->Form();
  EXPECT_EQ(form.Caption, "QMakroPlayer action");
  EXPECT_EQ(form.ClientWidth, 524);
  EXPECT_EQ(form.ClientHeight, 169);
  EXPECT_EQ(form.DefaultButton, "BtOkay");
  EXPECT_EQ(form.CancelButton, "BtCancel");
  EXPECT_EQ(form.Get<TButtonState>("BtOkay").Caption, "&Ok");
  EXPECT_EQ(form.Get<TButtonState>("BtCancel").Caption, "&Cancel");
  EXPECT_EQ(form.Get<TEditState>("EdAction").Bounds.Width, 377);
  const auto& delay = form.Get<TSpinEditState>("EdDelay");
  // BtOkayClick puts this value in for a delay that is no number.
  EXPECT_EQ(delay.MinValue, 0);
  EXPECT_EQ(delay.MaxValue, 0) << "no limits";
  EXPECT_FALSE(found->IsShowing()) << "made hidden";
}

}  // namespace
