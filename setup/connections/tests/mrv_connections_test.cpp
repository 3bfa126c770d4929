// The recording product's connections in the setup program: what the list
// shows of stored values and stores back, the connection dialog's proposals,
// checks, hour cells and encoded passwords, the dial-up action filter, the
// CPA grid, sorting and a visit thrown away by Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/cell_grid_state.h"
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_hour_cells.h"
#include "setup/connections/mrv_server_list.h"
#include "setup/connections/tests/connection_list_fixture.h"

namespace {

using connections_test::TScript;

class MrvConnections : public connections_test::TConnectionListTest {
 protected:
  MrvConnections() : TConnectionListTest(kMrvServerListName, kMrvConnectionDialogName) {}
  TTaviMrvServerSetupObject& Mrv() { return Model().MrvServers; }
  static TTaviMrvServerSetupEntry Entry(const std::string& alias, const std::string& host = "h",
                                        const std::string& password = "stored") {
    TTaviMrvServerSetupEntry entry;
    entry.Alias = alias;
    entry.Host = host;
    entry.User = "u";
    entry.Password = password;
    return entry;
  }
  static std::string Combo(TFormPresenter& f, const char* name) { return f.Form().Get<TComboBoxState>(name).Text; }
  static std::vector<std::string> Aliases(const TTaviMrvServerSetupObject& mrv) {
    std::vector<std::string> aliases;
    for (const auto& entry : mrv.Servers) aliases.push_back(entry.Alias);
    return aliases;
  }

  // Every connection's values in one line each.
  static std::string Summary(const TTaviMrvServerSetupObject& mrv) {
    std::string text;
    for (const auto& e : mrv.Servers)
      text += e.Alias + "|" + e.Host + "|" + e.User + "|" + e.Password + "|" + std::to_string(e.Enabled) + "|" +
              std::to_string(PackHourFlags(e.DialUpCPATimeSettings)) + "\n";
    return text;
  }

