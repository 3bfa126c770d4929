// The newer platform's connections in the setup program: the proposed alias,
// the connection dialog's checks, passwords in the stored form of the real
// libTaviPlavik.so (kept while untouched, a failed encoding changing no row),
// the list's columns, marks and keys, and what OK and Cancel leave.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/library_loader.h"
#include "setup/connections/bridge_passwords.h"
#include "setup/connections/plavik_connection_dialog.h"
#include "setup/connections/plavik_server_list.h"
#include "setup/connections/tests/connection_list_fixture.h"

namespace {

// The stored form straight from the library's export, with the program's buffer.
std::string LibraryEncoding(const std::string& password) {
  void* module = compat::LoadLibrary("libTaviPlavik.so");
  if (module == nullptr) return "<no library>";
  bool (*encode)(const char*, char*, int32_t) = nullptr;
  if (!compat::BindSymbol(module, "TaviPlavikEncodePass", encode)) return "<no export>";
  char stored[1024] = {};
  if (!encode(password.c_str(), stored, sizeof stored)) return "<failed>";
  return stored;
}

class PlavikConnections : public connections_test::TConnectionListTest {
 protected:
  PlavikConnections() : TConnectionListTest(kPlavikServerListName, kPlavikConnectionDialogName) {}
  std::vector<TTaviPlavikServerSetupEntry>& Servers() { return Model().PlavikServers.Servers; }
  static TTaviPlavikServerSetupEntry Entry(const std::string& alias, const std::string& host = "h",
                                           const std::string& password = "stored") {
    return TTaviPlavikServerSetupEntry{alias, host, "u", password, false, false, true};
  }
  // Every connection's values in one line each.
  std::string Summary() {
    std::string text;
    for (const auto& e : Servers())
      text += e.Alias + "|" + e.Host + "|" + e.User + "|" + e.Password + "|" + std::to_string(e.DeactivateLiveCheck) +
              std::to_string(e.DeactivateEcho) + std::to_string(e.Enabled) + "\n";
    return text;
  }

  test_support::ScopedEnv libraries{"HALCYRA_LIB_DIR", HALCYRA_TAVIPLAVIK_DIR};
};

TEST_F(PlavikConnections, ANewConnectionProposesAFreeAliasAndTheDefaults) {
  struct {
    std::vector<const char*> existing;
    const char* proposed;
  } cases[] = {{{}, "Plavik"},
               {{"Plavik"}, "Plavik (1)"},
               {{"PLAVIK", "plavik (1)"}, "Plavik (2)"},
               {{"Plavik (1)"}, "Plavik"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    Servers().clear();
    for (const char* alias : c.existing) Servers().push_back(Entry(alias));
    Visit([&](TFormPresenter& f) {
      ExpectConnection([&](TFormPresenter& d) {
        EXPECT_EQ(d.Form().Caption, "Plavik connection");
        EXPECT_EQ(Text(d, "EdAlias"), c.proposed);
        EXPECT_EQ(Text(d, "EdHost"), "localhost");
        EXPECT_EQ(Text(d, "EdUser"), "");
        EXPECT_EQ(Text(d, "EdPassword"), "");
        EXPECT_EQ(Text(d, "EdVerify"), "");
        EXPECT_EQ(d.Form().Get<TEditState>("EdVerify").PasswordChar, '*');
        EXPECT_TRUE(Checked(d, "cbEnabled"));
        EXPECT_FALSE(Checked(d, "cbLiveCheck"));
        EXPECT_FALSE(Checked(d, "cbSentEcho"));
        d.Click("Button2");
      });
      f.Click("BtnAdd");
      EXPECT_EQ(Rows(f).Count(), static_cast<int>(c.existing.size()));
      f.Click("BtnCancel");
    });
  }
}

TEST_F(PlavikConnections, TheConnectionDialogChecksInItsOrder) {
  Servers() = {Entry("first"), Entry("Second")};
  ExpectChecksInOrder(10570);
  const char* texts[] = {"Such an alias does already exist!\nPlease select unique alias!",
                         "Alias name cannot be empty!",
                         "User name cannot be empty!",
                         "Host name cannot be empty!",
                         "Password is not verified!",
                         "Password is empty! Continue anyway?"};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(TaviSetString(10570 + i), texts[i]);
  // Accepting an empty password stores its stored form.
  Visit([&](TFormPresenter& f) {
    f.SelectItem("lvServerList", 1);
    ExpectConnection([&](TFormPresenter& d) {
      Set(d, "EdPassword", "");
      Set(d, "EdVerify", "");
      dialogs.ExpectMessage("TaviSet", TaviSetString(10575), ModalResult::Yes);
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.Click("BtnOk");
  });
  EXPECT_EQ(Servers()[1].Password, LibraryEncoding(""));
}

TEST_F(PlavikConnections, PasswordsAreTheLibrarysStoredFormAndKeptWhileUntouched) {
  const std::string typed = LibraryEncoding("neu");
  ASSERT_EQ(typed.front(), 'N') << typed;
  struct {
    const char* typed;  // nullptr: the placeholder is left alone
    std::string stored;
  } edits[] = {{nullptr, "Nstored"}, {"********", "Nstored"}, {"neu", typed}};
  Servers() = {Entry("Kept", "h", "Nstored")};
  for (const auto& c : edits) {
    SCOPED_TRACE(c.stored);
    Servers()[0].Password = "Nstored";
    Visit([&](TFormPresenter& f) {
      f.SelectItem("lvServerList", 0);
      ExpectConnection([&](TFormPresenter& d) {
        EXPECT_EQ(Text(d, "EdPassword"), "********");
        EXPECT_EQ(Text(d, "EdVerify"), "********");
        if (c.typed != nullptr) {
          Set(d, "EdPassword", c.typed);
          Set(d, "EdVerify", c.typed);
        }
        d.Click("btnOk");
      });
      f.Click("BtnEdit");
      f.Click("BtnOk");
    });
    EXPECT_EQ(Servers()[0].Password, c.stored);
  }
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "New", "geheim");
      d.Click("btnOk");
    });
    f.Click("BtnAdd");
    f.Click("BtnOk");
  });
  ASSERT_EQ(Servers().size(), 2u);
  EXPECT_EQ(Servers()[1].Alias, "New");
  EXPECT_EQ(Servers()[1].Password, LibraryEncoding("geheim"));
  EXPECT_NE(Servers()[1].Password, Servers()[0].Password);
}

