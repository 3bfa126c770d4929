// The redundancy settings in the setup program: the switch and the ordered
// hosts through the list frame, and the server dialog's search, whose
// answers come from a thread of the search's own; answers of an earlier
// search or after the wait stay out of the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/common/tests/form_checks.h"
#include "setup/connections/redundancy_dialog.h"
#include "setup/connections/redundancy_server_dialog.h"
#include "setup/connections/server_search.h"
#include "setup/connections/tests/connections_fixture.h"
#include "setup/shared/list_frame.h"

namespace {

// Answers from a thread of its own while the search waits; the wait itself
// is not spent.
class TThreadedSearch : public IServerSearch {
 public:
  struct TAnswer {
    std::string Host;
    int32_t High = 0;
    int32_t Low = 0;
    bool PreviousTag = false;  // carries the user value of the search before
  };

  // Answers come from another thread, but it is joined before the return, so they all fall within
  // the wait. The user value is saved only afterwards: during the answers m_previous still belongs
  // to the search before, which is what PreviousTag sends.
  bool GetServerList(TaviAPI_ServerListCallback callback, void* userData, int32_t waitMs) override {
    Waits.push_back(waitMs);
    // Runs on the caller's thread before the first answer, so a test can look at the dialog in the
    // middle of its search.
    if (WhileWaiting) WhileWaiting();
    std::thread answering([&] {
      for (const TAnswer& a : During) callback(a.PreviousTag ? m_previous : userData, a.Host.c_str(), a.High, a.Low);
    });
    answering.join();
    m_previous = userData;
    m_callback = callback;
    return true;
  }
  // An answer to the last search that comes after its wait.
  void AnswerLate(const std::string& host) {
    // By now m_previous holds the last search's own value. Callback and value exist only after a
    // search, so one must have run before this.
    std::thread late([&] { m_callback(m_previous, host.c_str(), 1, 1); });
    late.join();
  }

  std::vector<TAnswer> During;
  std::vector<int32_t> Waits;
  std::function<void()> WhileWaiting;

 private:
  void* m_previous = nullptr;
  TaviAPI_ServerListCallback m_callback = nullptr;
};

class Redundancy : public connections_test::TConnectionDialogTest {
 protected:
  // The base gets only the address here: search, as a member, is constructed after it and may not
  // be used before that.
  Redundancy() : TConnectionDialogTest(&search) {
    dialog = forms.FindAs<TTaviRedundancyDlg>(kRedundancyDialogName);
    server = forms.FindAs<TTaviRedundancyServerDlg>(kRedundancyServerDialogName);
  }

  // Gives the full name of a control or action inside the list frame, as the form knows it.
  static std::string Frame(const char* control) { return TTaviListView0::ControlName("EffectActionsLV", control); }
  // Reads the rows on screen and not the model, which gets the hosts only with OK.
  std::vector<std::string> Hosts() {
    std::vector<std::string> hosts;
    TListViewState& list = dialog->Frame().ListView();
    for (int i = 0; i < list.Count(); ++i) hosts.push_back(list.Item(i).Caption);
    return hosts;
  }
  // The redundancy dialog shown as the main form shows it, with the script in it.
  void Visit(std::function<void(TFormPresenter&)> script) {
    dialogs.ExpectModal(kRedundancyDialogName, std::move(script));
    ShowSetupDialog(kRedundancyDialogName);
  }