  test_support::ScopedEnv libraries{"HALCYRA_LIB_DIR", HALCYRA_TAVIMRV_DIR};
};

TEST_F(MrvConnections, StoredValuesShowAsTheNearestItemAndAreStoredAsItsValue) {
  Mrv().DialUpLimitTimeDepth = 300;
  Mrv().DialUpWorkerThreads = 50;
  Mrv().DialUpLimitActionCount = 2000;  // above every item: the first
  Mrv().DialUpCPAResponseWindow = 15000;
  Mrv().DialUpCPAThreshold = -1;  // unsigned: above every item
  TTaviMrvServerSetupEntry entry = Entry("M1");
  entry.DialUpKeepAliveTime = 45;
  entry.DialUpCPAConnectionInterval = 5400;
  Mrv().Servers = {entry};
  Visit([this](TFormPresenter& f) {
    EXPECT_EQ(Combo(f, "CbDialUpLimitTime"), "10 min");
    EXPECT_EQ(Combo(f, "CbDialUpWorkerThreads"), "5");
    EXPECT_EQ(Combo(f, "CbDialUpLimitActions"), "5");
    EXPECT_EQ(Combo(f, "CbDialUpResponseWindow"), "20 s");
    EXPECT_EQ(Combo(f, "CbDialUpAlarmThreshold"), "0");
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      EXPECT_EQ(Combo(d, "CbDialUpKeepAliveTimer"), "10 s");
      EXPECT_EQ(Combo(d, "CbDialUpCPAConnectionInterval"), "1 hour");
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.Click("BtnOk");
  });
  EXPECT_EQ(Mrv().DialUpLimitTimeDepth, 600);
  EXPECT_EQ(Mrv().DialUpWorkerThreads, 5);
  EXPECT_EQ(Mrv().DialUpLimitActionCount, 5);
  EXPECT_EQ(Mrv().DialUpCPAResponseWindow, 20000);
  ASSERT_EQ(Mrv().Servers.size(), 1u);
  EXPECT_EQ(Mrv().Servers[0].DialUpKeepAliveTime, 10);
  EXPECT_EQ(Mrv().Servers[0].DialUpCPAConnectionInterval, 3600);
  EXPECT_EQ(Mrv().Servers[0].Password, "stored");
}

TEST_F(MrvConnections, KeepAliveAndIntervalPositionsFollowTheTables) {
  struct {
    int32_t seconds;
    int index;
  } keepAlive[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {10, 3}, {11, 4}, {30, 5}, {31, 3}, {45, 3}};
  for (const auto& c : keepAlive) EXPECT_EQ(KeepAliveIndex(c.seconds), c.index) << c.seconds;
  struct {
    int32_t seconds;
    int index;
  } intervals[] = {{5400, 0}, {7199, 0}, {7200, 1}, {86400, 5}, {90000, 6}, {2419200, 11}, {99999999, 11}};
  for (const auto& c : intervals) EXPECT_EQ(CpaIntervalIndex(c.seconds), c.index) << c.seconds;
  EXPECT_EQ(KeepAliveSeconds(6), 10);
  EXPECT_EQ(CpaIntervalSeconds(12), 2419200);
}

TEST_F(MrvConnections, ANewConnectionProposesAFreeAliasAndTheDefaults) {
  struct {
    std::vector<const char*> existing;
    const char* proposed;
  } cases[] = {{{}, "MIRRANE"},
               {{"mirrane", "mirrane (1)"}, "MIRRANE (2)"},
               {{"Mirrane", "MIRRANE (1)"}, "MIRRANE (2)"},
               {{"mirrane (1)"}, "MIRRANE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    Mrv().Servers.clear();
    for (const char* alias : c.existing) Mrv().Servers.push_back(Entry(alias));
    Visit([&](TFormPresenter& f) {
      ExpectConnection([&](TFormPresenter& d) {
        EXPECT_EQ(d.Form().Get<TEditState>("EdAlias").Text, c.proposed);
        EXPECT_EQ(d.Form().Get<TEditState>("EdHost").Text, "localhost");
        EXPECT_TRUE(d.Form().Get<TCheckBoxState>("cbEnabled").Checked());
        EXPECT_TRUE(d.Form().Get<TCheckBoxState>("CbDialUpKeepAlive").Checked());
        EXPECT_FALSE(d.Form().Get<TCheckBoxState>("CbDialUpConnection").Checked());
        EXPECT_EQ(Combo(d, "CbDialUpKeepAliveTimer"), "10 s");
        EXPECT_EQ(Combo(d, "CbDialUpCPAConnectionInterval"), "1 hour");
        FillNew(d, d.Form().Get<TEditState>("EdAlias").Text, "pw");
        d.Click("btnOk");
      });
      f.Click("BtnAdd");
      f.Click("BtnOk");
    });
    const auto& added = Mrv().Servers;
    auto it = std::find_if(added.begin(), added.end(), [&](const auto& e) { return e.Alias == c.proposed; });
    ASSERT_NE(it, added.end());
    EXPECT_EQ(it->DialUpCPAConnectionInterval, 3600);
    EXPECT_EQ(it->DialUpKeepAliveTime, 10);
    EXPECT_EQ(PackHourFlags(it->DialUpCPATimeSettings), 0xFFFFFF);
    EXPECT_TRUE(it->Enabled);
  }
}

TEST_F(MrvConnections, TheConnectionDialogChecksInItsOrder) {
  Mrv().Servers = {Entry("first"), Entry("Second")};
  ExpectChecksInOrder(10550);
  EXPECT_EQ(TaviSetString(10550), "Such an alias does already exist!\nPlease select unique alias!");
}

TEST_F(MrvConnections, PasswordsAreStoredEncodedAndKeptWhileUntouched) {
  Mrv().Servers = {Entry("Kept", "h", "M1:b2xk")};
  struct {
    const char* typed;  // nullptr: the placeholder is left alone
    const char* stored;
  } edits[] = {{nullptr, "M1:b2xk"}, {"********", "M1:b2xk"}, {"neu", "M1:bmV1"}};
  for (const auto& c : edits) {
    SCOPED_TRACE(c.stored);
    Mrv().Servers[0].Password = "M1:b2xk";
    Visit([&](TFormPresenter& f) {
      f.SelectItem("lvServerList", 0);
      ExpectConnection([&](TFormPresenter& d) {
        EXPECT_EQ(d.Form().Get<TEditState>("EdPassword").Text, "********");
        EXPECT_EQ(d.Form().Get<TEditState>("EdVerify").Text, "********");
        EXPECT_EQ(d.Form().Get<TEditState>("EdPassword").PasswordChar, '*');
        if (c.typed != nullptr) {
          Set(d, "EdPassword", c.typed);
          Set(d, "EdVerify", c.typed);
        }
        d.Click("btnOk");
      });
      f.Click("BtnEdit");
      f.Click("BtnOk");
    });
    EXPECT_EQ(Mrv().Servers[0].Password, c.stored);
  }
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "New", "geheim");
      d.Click("btnOk");
    });
    f.Click("BtnAdd");
    f.Click("BtnOk");
  });
  ASSERT_EQ(Aliases(Mrv()), (std::vector<std::string>{"Kept", "New"}));
  EXPECT_EQ(Mrv().Servers[1].Password, "M1:Z2VoZWlt");
}