TEST_F(PlavikConnections, APasswordThatCannotBeEncodedChangesNoRow) {
  // The library's stored form has a fixed length: a buffer of exactly that
  // many bytes leaves no room for the NUL, so the export refuses as it does
  // for a form of 1024 characters in the program's buffer.
  const size_t length = LibraryEncoding("geheim").size();
  ASSERT_LT(length, kPlavikPasswordBuffer);
  EXPECT_EQ(EncodePlavikPassword("geheim", length), std::nullopt);
  EXPECT_EQ(EncodePlavikPassword("geheim", length + 1), LibraryEncoding("geheim"));
  EXPECT_EQ(EncodePlavikPassword("geheim"), LibraryEncoding("geheim"));

  Servers() = {Entry("Old", "h", "Nstored")};
  TPlavikServerListDlg list(forms, [this] { return &Model(); },
                            [length](const std::string& password) { return EncodePlavikPassword(password, length); });
  dialogs.ExpectModal(kPlavikServerListName, [&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "New", "geheim");
      d.Click("btnOk");
    });
    dialogs.ExpectMessage("TaviSet", "The password could not be encoded.", ModalResult::Ok);
    f.Click("BtnAdd");
    EXPECT_EQ(Rows(f).Count(), 1);
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      Set(d, "EdHost", "changed");
      Set(d, "EdPassword", "other");
      Set(d, "EdVerify", "other");
      d.Click("btnOk");
    });
    dialogs.ExpectMessage("TaviSet", "The password could not be encoded.", ModalResult::Ok);
    f.Click("BtnEdit");
    EXPECT_EQ(Rows(f).Item(0).SubItems[PlavikHost], "h");
    f.Click("BtnOk");
  });
  EXPECT_EQ(DialogServices().ShowModal(list), ModalResult::Ok);
  ASSERT_EQ(Servers().size(), 1u);
  EXPECT_EQ(Servers()[0].Host, "h");
  EXPECT_EQ(Servers()[0].Password, "Nstored");
}

TEST_F(PlavikConnections, WithoutTheLibraryAPasswordIsNotStored) {
  shell_test::TTemporaryFolder empty;
  test_support::ScopedEnv none("HALCYRA_LIB_DIR", empty.File(""));
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "New", "geheim");
      d.Click("btnOk");
    });
    dialogs.ExpectMessage("TaviSet", TaviSetString(10556), ModalResult::Ok);
    f.Click("BtnAdd");
    EXPECT_EQ(Rows(f).Count(), 0);
    f.Click("BtnOk");
  });
  EXPECT_TRUE(Servers().empty());
}

