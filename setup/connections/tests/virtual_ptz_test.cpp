// The virtual PTZ channel table of the setup program: what a showing builds
// from the map, the output cells' check, the refusal of a channel another
// row holds, Add and Remove, and what OK and Cancel leave in the map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/common/string_grid_state.h"
#include "setup/connections/tests/connections_fixture.h"
#include "setup/connections/virtual_ptz_dialog.h"

namespace {

using TScript = std::function<void(TFormPresenter&)>;
using TRows = std::vector<std::pair<std::string, std::string>>;
constexpr char kTable[] = "vlZuordnung";

class VirtualPtz : public connections_test::TConnectionDialogTest {
 protected:
  std::map<int32_t, int32_t>& Map() { return Model().VirtualPTZ.Channels; }
  // The setup as arranged is committed, then the dialog shows as the main form shows it.
  void Visit(TScript script) {
    manager.Commit();
    dialogs.ExpectModal(kVirtualPtzDialogName, std::move(script));
    ShowSetupDialog(kVirtualPtzDialogName);
  }
  static TStringGridState& Table(TFormPresenter& f) { return f.Form().Get<TStringGridState>(kTable); }
  // The data rows, from row 1.
  static TRows Rows(TFormPresenter& f) {
    TRows rows;
    const auto& table = Table(f);
    for (int row = 1; row < table.RowCount(); ++row) rows.emplace_back(table.Cell(0, row), table.Cell(1, row));
    return rows;
  }
  // The user types the texts into row's two cells, moving on through them.
  static void TypeRow(TFormPresenter& f, int row, const std::string& channel, const std::string& output) {
    ASSERT_TRUE(f.SelectCell(kTable, 0, row) || (Table(f).Col == 0 && Table(f).Row == row));
    f.LeaveCell(kTable, 0, row, channel);
    ASSERT_TRUE(f.SelectCell(kTable, 1, row));
    f.LeaveCell(kTable, 1, row, output);
  }
};

TEST_F(VirtualPtz, AnEmptyMapShowsOneEmptyRowAndOkWithItStoresAnEmptyMap) {
  Map() = {{1, 1}};
  Visit([](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Caption, "Mirrane/Plavik virtual PTZ channels");
    const auto& table = Table(f);
    EXPECT_EQ(table.Cell(0, 0), "Mirrane/Plavik channel");
    EXPECT_EQ(table.Cell(1, 0), "Halcyra video output");
    EXPECT_EQ(table.ColWidths, (std::vector<int>{150, 293}));
    EXPECT_EQ(table.FixedRows, 1);
    EXPECT_EQ(table.FixedCols, 0);
    f.Click("BtnCancel");
  });
  Map().clear();
  Visit([](TFormPresenter& f) {
    EXPECT_EQ(Rows(f), (TRows{{"", ""}}));
    EXPECT_EQ(Table(f).Row, 1);
    f.Click("BtnOk");
  });
  EXPECT_TRUE(Map().empty());
}

TEST_F(VirtualPtz, PairsShowInAscendingChannelOrderAndEachShowingStartsAgain) {
  Map() = {{7, 3}, {2, 5}};
  Visit([](TFormPresenter& f) {
    EXPECT_EQ(Rows(f), (TRows{{"2", "5"}, {"7", "3"}}));
    EXPECT_EQ(Table(f).Row, 1);
    f.SelectCell(kTable, 0, 2);
    f.Click("BtnAdd");
    TypeRow(f, 3, "9", "9");
    f.Click("BtnCancel");
  });
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{2, 5}, {7, 3}}));
  Visit([](TFormPresenter& f) {
    EXPECT_EQ(Rows(f), (TRows{{"2", "5"}, {"7", "3"}}));
    EXPECT_EQ(Table(f).Row, 1);
    f.Click("BtnCancel");
  });
}

TEST_F(VirtualPtz, AnOutputThatIsNoNumberIsClearedWhenItsCellIsLeft) {
  struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"abc", ""},     {"12", "12"},     {" -4 ", " -4 "}, {"+7", "+7"}, {"", ""},
               {"1e3", ""},     {"0x10", ""},     {"2147483647", "2147483647"},
               {"2147483648", ""}, {"-2147483648", "-2147483648"}, {"- 1", ""}, {"-", ""}};
  Visit([&](TFormPresenter& f) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      TypeRow(f, 1, "1", c.typed);
      f.SelectCell(kTable, 0, 1);
      EXPECT_EQ(Table(f).Cell(1, 1), c.kept);
    }
    // The channel column is not checked when it is left; leaving the grid checks an output.
    TypeRow(f, 1, "abc", "x");
    f.Focus("BtnOk");
    EXPECT_EQ(Rows(f), (TRows{{"abc", ""}}));
    f.Click("BtnCancel");
  });
}

TEST_F(VirtualPtz, OkKeepsTheRowsOfTwoNumbersAndALaterRowWins) {
  Map() = {{100, 100}};
  Visit([](TFormPresenter& f) {
    Table(f).SetSize(2, 6);
    const TRows rows = {{"x", "4"}, {"3", "9"}, {" 5 ", "6"}, {"8", ""}, {"3", "1"}};
    for (size_t i = 0; i < rows.size(); ++i) {
      Table(f).Cell(0, static_cast<int>(i) + 1) = rows[i].first;
      Table(f).Cell(1, static_cast<int>(i) + 1) = rows[i].second;
    }
    f.Click("BtnOk");
  });
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{3, 1}, {5, 6}}));
}