TEST_F(MrvConnections, WithoutTheBridgeLibraryAPasswordIsNotStored) {
  shell_test::TTemporaryFolder empty;
  test_support::ScopedEnv none("HALCYRA_LIB_DIR", empty.File(""));
  Mrv().Servers = {Entry("Old", "h", "M1:b2xk")};
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "New", "geheim");
      d.Click("btnOk");
    });
    dialogs.ExpectMessage("TaviSet", TaviSetString(10556), ModalResult::Ok);
    f.Click("BtnAdd");
    EXPECT_EQ(Rows(f).Count(), 1);
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      Set(d, "EdHost", "changed");
      Set(d, "EdPassword", "other");
      Set(d, "EdVerify", "other");
      d.Click("btnOk");
    });
    dialogs.ExpectMessage("TaviSet", TaviSetString(10556), ModalResult::Ok);
    f.Click("BtnEdit");
    f.Click("BtnOk");
  });
  ASSERT_EQ(Mrv().Servers.size(), 1u);
  EXPECT_EQ(Mrv().Servers[0].Host, "h");
  EXPECT_EQ(Mrv().Servers[0].Password, "M1:b2xk");
}

TEST_F(MrvConnections, HourCellsShowTheirStateAndPaintOnlyWhileTheCpaCheckIsOn) {
  TTaviMrvServerSetupEntry entry = Entry("Dial");
  entry.DialUpConnection = true;
  entry.DialUpCPAConnection = true;
  entry.DialUpCPATimeSettings = SpreadHourFlags(0x000101);  // hours 0 and 8
  Mrv().Servers = {entry};
  Visit([&](TFormPresenter& f) {
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      auto& cells = d.Form().Get<TCellGridState>("HourCells");
      auto colours = [&cells](std::initializer_list<int> hours) {
        std::vector<TColour> got;
        for (int h : hours) got.push_back(cells.CellColour(h, 0));
        return got;
      };
      EXPECT_EQ(colours({0, 1, 8, 9}),
                (std::vector<TColour>{TColour::Lime, TColour::White, TColour::Lime, TColour::Gray}));
      EXPECT_EQ(cells.CellHint(9, 0), "09:00 - 09:59");
      d.Click("CbDialUpConnection");  // cleared
      EXPECT_FALSE(d.Form().Get<TCheckBoxState>("CbDialUpCPAConnection").Enabled);
      EXPECT_FALSE(d.Form().Get<TComboBoxState>("CbDialUpKeepAliveTimer").Enabled);
      EXPECT_EQ(colours({0, 1, 8, 9}),
                (std::vector<TColour>{TColour::Green, TColour::ButtonFace, TColour::Green, TColour::ButtonFace}));
      d.MouseDown("HourCells", TMouseButton::Left, {1, 0});
      d.MouseUp("HourCells", TMouseButton::Left, {1, 0});
      EXPECT_EQ(PackHourFlags(static_cast<TMrvConnectionDlg&>(d).ReadHourCells()), 0x000101);
      d.Click("CbDialUpConnection");  // checked again
      EXPECT_EQ(colours({0, 1, 8, 9}),
                (std::vector<TColour>{TColour::Lime, TColour::White, TColour::Lime, TColour::Gray}));
      // Left drag from 2 to 4 sets, right press on 0 clears.
      d.MouseDown("HourCells", TMouseButton::Left, {2, 0});
      d.MouseMove("HourCells", {3, 0});
      d.MouseMove("HourCells", {4, 0});
      d.MouseUp("HourCells", TMouseButton::Left, {4, 0});
      d.MouseDown("HourCells", TMouseButton::Right, {0, 0});
      d.MouseUp("HourCells", TMouseButton::Right, {0, 0});
      EXPECT_EQ(PackHourFlags(static_cast<TMrvConnectionDlg&>(d).ReadHourCells()), 0x00011C);
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.Click("BtnOk");
  });
  EXPECT_EQ(PackHourFlags(Mrv().Servers[0].DialUpCPATimeSettings), 0x00011C);
}

