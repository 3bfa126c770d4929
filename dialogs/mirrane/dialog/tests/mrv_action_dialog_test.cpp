// The dialog behind the exports, with the form's showing scripted: the match
// action it is run on, and the new one it makes of the user's choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/mirrane/dialog/mrv_action_dialog.h"
#include "dialogs/mirrane/match_action_bytes.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/texts/catalogue_texts.h"

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::CMrvActionDialog;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kAllTypes = 900;
constexpr int kAllTypesParameters = 15;
constexpr int kInt32 = 0;
constexpr int kWideString = 4;

// The stored bytes of a template of the code: the description when given,
// then per parameter its presence and the value of Int32 and WideString.
Bytes TemplateBytes(int32_t code, int parameters, const std::u16string* description, const int32_t* number,
                    const std::u16string* wide) {
  CInternalDlgsMessageBuffer buffer;
  buffer.WriteInt32(2);
  buffer.WriteInt32(code);
  buffer.WriteFlag(description != nullptr);
  if (description) buffer.WriteWideString(description->c_str());
  for (int i = 0; i < parameters; ++i) {
    const bool present = (i == kInt32 && number) || (i == kWideString && wide);
    buffer.WriteFlag(present);
    if (present && i == kInt32) buffer.WriteInt32(*number);
    if (present && i == kWideString) buffer.WriteWideString(wide->c_str());
  }
  return buffer.Bytes();
}

Bytes Stored(MRVACTIONHANDLE match) {
  Bytes bytes;
  bytes.resize(static_cast<size_t>(MrvPLC::StoreMatchActionToBytes(match, bytes)));
  return bytes;
}

class ActionDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MrvPLC::InstallCatalogueTexts(); }
  void TearDown() override {
    for (MRVACTIONHANDLE handle : handles) MrvAct_CloseHandle(handle);
  }
  MRVACTIONHANDLE Keep(MRVACTIONHANDLE handle) {
    if (handle) handles.push_back(handle);
    return handle;
  }
  MRVACTIONHANDLE DoorTemplate() {
    const std::u16string door = u"door";
    const int32_t seven = 7;
    const Bytes bytes = TemplateBytes(kAllTypes, kAllTypesParameters, &door, &seven, nullptr);
    return Keep(MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
  }

  TScriptedDialogServices dialogs;
  std::vector<MRVACTIONHANDLE> handles;
};

TEST_F(ActionDialog, WithoutMatchActionOkGivesTheFirstListedActionWithNothingSet) {
  CMrvActionDialog dialog(0);
  std::string first;
  dialogs.ExpectModal("TMrvActionsDlg", [&](TFormPresenter& form) {
    first = form.Form().Get<TListViewState>("LvActions").Selected()->Caption;
    form.Click("BtnOK");
  });
  MRVACTIONHANDLE made = Keep(dialog.Execute(nullptr));
  ASSERT_NE(made, nullptr);
  const MrvPLC::TPlcActionInfo* action = dialog.Form().Model().selectedAction;
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(first, "All types") << "the first caption in the sorted list";
  const Bytes expected = TemplateBytes(action->code, static_cast<int>(action->parameters.size()), nullptr, nullptr,
                                       nullptr);
  EXPECT_EQ(Stored(made), expected);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionDialog, OpensOnTheTemplatesActionAndValuesAndMakesTheEditedOne) {
  CMrvActionDialog dialog(0);
  dialogs.ExpectModal("TMrvActionsDlg", [&](TFormPresenter& form) {
    auto& grid = form.Form().Get<TStringGridState>("VlParameters");
    EXPECT_EQ(grid.Cell(1, 1), "door");
    EXPECT_EQ(grid.Cell(1, 2 + kInt32), "7");
    EXPECT_EQ(grid.Cell(1, 2 + kWideString), "");
    form.SelectCell("VlParameters", 1, 2 + kWideString);
    form.Focus("VlParameters");
    form.LeaveCell("VlParameters", 1, 2 + kWideString, "hello");
    form.Focus("BtnOK");
    form.Click("BtnOK");
  });
  MRVACTIONHANDLE made = Keep(dialog.Execute(DoorTemplate()));
  ASSERT_NE(made, nullptr);
  const std::u16string door = u"door", hello = u"hello";
  const int32_t seven = 7;
  EXPECT_EQ(Stored(made), TemplateBytes(kAllTypes, kAllTypesParameters, &door, &seven, &hello));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionDialog, CancelGivesNone) {
  CMrvActionDialog dialog(0);
  dialogs.ExpectModal("TMrvActionsDlg", [](TFormPresenter& form) { form.Click("BtnCancel"); });
  EXPECT_EQ(dialog.Execute(DoorTemplate()), nullptr);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionDialog, ASecondRunKeepsTheCategoryAndTheComment) {
  CMrvActionDialog dialog(0);
  dialogs.ExpectModal("TMrvActionsDlg", [](TFormPresenter& form) {
    auto& categories = form.Form().Get<TComboBoxState>("CbCategory");
    for (size_t i = 0; i < categories.Items.size(); ++i)
      if (categories.Items[i].Text == "Recording actions") form.ChooseItem("CbCategory", static_cast<int>(i));
    form.Click("BtnOK");
  });
  Keep(dialog.Execute(nullptr));
  std::string category;
  std::string selected;
  dialogs.ExpectModal("TMrvActionsDlg", [&](TFormPresenter& form) {
    category = form.Form().Get<TComboBoxState>("CbCategory").Text;
    selected = form.Form().Get<TListViewState>("LvActions").Selected()->Caption;
    form.Click("BtnCancel");
  });
  EXPECT_EQ(dialog.Execute(DoorTemplate()), nullptr);
  EXPECT_EQ(category, "Recording actions");
  EXPECT_NE(selected, "All types") << "the template's action is not listed: the category's first";
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionDialog, AnUnknownActionCodePreselectsNothing) {
  CMrvActionDialog dialog(0);
  const Bytes bytes = TemplateBytes(12345, 0, nullptr, nullptr, nullptr);
  MRVACTIONHANDLE unknown = Keep(MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
  dialogs.ExpectModal("TMrvActionsDlg", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TListViewState>("LvActions").Selected()->Caption, "All types");
    form.Click("BtnCancel");
  });
  EXPECT_EQ(dialog.Execute(unknown), nullptr);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