  TThreadedSearch search;
  TTaviRedundancyDlg* dialog = nullptr;
  TTaviRedundancyServerDlg* server = nullptr;
};

TEST_F(Redundancy, TheServerDialogSearchesOnceByItselfAndListsOnlyTheAnswersOfItsOwnWait) {
  Model().Redundancy.Hosts = {"alpha"};
  search.During = {{"srv4", 4, 2}, {"srv5", 5, 0}, {"able", 0, 7}};
  search.WhileWaiting = [this] {
    EXPECT_TRUE(server->Busy());
    EXPECT_FALSE(server->Form().Get<TButtonState>("BtnOk").Enabled);
    // The hook runs for the second search too, so this also shows that the rows of the first are
    // cleared before new answers arrive.
    EXPECT_EQ(server->Form().Get<TListViewState>("LvServers").Count(), 0);
  };
  Visit([this](TFormPresenter& f) {
    f.Form().Get<TListViewState>(Frame("ListView")).SelectOnly(&dialog->Frame().ListView().Item(0));
    dialogs.ExpectModal(kRedundancyServerDialogName, [this](TFormPresenter& s) {
      EXPECT_EQ(s.Form().Get<TEditState>("EdTaviServer").Text, "alpha");
      EXPECT_TRUE(s.Form().Control("RefreshTimer").Enabled);
      // Remembers how many cursor changes came before, so that only those of this search are
      // compared: on, then off.
      const size_t cursor = dialogs.CursorChanges().size();
      EXPECT_EQ(s.Form().Get<TTimerState>("RefreshTimer").Interval, 100);
      EXPECT_TRUE(s.Timer("RefreshTimer"));
      EXPECT_FALSE(s.Timer("RefreshTimer"));  // the search switched it off
      // The search ran once, with a wait of 2000 ms.
      EXPECT_EQ(search.Waits, (std::vector<int32_t>{2000}));
      // Sorted by name. 4 and 2 show as "4.2", while a zero in either number, as in 5 and 0 or 0
      // and 7, leaves the name alone.
      EXPECT_EQ(ListRows(s, "LvServers"), (std::vector<std::string>{"able", "srv4 | 4.2", "srv5"}));
      EXPECT_TRUE(s.Form().Get<TButtonState>("BtnOk").Enabled);
      EXPECT_EQ(std::vector<bool>(dialogs.CursorChanges().begin() + cursor, dialogs.CursorChanges().end()),
                (std::vector<bool>{true, false}));
      // An answer after the wait, and one of the search before, stay out.
      search.AnswerLate("late");
      // "old" carries the first search's user value, so it is dropped although it arrives during
      // the second wait.
      search.During = {{"old", 1, 1, true}, {"new", 3, 1}};
      s.Click("BtnRefresh");
      EXPECT_EQ(ListRows(s, "LvServers"), (std::vector<std::string>{"new | 3.1"}));
      EXPECT_EQ(search.Waits.size(), 2u);
      // The picked-up answers have no effect on the host after Cancel, so "alpha" is still in the
      // list.
      s.Click("BtnCancel");
    });
    f.Execute(Frame("Action_Edit"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"alpha"}));
    f.Click("BtnOk");
  });
  EXPECT_EQ(Model().Redundancy.Hosts, (std::vector<std::string>{"alpha"}));
}

TEST_F(Redundancy, EditingAHostSelectsItsAnswerInAnyCaseAndPickingARowTakesItsName) {
  Model().Redundancy.Hosts = {"SRV2", "other"};
  search.During = {{"srv1", 1, 0}, {"srv2", 2, 5}};
  Visit([this](TFormPresenter& f) {
    dialogs.ExpectModal(kRedundancyServerDialogName, [](TFormPresenter& s) {
      s.Timer("RefreshTimer");
      // The host "SRV2" matches the answer "srv2" regardless of case, and its row is selected.
      const TListItem* selected = s.Form().Get<TListViewState>("LvServers").Selected();
      ASSERT_NE(selected, nullptr);
      EXPECT_EQ(selected->Caption, "srv2");
      EXPECT_EQ(s.Form().ActiveControl, "LvServers");
      // OK with the row the search selected keeps the host's own spelling, "SRV2". Only a row
      // picked by the user replaces the name.
      s.Click("BtnOk");
    });
    f.Execute(Frame("Action_Edit"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"SRV2", "other"}));
    // A double click on an answer takes its name and presses OK.
    dialogs.ExpectModal(kRedundancyServerDialogName, [](TFormPresenter& s) {
      s.Timer("RefreshTimer");
      // Row 0 is "srv1". Picking it takes over the name, and the double click then closes the
      // dialog, so no OK click follows.
      s.SelectItem("LvServers", 0);
      s.DoubleClick("LvServers");
    });
    f.Execute(Frame("Action_Edit"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"srv1", "other"}));
    f.Click("BtnOk");
  });
  EXPECT_EQ(Model().Redundancy.Hosts, (std::vector<std::string>{"srv1", "other"}));
}

