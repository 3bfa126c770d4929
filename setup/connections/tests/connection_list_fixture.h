// What the tests of the products' connection lists share: a visit of the
// list as the main form shows it, the connection dialog shown next, the
// fields of that dialog, and the dialog's checks of OK in their order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "setup/connections/tests/connections_fixture.h"
#include "setup/toolkit/taviset_string.h"

namespace connections_test {

using TScript = std::function<void(TFormPresenter&)>;

class TConnectionListTest : public TConnectionDialogTest {
 protected:
  TConnectionListTest(const char* listForm, const char* connectionForm)
      : m_listForm(listForm), m_connectionForm(connectionForm) {}

  // The setup as arranged is committed (a Cancel goes back to it), then the
  // list shows; the script acts in it.
  void Visit(TScript script) {
    manager.Commit();
    dialogs.ExpectModal(m_listForm, std::move(script));
    ShowSetupDialog(m_listForm);
  }
  // The connection dialog shown next; its script ends with OK unless it closed it.
  void ExpectConnection(TScript script) { dialogs.ExpectModal(m_connectionForm, std::move(script)); }
  static TListViewState& Rows(TFormPresenter& f) { return f.Form().Get<TListViewState>("lvServerList"); }
  static const std::string& Text(TFormPresenter& f, const char* edit) { return f.Form().Get<TEditState>(edit).Text; }
  static void Set(TFormPresenter& f, const char* edit, const std::string& text) {
    f.Form().Get<TEditState>(edit).Text = text;
  }
  static bool Checked(TFormPresenter& f, const char* box) { return f.Form().Get<TCheckBoxState>(box).Checked(); }
  static void FillNew(TFormPresenter& f, const std::string& alias, const std::string& password) {
    Set(f, "EdAlias", alias);
    Set(f, "EdUser", "user");
    Set(f, "EdPassword", password);
    Set(f, "EdVerify", password);
  }

  // With the rows "first" and "Second" in the setup: the checks of OK when
  // "Second" is edited, in their order, with the six messages from first.
  void ExpectChecksInOrder(uint32_t first) {
    struct {
      const char* name;
      const char* alias;
      const char* user;
      const char* host;
      const char* password;
      const char* verify;
      int refusal;  // the message after first; -1 none
    } cases[] = {
        {"other row's alias in other capitals", "FIRST", "u", "h", "********", "********", 0},
        {"own alias kept", "Second", "u", "h", "********", "********", -1},
        {"own alias in other capitals", "SECOND", "u", "h", "********", "********", -1},
        {"empty alias before the rest", "", "", "", "", "x", 1},
        {"empty user before the host", "Second", "", "", "", "x", 2},
        {"empty host", "Second", "u", "", "********", "********", 3},
        {"blank host counts as filled", "Second", "u", " ", "********", "********", -1},
        {"only the first password changed", "Second", "u", "h", "x", "********", 4},
        {"passwords differ in capitals", "Second", "u", "h", "x", "X", 4},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Visit([&](TFormPresenter& f) {
        f.SelectItem("lvServerList", 1);
        ASSERT_EQ(Rows(f).Selected()->Caption, "Second");
        ExpectConnection([&](TFormPresenter& d) {
          Set(d, "EdAlias", c.alias);
          Set(d, "EdUser", c.user);
          Set(d, "EdHost", c.host);
          Set(d, "EdPassword", c.password);
          Set(d, "EdVerify", c.verify);
          if (c.refusal >= 0) {
            dialogs.ExpectMessage("TaviSet", TaviSetString(first + static_cast<uint32_t>(c.refusal)), ModalResult::Ok);
            d.Click("btnOk");
            EXPECT_EQ(d.ModalResult(), ModalResult::None);
            d.Click("Button2");
          } else {
            d.Click("btnOk");
          }
        });
        f.Click("BtnEdit");
        f.Click("BtnCancel");
      });
    }
    // Both passwords empty: a question; only Yes accepts.
    Visit([&](TFormPresenter& f) {
      f.SelectItem("lvServerList", 1);
      ExpectConnection([&](TFormPresenter& d) {
        Set(d, "EdPassword", "");
        Set(d, "EdVerify", "");
        for (int answer : {ModalResult::No, ModalResult::Cancel}) {
          dialogs.ExpectMessage("TaviSet", TaviSetString(first + 5), answer);
          d.Click("btnOk");
          EXPECT_EQ(d.ModalResult(), ModalResult::None);
        }
        dialogs.ExpectMessage("TaviSet", TaviSetString(first + 5), ModalResult::Yes);
        d.Click("btnOk");
        EXPECT_EQ(d.ModalResult(), ModalResult::Ok);
      });
      f.Click("BtnEdit");
      f.Click("BtnCancel");
    });
  }

 private:
  const char* m_listForm;
  const char* m_connectionForm;
};

}  // namespace connections_test