TEST_F(MrvConnections, EmptyHourSetsAreStoredFull) {
  Mrv().Servers = {Entry("One")};
  Mrv().Servers[0].DialUpConnection = true;
  Mrv().Servers[0].DialUpCPAConnection = true;
  for (auto& day : Mrv().DialUpCPADays) day = SpreadHourFlags(0);
  Mrv().DialUpCPADays[2] = SpreadHourFlags(0x10);  // Wednesday 4:00
  Visit([&](TFormPresenter& f) {
    auto& grid = f.Form().Get<TCellGridState>("CpaCells");
    EXPECT_EQ(grid.CellColour(4, 2), TColour::Lime);
    f.Click("LbMi");  // "We" with a cell set: the day is cleared
    EXPECT_EQ(grid.CellColour(4, 2), HourCellColour(4));
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      for (int h = 0; h < 24; ++h) {
        d.MouseDown("HourCells", TMouseButton::Right, {h, 0});
        d.MouseUp("HourCells", TMouseButton::Right, {h, 0});
      }
      EXPECT_EQ(PackHourFlags(static_cast<TMrvConnectionDlg&>(d).ReadHourCells()), 0);
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.Click("BtnOk");
  });
  EXPECT_EQ(PackHourFlags(Mrv().Servers[0].DialUpCPATimeSettings), 0xFFFFFF);
  for (const auto& day : Mrv().DialUpCPADays) EXPECT_EQ(PackHourFlags(day), 0xFFFFFF);

  // Monday is row 0: painted there, it is stored in the first day.
  Visit([&](TFormPresenter& f) {
    for (const char* day : {"LbMo", "LbDi", "LbMi", "LbDo", "LbFr", "LbSa", "LbSo"}) f.Click(day);  // all set: cleared
    f.MouseDown("CpaCells", TMouseButton::Left, {7, 0});
    f.MouseUp("CpaCells", TMouseButton::Left, {7, 0});
    f.Click("BtnOk");
  });
  EXPECT_EQ(PackHourFlags(Mrv().DialUpCPADays[0]), 0x80);
  for (int day = 1; day < 7; ++day) EXPECT_EQ(PackHourFlags(Mrv().DialUpCPADays[day]), 0) << day;
}

TEST_F(MrvConnections, UncheckedActionsAreTheFilteredOnes) {
  TMrvServerList list(forms, [this] { return &Model(); },
                      [] { return std::vector<TMrvActionEntry>{{"Alarm", 7}, {"Reset", 3}, {"Move", 12}}; }, {});
  Mrv().DialUpActions = {3};
  list.BeginShow(true);
  auto& actions = list.Form().Get<TListViewState>("LvDialUpActions");
  ASSERT_EQ(actions.Count(), 3);
  EXPECT_EQ(actions.Item(0).Caption, "Alarm");  // catalogue order
  EXPECT_TRUE(actions.Item(0).Checked);
  EXPECT_FALSE(actions.Item(1).Checked);
  actions.Item(2).Checked = false;
  list.Click("BtnOk");
  EXPECT_EQ(Mrv().DialUpActions, (std::set<int32_t>{3, 12}));
  list.BeginShow(true);
  for (int i = 0; i < actions.Count(); ++i) actions.Item(i).Checked = true;
  list.Click("BtnOk");
  EXPECT_TRUE(Mrv().DialUpActions.empty());
}

TEST_F(MrvConnections, CancelKeepsTheSetupAndOkStoresInListOrder) {
  Mrv().Servers = {Entry("beta", "h2"), Entry("Alpha", "h3"), Entry("gamma", "h1")};
  const std::string before = Summary(Mrv());
  Visit([&](TFormPresenter& f) {
    ExpectConnection([](TFormPresenter& d) {
      FillNew(d, "Delta", "p");
      d.Click("btnOk");
    });
    f.Click("BtnAdd");
    f.SelectItem("lvServerList", 0);
    ExpectConnection([](TFormPresenter& d) {
      Set(d, "EdHost", "changed");
      d.Click("btnOk");
    });
    f.Click("BtnEdit");
    f.SelectItem("lvServerList", 1);
    f.Click("BtnRemove");
    f.Click("BtnCancel");
  });
  EXPECT_EQ(Summary(Mrv()), before);

  Visit([](TFormPresenter& f) { f.Click("BtnOk"); });
  EXPECT_EQ(Aliases(Mrv()), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  Visit([](TFormPresenter& f) {
    f.ColumnClick("lvServerList", 1);  // by host
    f.Click("BtnOk");
  });
  EXPECT_EQ(Aliases(Mrv()), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
}

TEST_F(MrvConnections, TheListShowsItsPagesColumnsAndMarks) {
  TTaviMrvServerSetupEntry off = Entry("Off");
  off.Enabled = false;
  TTaviMrvServerSetupEntry dial = Entry("Dial");
  dial.DialUpConnection = true;
  Mrv().Servers = {off, dial, Entry("Plain")};
  Visit([](TFormPresenter& f) {
    const auto& list = Rows(f);
    ASSERT_EQ(list.Columns.size(), 11u);
    EXPECT_EQ(list.Columns[2].Caption, "Login user");
    for (size_t c = 3; c < list.Columns.size(); ++c) EXPECT_EQ(list.Columns[c].Width, 0) << c;
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0).Caption, "Dial");
    EXPECT_EQ(list.Item(0).StateIndex, 1);
    EXPECT_EQ(list.Item(1).StateIndex, -1);
    EXPECT_EQ(list.Item(2).StateIndex, 0);
    EXPECT_EQ(list.Item(2).SubItems.size(), size_t{MrvRowValues});
    f.Click("BtnCancel");
  });
}

}  // namespace
