// The catalogue of system error and warning codes and its two browsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/tests/form_checks.h"
#include "setup/toolkit/browse/browse_error_codes.h"

namespace {

std::vector<std::string> Captions(TFormPresenter& form) {
  std::vector<std::string> captions;
  auto& list = form.Form().Get<TListViewState>("ListView");
  for (int i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
  return captions;
}

int Selections(TFormPresenter& form) { return form.Form().Get<TListViewState>("ListView").SelCount(); }

int ChooseGroup(TFormPresenter& form, const std::string& code) {
  auto& box = form.Form().Get<TComboBoxState>("Category_ChooseBox");
  for (size_t i = 0; i < box.Items.size(); ++i)
    if (box.Items[i].Text.starts_with(code + "\t")) return static_cast<int>(i);
  return -1;
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST(ErrorCodes, LookupsKeepErrorsAndWarningsApart) {
  EXPECT_STREQ(ErrorSubCodeText(10000, 14), "TaviIO: QLT interface is not connected to video matrix");
  EXPECT_EQ(WarningSubCodeText(10000, 14), nullptr);
  EXPECT_STREQ(WarningSubCodeText(1000, 1), "TaviServer: some alarms quitted on entering the time range!");
  EXPECT_STREQ(ErrorSubCodeText(1000, 1), "TaviServer: QUASMERE II connection setup: QsmDBI.dll not found!");
  EXPECT_STREQ(WarningGroupName(4000), "Video Routing");
  EXPECT_EQ(ErrorGroupName(4000), nullptr);
  EXPECT_STREQ(ErrorGroupName(24000), "PLAVIK");
  EXPECT_EQ(ErrorGroupName(5), nullptr);
  EXPECT_EQ(ErrorSubCodeText(22000, 1), nullptr);
}

TEST(ErrorCodes, SubCodeVisitorsFilterByCode) {
  struct TCollect : CTaviSystemSubErrWarnIterator {
    std::vector<std::string> Seen;
    void Visit(int32_t code, const char* group, int32_t sub, const char*) override {
      Seen.push_back(std::to_string(code) + ":" + std::to_string(sub) + " " + group);
    }
  };
  TCollect all, dorvex;
  ForEachErrorSubCode(0, all);
  ForEachWarningSubCode(21000, dorvex);
  EXPECT_EQ(all.Seen.size(), 21u);
  EXPECT_EQ(dorvex.Seen, (std::vector<std::string>{"21000:1 DORVEX", "21000:2 DORVEX"}));
}

TEST(ErrorCodes, CodeBrowsersListTheGroupsOfTheirKind) {
  TScriptedDialogServices dialogs;
  int32_t code = 4000;
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "System warning codes");
    auto& list = form.Form().Get<TListViewState>("ListView");
    EXPECT_EQ(list.Columns.at(0).Caption, "Warning code");
    EXPECT_EQ(list.Columns.at(1).Caption, "Text");
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(list.Selected()->Caption, "4000");
    // Column 0 compares as numbers: 10000 after 4000 either way.
    form.ColumnClick("ListView", 0);
    EXPECT_EQ(Captions(form).front(), "24000");
    form.ColumnClick("ListView", 0);
    EXPECT_EQ(Captions(form), (std::vector<std::string>{"1000", "2000", "3000", "4000", "10000", "11000", "20000",
                                                        "21000", "22000", "23000", "24000"}));
    form.SelectItem("ListView", 4);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseSystemWarningCode(nullptr, code));
  EXPECT_EQ(code, 10000);

  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "System error codes");
    EXPECT_EQ(form.Form().Get<TListViewState>("ListView").Columns.at(0).Caption, "Error code");
    std::vector<std::string> rows = ListRows(form);
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_FALSE(Contains(rows, "4000 | Video Routing"));
    EXPECT_TRUE(Contains(rows, "11000 | Phoenix Interbus"));
    form.Click("BT_None");
  });
  EXPECT_TRUE(BrowseSystemErrorCode(nullptr, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(ErrorCodes, WarningSubCodesOfAllAndOfOneGroup) {
  TScriptedDialogServices dialogs;
  int32_t code = 0, sub = 0;
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "System warning subcodes");
    EXPECT_EQ(form.Form().Get<TLabelState>("Category_Caption").Caption, "Warning code");
    auto& box = form.Form().Get<TComboBoxState>("Category_ChooseBox");
    EXPECT_EQ(box.Items.size(), 12u);
    EXPECT_EQ(box.Text, "All");
    EXPECT_EQ(box.Items[4].Text, "4000\tVideo Routing");
    std::vector<std::string> rows = ListRows(form);
    EXPECT_EQ(rows.size(), 29u);
    EXPECT_TRUE(Contains(rows, "1000:1 | TaviServer: TaviServer: some alarms quitted on entering the time range!"));
    EXPECT_TRUE(Contains(rows, "1000:2 | TaviServer: TaviServer: entering time range failed due to active alarms!"));
    EXPECT_FALSE(Contains(rows, "1000:101 | TaviServer: TaviServer: cannot find the monitor group, start of alarm failed!"));
    EXPECT_EQ(Selections(form), 0);
    form.ChooseItem("Category_ChooseBox", ChooseGroup(form, "1000"));
    EXPECT_EQ(Captions(form), (std::vector<std::string>{"1", "2", "101", "102", "300"}));
    form.SelectItem("ListView", 3);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseSystemWarningSubCode(nullptr, code, sub));
  EXPECT_EQ(code, 1000);
  EXPECT_EQ(sub, 102);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(ErrorCodes, ErrorSubCodeBrowserSelectsThePreselectedPairOnly) {
  TScriptedDialogServices dialogs;
  int32_t code = 1000, sub = 101;
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TComboBoxState>("Category_ChooseBox").Text, "1000\tTaviServer");
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"1 | TaviServer: QUASMERE II connection setup: QsmDBI.dll not found!",
                                                    "101 | TaviServer: cannot find the monitor group, start of alarm failed!"}));
    EXPECT_EQ(Selections(form), 1);
    EXPECT_EQ(form.Form().Get<TListViewState>("ListView").Selected()->Caption, "101");
    // A group change selects nothing; 22000 has no sub-codes.
    form.ChooseItem("Category_ChooseBox", ChooseGroup(form, "22000"));
    EXPECT_EQ(ListRows(form).size(), 0u);
    EXPECT_FALSE(form.Form().Get<TButtonState>("BT_Ok").Enabled);
    form.ChooseItem("Category_ChooseBox", 0);
    EXPECT_EQ(Selections(form), 0);
    EXPECT_TRUE(form.Form().Get<TButtonState>("BT_Ok").Enabled);
    auto& list = form.Form().Get<TListViewState>("ListView");
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Caption == "10000:14") form.SelectItem("ListView", i);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseSystemErrorSubCode(nullptr, code, sub));
  EXPECT_EQ(code, 10000);
  EXPECT_EQ(sub, 14);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(ErrorCodes, SubCodeOfACaption) {
  EXPECT_EQ(TDlgBrowseErrorSubCodes::SubCodeOf("1000:101"), 101);
  EXPECT_EQ(TDlgBrowseErrorSubCodes::SubCodeOf("300"), 300);
  EXPECT_EQ(TDlgBrowseErrorSubCodes::SubCodeOf("1000:x"), 0);
  EXPECT_EQ(TDlgBrowseErrorSubCodes::SubCodeOf(""), 0);
}

}  // namespace