TEST_F(PlavikConnections, TheListShowsSixColumnsTheValuesAndTheEnabledMark) {
  TTaviPlavikServerSetupEntry off = Entry("Off", "h1", "Noff");
  off.Enabled = false;
  off.DeactivateEcho = true;
  TTaviPlavikServerSetupEntry on = Entry("On", "h2", "Non");
  on.DeactivateLiveCheck = true;
  Servers() = {on, off};
  for (int visit = 0; visit < 2; ++visit) {
    Visit([](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Caption, "Plavik connections");
      auto& list = Rows(f);
      ASSERT_EQ(list.Columns.size(), 6u);
      const char* captions[] = {"Alias name", "Server host", "Login user", "Password", "Disable LiveCheck",
                                "Disable Echo"};
      for (size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(list.Columns[c].Caption, captions[c]);
        EXPECT_EQ(list.Columns[c].Width, c < 3 ? 190 : 0) << c;
      }
      list.Columns[5].Width = 80;  // hidden again at the next opening
      const auto& pages = f.Form().Get<TPageControlState>("PageControl");
      EXPECT_EQ(pages.ActivePage, 0);
      for (const char* button : {"BtnAdd", "BtnEdit", "BtnRemove"})
        EXPECT_TRUE(f.Form().Get<TButtonState>(button).Visible) << button;
      ASSERT_EQ(list.Count(), 2);
      EXPECT_EQ(list.Item(0).Caption, "Off");
      EXPECT_EQ(list.Item(0).SubItems, (std::vector<std::string>{"h1", "u", "Noff", "0", "1"}));
      EXPECT_EQ(list.Item(0).StateIndex, -1);
      EXPECT_EQ(list.Item(1).SubItems, (std::vector<std::string>{"h2", "u", "Non", "1", "0"}));
      EXPECT_EQ(list.Item(1).StateIndex, 0);
      f.Click("BtnCancel");
    });
  }
}

TEST_F(PlavikConnections, KeysAndDoubleClicksAddEditAndRemove) {
  Servers() = {Entry("A"), Entry("B")};
  Visit([&](TFormPresenter& f) {
    int key = VirtualKey::Insert;
    int character = 0;
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "C", "p");
      d.Click("btnOk");
    });
    f.Key("lvServerList", key, character);
    EXPECT_EQ(key, 0);
    ASSERT_EQ(Rows(f).Count(), 3);
    f.SelectItem("lvServerList", 0);
    key = VirtualKey::Return;
    ExpectConnection([](TFormPresenter& d) {
      EXPECT_EQ(Text(d, "EdAlias"), "A");
      Set(d, "EdAlias", "D");
      d.Click("btnOk");
    });
    f.Key("lvServerList", key, character);
    EXPECT_EQ(Rows(f).Item(2).Caption, "D");  // sorted again
    f.SelectItem("lvServerList", 0);
    key = VirtualKey::Delete;
    f.Key("lvServerList", key, character);
    ASSERT_EQ(Rows(f).Count(), 2);
    EXPECT_EQ(Rows(f).Item(0).Caption, "C");
    ExpectConnection([](TFormPresenter& d) {
      EXPECT_EQ(Text(d, "EdAlias"), "C");
      d.Click("Button2");
    });
    f.SelectItem("lvServerList", 0);
    f.DoubleClick("lvServerList");
    f.Click("BtnOk");
  });
  ASSERT_EQ(Servers().size(), 2u);
  EXPECT_EQ(Servers()[0].Alias, "C");
  EXPECT_EQ(Servers()[1].Alias, "D");
}

TEST_F(PlavikConnections, OkStoresTheRowsInListOrderAndCancelKeepsTheSetup) {
  Servers() = {Entry("beta", "h2"), Entry("Alpha", "h3"), Entry("gamma", "h1")};
  const std::string before = Summary();
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "Delta", "p");
      d.Click("btnOk");
    });
    f.Click("BtnAdd");
    f.SelectItem("lvServerList", 0);
    f.Click("BtnRemove");
    f.Click("BtnCancel");
  });
  EXPECT_EQ(Summary(), before);

  Visit([&](TFormPresenter& f) {
    f.SelectItem("lvServerList", 1);  // beta
    ExpectConnection([](TFormPresenter& d) {
      EXPECT_FALSE(Checked(d, "cbSentEcho"));
      d.Click("cbSentEcho");
      d.Click("cbEnabled");
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.ColumnClick("lvServerList", 1);  // by host
    f.Click("BtnOk");
  });
  EXPECT_EQ(Summary(), "gamma|h1|u|stored|001\nbeta|h2|u|stored|010\nAlpha|h3|u|stored|001\n");
}

}  // namespace