TEST_F(Redundancy, AddTakesTheTrimmedNameRefusesBlanksAndCancelLeavesTheList) {
  Model().Redundancy.Hosts = {"a"};
  Visit([this](TFormPresenter& f) {
    dialogs.ExpectModal(kRedundancyServerDialogName, [](TFormPresenter& s) { s.Click("BtnCancel"); });
    f.Execute(Frame("Action_Add"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"a"}));
    dialogs.ExpectModal(kRedundancyServerDialogName, [this](TFormPresenter& s) {
      // Adding starts with an empty field, unlike editing, which starts with the host's name.
      EXPECT_EQ(s.Form().Get<TEditState>("EdTaviServer").Text, "");
      s.Form().Get<TEditState>("EdTaviServer").Text = "   ";
      dialogs.ExpectMessage("TaviSet", "Server name cannot be empty!", ModalResult::Ok);
      s.Click("BtnOk");
      // Blanks alone count as empty, and the dialog stays open, so the same script can go on with
      // a proper name.
      ASSERT_TRUE(s.IsShowing());
      EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
      s.Form().Get<TEditState>("EdTaviServer").Text = "  backup.local ";
      s.Click("BtnOk");
    });
    f.Execute(Frame("Action_Add"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"a", "backup.local"}));
    f.Click("BtnOk");
  });
  EXPECT_EQ(Model().Redundancy.Hosts, (std::vector<std::string>{"a", "backup.local"}));
}

TEST_F(Redundancy, TheSwitchShowsTheListAndOkStoresBothEvenWhileTheListIsHidden) {
  Model().Redundancy.Active = true;
  Model().Redundancy.Hosts = {"a", "b", "c"};
  Visit([this](TFormPresenter& f) {
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("CbEnableRedundancy").Checked());
    EXPECT_TRUE(f.Form().Control("EffectActionsLV").Visible);
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"a", "b", "c"}));
    // The order after Move down and Move up is stored.
    dialog->Frame().ListView().SelectOnly(&dialog->Frame().ListView().Item(0));
    // Moving "a" down gives b, a, c. Row 2 is then "c", and moving it up gives b, c, a.
    f.Execute(Frame("Action_Down"));
    dialog->Frame().ListView().SelectOnly(&dialog->Frame().ListView().Item(2));
    f.Execute(Frame("Action_Up"));
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"b", "c", "a"}));
    f.Click("CbEnableRedundancy");
    EXPECT_FALSE(f.Form().Control("EffectActionsLV").Visible);
    // The switch is off and the list hidden, yet the new order is stored along with the switch.
    f.Click("BtnOk");
  });
  EXPECT_FALSE(Model().Redundancy.Active);
  EXPECT_EQ(Model().Redundancy.Hosts, (std::vector<std::string>{"b", "c", "a"}));

  // Every host removed: an empty list is stored.
  Visit([this](TFormPresenter& f) {
    EXPECT_FALSE(f.Form().Control("EffectActionsLV").Visible);
    TListViewState& list = dialog->Frame().ListView();
    // Selects all rows in the state itself. One YesToAll, asked for "b", then removes all three.
    for (int i = 0; i < list.Count(); ++i) list.Item(i).Selected = true;
    dialogs.ExpectMessage("", "Are you sure you want to remove b?", ModalResult::YesToAll);
    f.Execute(Frame("Action_Del"));
    EXPECT_EQ(list.Count(), 0);
    f.Click("BtnOk");
  });
  EXPECT_TRUE(Model().Redundancy.Hosts.empty());
}

}  // namespace