TEST_F(VirtualPtz, AddInsertsAfterAFilledRowOnlyAndRemoveEmptiesTheLastRow) {
  Visit([](TFormPresenter& f) {
    f.Click("BtnAdd");  // the current row is empty: no second one
    EXPECT_EQ(Rows(f).size(), 1u);
    EXPECT_EQ(f.Form().ActiveControl, kTable);
    TypeRow(f, 1, "1", "10");
    f.Click("BtnAdd");
    TypeRow(f, 2, "2", "20");
    f.SelectCell(kTable, 0, 1);
    f.Click("BtnAdd");  // after row 1, before "2"
    EXPECT_EQ(Table(f).Row, 2);
    EXPECT_EQ(Table(f).Col, 0);
    EXPECT_EQ(Rows(f), (TRows{{"1", "10"}, {"", ""}, {"2", "20"}}));
    TypeRow(f, 2, "", "15");  // an output alone counts too
    f.Click("BtnAdd");
    EXPECT_EQ(Rows(f), (TRows{{"1", "10"}, {"", "15"}, {"", ""}, {"2", "20"}}));

    f.Click("BtnRemove");  // the current row, no question
    EXPECT_EQ(Rows(f), (TRows{{"1", "10"}, {"", "15"}, {"2", "20"}}));
    EXPECT_EQ(Table(f).Row, 3);
    f.Click("BtnRemove");
    EXPECT_EQ(Table(f).Row, 2);
    f.Click("BtnRemove");
    f.Click("BtnRemove");  // the only data row: emptied
    EXPECT_EQ(Rows(f), (TRows{{"", ""}}));
    f.Click("BtnOk");
  });
}

TEST_F(VirtualPtz, AChannelThatAnotherRowHoldsIsRefusedWhileEditing) {
  Map() = {{7, 3}};
  Visit([&](TFormPresenter& f) {
    f.Click("BtnAdd");
    ASSERT_EQ(Table(f).Row, 2);
    f.LeaveCell(kTable, 0, 2, "7");
    dialogs.ExpectMessage("TaviSet", "Channel 7 is already mapped.", ModalResult::Ok);
    EXPECT_FALSE(f.SelectCell(kTable, 1, 2));
    EXPECT_EQ(Table(f).Col, 0);
    EXPECT_EQ(Table(f).Row, 2);
    EXPECT_EQ(Table(f).Cell(0, 2), "7");
    // The same number written otherwise is the same channel.
    f.LeaveCell(kTable, 0, 2, " +7");
    dialogs.ExpectMessage("TaviSet", "Channel  +7 is already mapped.", ModalResult::Ok);
    EXPECT_FALSE(f.SelectCell(kTable, 0, 1));
    // Leaving the grid with it: the message again and the focus stays.
    dialogs.ExpectMessage("TaviSet", "Channel  +7 is already mapped.", ModalResult::Ok);
    EXPECT_FALSE(f.Focus("BtnOk"));
    EXPECT_EQ(f.Form().ActiveControl, kTable);
    f.LeaveCell(kTable, 0, 2, "8");
    EXPECT_TRUE(f.SelectCell(kTable, 1, 2));
    f.LeaveCell(kTable, 1, 2, "4");
    // Its own row's channel is no repeat; empty channels never are.
    EXPECT_TRUE(f.SelectCell(kTable, 0, 1));
    f.LeaveCell(kTable, 0, 1, "7");
    EXPECT_TRUE(f.SelectCell(kTable, 0, 2));
    f.Click("BtnOk");
  });
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{7, 3}, {8, 4}}));
}

TEST_F(VirtualPtz, CancelLeavesTheMapAsItWasAndOkCommitsTheNewOne) {
  Map() = {{2, 5}};
  Visit([](TFormPresenter& f) {
    TypeRow(f, 1, "4", "6");
    f.Click("BtnCancel");
  });
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{2, 5}}));
  Visit([](TFormPresenter& f) {
    TypeRow(f, 1, "4", "6");
    f.Click("BtnOk");
  });
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{4, 6}}));
  manager.Revert();  // back to the commit after OK
  EXPECT_EQ(Map(), (std::map<int32_t, int32_t>{{4, 6}}));
}

TEST(PtzNumber, DecimalInt32WithSignAndBlanks) {
  EXPECT_EQ(PtzNumber(" 42\t"), 42);
  EXPECT_EQ(PtzNumber("-0"), 0);
  EXPECT_EQ(PtzNumber("007"), 7);
  EXPECT_EQ(PtzNumber("-2147483649"), std::nullopt);
  EXPECT_EQ(PtzNumber(" "), std::nullopt);
  EXPECT_EQ(PtzNumber("4 2"), std::nullopt);
  EXPECT_EQ(PtzNumber("$1F"), std::nullopt);
}

}  // namespace
