// The video path and video link dialogs over a setup of three interfaces: the
// rows and their markers, moving links, the link dialog's ends and checks, and
// every check of the path's OK.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/routing/tests/routing_test_setup.h"
#include "setup/routing/video_link_dialog.h"
#include "setup/routing/video_path_dialog.h"
#include "setupmodel/video_resource.h"

namespace {

using TScript = std::function<void(TFormPresenter&)>;

std::vector<bool> Selection(TFormPresenter& form) {
  // One flag per row in shown order, so a test can check which row is selected and, in the same
  // comparison, that no other is.
  std::vector<bool> selected;
  auto& list = form.Form().Get<TListViewState>("ListView");
  for (int i = 0; i < list.Count(); ++i) selected.push_back(list.Item(i).Selected);
  return selected;
}

std::vector<std::vector<int32_t>> Links(const CVR_VideoPath& path) { return routing_test::LinksOf(path); }

class VideoPathDialog : public ::testing::Test, public routing_test::TRoutingTestSetup {
 protected:
  VideoPathDialog() {
    // D (103): input 4 "In 4"; output 9 "Out 9" on C.
    D = AddInterface(103, 9, "D");
    // Output and input IDs are separate series: input 4 is on D while output 4 is on B. Messages
    // that name both an ID and an end can thus be told apart.
    AddInput(D, 4, "In 4");
    AddOutput(C, 9, "Out 9");
    // G1's only output is on B, so a path to G1 has to end with an input on B: 7 or 8.
    G1 = AddGroup(1, "G1", {3});
    G2 = AddGroup(2, "G2", {1, 5});  // two interfaces: invalid
  }

  int Edit(CVR_VideoPath*& slot, TScript script) {
    // Adding groups and paths only fills in their fields. The validity flags that the dialog's
    // checks rely on are brought up to date here, before it opens.
    Routing().UpdateState();
    m_dialogs.ExpectModal("TVR_DlgVideoPath1", std::move(script));
    // The slot is a reference: a null slot asks for a new path and receives it on OK, while a
    // filled one has its path edited in place.
    return EditVideoPath(nullptr, slot, Routing(), Model().VideoOutputs(), Model().VideoInputs());
  }
  // The browser of the link dialog: checks its title and the preselected
  // interface, then shows every interface and takes the row of the ID.
  void ExpectBrowser(const std::string& title, const std::string& id, std::string category = {}) {
    // The arguments are copied because the script runs later, when the browser opens. The titles
    // compared here end with a space.
    m_dialogs.ExpectModal("TDlgBrowseList", [=](TFormPresenter& browser) {
      EXPECT_EQ(browser.Form().Caption, title);
      // With an end already chosen, the browser starts on that end's interface and lists only its
      // rows. Switching to item 0 is needed to reach an ID on another one, such as output 3 on B
      // when A is preselected.
      if (!category.empty()) {
        EXPECT_EQ(browser.Form().Get<TComboBoxState>("Category_ChooseBox").Text, category);
        browser.ChooseItem("Category_ChooseBox", 0);  // every interface
      }
      auto& list = browser.Form().Get<TListViewState>("ListView");
      // The row is found by its ID text, so the helper does not depend on the sort order or on how
      // many rows the chosen category shows.
      for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i).Caption == id) browser.SelectItem("ListView", i);
      browser.Click("BT_Ok");
    });
  }
  // The link dialog choosing both ends and pressing OK.
  void ExpectLink(const std::string& output, const std::string& input) {
    // The browser expectations are set inside the link script, each just before its button, so
    // that the two browsers are matched to the right end.
    m_dialogs.ExpectModal("TVR_DlgVideoLink1", [=, this](TFormPresenter& link) {
      ExpectBrowser("Video outputs ", output);
      link.Click("Button_VO");
      ExpectBrowser("Video inputs ", input);
      link.Click("Button_VI");
      link.Click("BT_Ok");
    });
  }
  void ExpectError(const std::string& text) { m_dialogs.ExpectMessage("TaviSet", text, ModalResult::Ok); }

  CKC0_SO_Interface* D = nullptr;
  CVR_MonitorGroup* G1 = nullptr;
  CVR_MonitorGroup* G2 = nullptr;
  TScriptedDialogServices m_dialogs;
};

TEST_F(VideoPathDialog, OneRowShowsTheMarkerAsCaptionAndDestination) {
  // The path's ID equals the input's ID but does not appear in the row; the 7 shown below comes
  // from the link.
  CVR_VideoPath* path = AddPath(7, "P1", 1, {{1, 7}});
  path->Description = "Lobby";
  CVR_VideoPath* slot = path;
  Edit(slot, [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Video path");
    EXPECT_EQ(form.Form().ClientWidth, 726);
    EXPECT_EQ(form.Form().ClientHeight, 347);
    EXPECT_EQ(form.Form().Get<TEditState>("E_Name").Text, "P1");
    // The name of an existing path cannot be changed here. For a new path the field is filled in,
    // as the test of the OK checks does.
    EXPECT_TRUE(form.Form().Get<TEditState>("E_Name").ReadOnly);
    EXPECT_EQ(form.Form().Get<TEditState>("E_Description").Text, "Lobby");
    auto& combo = form.Form().Get<TComboBoxState>("ComboBox_MGs");
    // Stops before Items[1] is read if the combo box has fewer items. The invalid G2 is offered
    // too; choosing it is refused only on OK.
    ASSERT_EQ(combo.Items.size(), 2u);
    // An item carries the group's ID, not its position: item 1 holds ID 2.
    EXPECT_EQ(combo.Items[1].Object, 2);
    EXPECT_EQ(combo.Text, "G1");
    std::vector<std::string> captions;
    for (const TListColumn& column : form.Form().Get<TListViewState>("ListView").Columns) captions.push_back(column.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Source", "output ID", "output name", "", "input ID", "input name",
                                                  "Destination"}));
    // A single row is both first and last, so it carries the source marker at the front and the
    // destination marker at the end.
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"===> | 1 | Out 1 | ---> | 7 | Cam 7 | ===>"}));
    form.Click("BT_Cancel");
  });
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, MovingTheLastRowUpKeepsTheMarkerOnTheLastRowAndTheLinkSelected) {
  CVR_VideoPath* slot = AddPath(1, "P1", 1, {{1, 9}, {6, 7}, {2, 10}});
  Edit(slot, [&](TFormPresenter& form) {
    // No row is selected when the dialog opens, so neither direction is available.
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnUp"));
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnDown"));
    form.SelectItem("ListView", 2);
    EXPECT_TRUE(ButtonEnabled(form, "BitBtnUp"));
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnDown"));
    EXPECT_TRUE(form.Click("BitBtnUp"));
    // Markers follow the position, not the link: 2 to 10 loses the destination marker on moving
    // up, and 6 to 7 gains it as the new last row.
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"===> | 1 | Out 1 | ---> | 9 | Cam 9 | ",
                                                    " | 2 | Out 2 | ---> | 10 | Cam 10 | ",
                                                    " | 6 | Mon 6 | ---> | 7 | Cam 7 | ===>"}));
    // The selection moves with the link, from row 2 to row 1, so repeated clicks keep moving the
    // same link.
    EXPECT_EQ(Selection(form), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(form.Form().Get<TListViewState>("ListView").Item(1).Focused);
    EXPECT_TRUE(ButtonEnabled(form, "BitBtnUp"));
    EXPECT_TRUE(ButtonEnabled(form, "BitBtnDown"));
    EXPECT_TRUE(form.Execute("Action_Up"));
    EXPECT_EQ(Selection(form), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ListRows(form)[0], "===> | 2 | Out 2 | ---> | 10 | Cam 10 | ");
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnUp"));
    // At the top the action itself refuses to run, so a caller that bypasses the button cannot
    // move the row either.
    EXPECT_FALSE(form.Execute("Action_Up"));
    EXPECT_TRUE(form.Execute("Action_Down"));
    EXPECT_EQ(Selection(form), (std::vector<bool>{false, true, false}));
    // Two rows selected: neither moves.
    form.SelectItem("ListView", 2);
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnUp"));
    EXPECT_FALSE(ButtonEnabled(form, "BitBtnDown"));
    EXPECT_FALSE(ButtonEnabled(form, "Button_Edit"));
    // Removal accepts several rows, unlike editing and moving, which need exactly one.
    EXPECT_TRUE(ButtonEnabled(form, "Button_Remove"));
    form.Click("BT_Cancel");
  });
  // Cancel stores nothing.
  EXPECT_EQ(Links(*slot), (std::vector<std::vector<int32_t>>{{0, 1, 9}, {1, 6, 7}, {2, 2, 10}}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, OkStoresTheRowsInTheirShownOrderAndClearsTheFlags) {
  // Stored in the wrong order on purpose: 6 to 7 ends on B, but the next link starts from output 1
  // on A. Moving the second row up gives A to C, then C to B, which fits G1.
  CVR_VideoPath* path = AddPath(3, "P1", 2, {{6, 7}, {1, 9}});
  Routing().UpdateState();
  CVR_VideoPath* slot = path;
  Edit(slot, [&](TFormPresenter& form) {
    form.SelectItem("ListView", 1);
    form.Click("BitBtnUp");
    form.ChooseItem("ComboBox_MGs", 0);
    form.Type("E_Description", "Hall");
    form.Click("BT_Ok");
  });
  // The edited path is the same object with the same ID, so pointers and references by ID remain
  // usable.
  EXPECT_EQ(slot, path);
  EXPECT_EQ(path->ID, 3);
  EXPECT_EQ(path->IDMG, 1);
  EXPECT_EQ(path->Description, "Hall");
  // OK clears the flag even though the new chain is correct. Code that reads Valid after an edit
  // has to call UpdateState first, as happens below.
  EXPECT_FALSE(path->Valid);
  // Order is renumbered from the shown rows: 1 to 9 had order 1 and now has 0.
  EXPECT_EQ(Links(*path), (std::vector<std::vector<int32_t>>{{0, 1, 9}, {1, 6, 7}}));
  Routing().UpdateState();
  EXPECT_TRUE(path->Valid);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, OkRefusesInTheOrderOfItsChecksAndKeepsTheDialogOpen) {
  // A valid path with ID 5 that occupies input 8. It supplies the duplicate name, the used input
  // and the base for the new ID.
  AddPath(5, "P1", 1, {{2, 8}});
  CVR_VideoPath* slot = nullptr;
  // The changes add up: each step repairs what the previous one complained about and so reaches
  // the next check. Reordering the steps would alter which error appears.
  struct TStep {
    std::function<void(TFormPresenter&, TVR_DlgVideoPath1&)> change;
    std::string error;
    const char* focus;
  };
  auto links = [](TVR_DlgVideoPath1& dialog, std::vector<CVR_VideoLink> list) {
    auto& view = dialog.Form().Get<TListViewState>("ListView");
    // Each row refers to a link of its own, which is released before Clear drops the rows.
    for (int i = 0; i < view.Count(); ++i) dialog.FreeRowLink(view.Item(i));
    view.Clear();
    for (const CVR_VideoLink& link : list) dialog.AddLinkRow(link);
  };
  // The chain cases in numbers: 1 to 4 ends on D but output 9 is on C, so the links do not join; 1
  // to 9 ends on C while G1 is on B; 1 to 8 fits G1, but input 8 belongs to P1.
  const std::vector<TStep> steps = {
      {[](TFormPresenter&, TVR_DlgVideoPath1&) {}, "Empty strings are not allowed", "E_Name"},
      {[](TFormPresenter& f, TVR_DlgVideoPath1&) { f.Type("E_Name", "P1"); }, "Unable to assigned double names",
       "E_Name"},
      // Names are compared with case: "p1" is free.
      {[](TFormPresenter& f, TVR_DlgVideoPath1&) { f.Form().Get<TEditState>("E_Name").Text = "p1"; },
       "Remote monitor group does not exist!", "ComboBox_MGs"},
      {[](TFormPresenter& f, TVR_DlgVideoPath1&) { f.ChooseItem("ComboBox_MGs", 1); },
       "Remote monitor group is invalid!", "ComboBox_MGs"},
      {[](TFormPresenter& f, TVR_DlgVideoPath1&) { f.ChooseItem("ComboBox_MGs", 0); }, "Video path cannot be empty!",
       "ListView"},
      {[&](TFormPresenter&, TVR_DlgVideoPath1& d) { links(d, {{0, 1, 4}, {0, 9, 7}}); },
       "Video input 4 (In 4) and video output 9 (Out 9) do not belong to the same interface!\n\n"
       "Video path is not connected!",
       "ListView"},
      {[&](TFormPresenter&, TVR_DlgVideoPath1& d) { links(d, {{0, 1, 9}}); },
       "The last video input 9 (Cam 9) does not belong to the interface used by specified remote monitorgroup!\n\n"
       "Video path is not connected!",
       "ListView"},
      // A link check of the chain: the input of the other valid path.
      {[&](TFormPresenter&, TVR_DlgVideoPath1& d) { links(d, {{0, 1, 8}}); },
       "Video input 8 (Cam 8) is already used by another video path (P1)!", "E_Description"},
  };
  const int result = Edit(slot, [&](TFormPresenter& form) {
    // The cast gives access to AddLinkRow and FreeRowLink, which the steps use to replace the rows
    // without the link dialog.
    auto& dialog = dynamic_cast<TVR_DlgVideoPath1&>(form);
    for (const TStep& step : steps) {
      step.change(form, dialog);
      ExpectError(step.error);
      // Focus is parked on a field that the other checks do not choose, so a jump to the faulty
      // control is visible. The used-input error leaves it where it was.
      form.Focus("E_Description");
      form.Click("BT_Ok");
      ASSERT_TRUE(form.IsShowing()) << step.error;
      EXPECT_EQ(form.Form().ActiveControl, step.focus) << step.error;
    }
    // Input 7 is on B and unused, so the last complaint is settled and OK closes the dialog.
    links(dialog, {{0, 1, 7}});
    form.Click("BT_Ok");
  });
  EXPECT_EQ(result, ModalResult::Ok);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(Paths().FindByName("p1"), slot);
  // One above P1's ID 5, although 1 to 4 are free.
  EXPECT_EQ(slot->ID, 6);
  EXPECT_EQ(slot->IDMG, 1);
  EXPECT_EQ(Links(*slot), (std::vector<std::vector<int32_t>>{{0, 1, 7}}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, AddedLinkTakesTheMarkerFromTheFormerLastRowAndRemovalRebuildsTheRest) {
  // Ends on C while G1 is on B, so the path is incomplete until the link from 6 to 7 is added.
  CVR_VideoPath* slot = AddPath(1, "P1", 1, {{1, 9}});
  Edit(slot, [&](TFormPresenter& form) {
    ExpectLink("6", "7");
    EXPECT_TRUE(form.Click("Button_Add"));
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"===> | 1 | Out 1 | ---> | 9 | Cam 9 | ",
                                                    " | 6 | Mon 6 | ---> | 7 | Cam 7 | ===>"}));
    EXPECT_EQ(Selection(form), (std::vector<bool>{false, true}));
    EXPECT_EQ(form.Form().ActiveControl, "ListView");
    // Remove the first row: the second becomes the only one with both markers.
    form.SelectItem("ListView", 1, false);
    form.SelectItem("ListView", 0);
    // A link has no name, so the question identifies it by its output and input IDs.
    m_dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove 1 ---> 9?", ModalResult::Yes);
    EXPECT_TRUE(form.Execute("Action_Remove"));
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"===> | 6 | Mon 6 | ---> | 7 | Cam 7 | ===>"}));
    // The link of the other row does not pass the check alone: 6 (C) to 7 (B)
    // ends at G1 on B.
    form.Click("BT_Ok");
  });
  // The surviving link was the second row and is stored with order 0, so removal leaves no gap in
  // the numbering.
  EXPECT_EQ(Links(*slot), (std::vector<std::vector<int32_t>>{{0, 6, 7}}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, LinkDialogEnablesOkOnlyWithBothEndsAndWarnsOfAnInactiveEnd) {
  // Inputs 9 and 10 are on C and become inactive; outputs 1 and 2 on A do not.
  C->SetEnabled(false);
  // Both ends are 0, which the dialog treats as not chosen. The order 4 is there to show that the
  // dialog passes it through unchanged.
  CVR_VideoLink record{4, 0, 0};
  m_dialogs.ExpectModal("TVR_DlgVideoLink1", [&](TFormPresenter& link) {
    TFormState& f = link.Form();
    EXPECT_EQ(f.Caption, "Video link");
    EXPECT_EQ(f.ClientWidth, 440);
    EXPECT_EQ(f.ClientHeight, 215);
    EXPECT_FALSE(f.Get<TButtonState>("BT_Ok").Enabled);
    EXPECT_FALSE(f.Get<TEditState>("VO_Edit_NotActive").Visible);
    EXPECT_FALSE(f.Get<TEditState>("VI_Edit_NotActive").Visible);
    // No category is given because no output has been chosen yet, so there is no interface to
    // preselect.
    ExpectBrowser("Video outputs ", "1");
    link.Click("Button_VO");
    EXPECT_EQ(f.Get<TEditState>("E_VO_ID").Text, "1");
    EXPECT_EQ(f.Get<TEditState>("E_VO_Name").Text, "Out 1");
    EXPECT_FALSE(f.Get<TEditState>("VO_Edit_NotActive").Visible);
    EXPECT_FALSE(f.Get<TButtonState>("BT_Ok").Enabled);
    ExpectBrowser("Video inputs ", "9");
    link.Click("Button_VI");
    EXPECT_EQ(f.Get<TEditState>("E_VI_Name").Text, "Cam 9");
    auto& warning = f.Get<TEditState>("VI_Edit_NotActive");
    EXPECT_TRUE(warning.Visible);
    EXPECT_TRUE(f.Get<TLabelState>("VI_Label_NotActive").Visible);
    EXPECT_EQ(warning.Text, "IS NOT ACTIVE");
    EXPECT_TRUE(warning.Bold);
    EXPECT_EQ(warning.TextColour, TColour::Red);
    // An inactive end only produces the warning. OK depends on both ends being present, so such a
    // link can still be accepted.
    EXPECT_TRUE(f.Get<TButtonState>("BT_Ok").Enabled);
    // Choosing the output again preselects its interface.
    ExpectBrowser("Video outputs ", "2", "A");
    link.Click("Button_VO");
    link.Click("BT_Ok");
  });
  EXPECT_EQ(EditVideoLink(nullptr, nullptr, Paths(), record), ModalResult::Ok);
  EXPECT_EQ(record.Order, 4);
  EXPECT_EQ(record.IDVO, 2);
  EXPECT_EQ(record.IDVI, 9);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(VideoPathDialog, LinkOnOneInterfaceKeepsTheLinkDialogOpenAndTheRecordUnchanged) {
  // Starts with both ends set, so each browser opens on the interface of its current end: A for
  // output 1 and C for input 9.
  CVR_VideoLink record{0, 1, 9};
  m_dialogs.ExpectModal("TVR_DlgVideoLink1", [&](TFormPresenter& link) {
    EXPECT_EQ(link.Form().Get<TEditState>("E_VO_ID").Text, "1");
    ExpectBrowser("Video outputs ", "3", "A");
    link.Click("Button_VO");
    ExpectBrowser("Video inputs ", "7", "C");
    link.Click("Button_VI");
    // Output 3 and input 7 are both on B. A link has to lead from one interface to another, so OK
    // refuses the pair.
    ExpectError("Video output 3 (Mon 3) and video input 7 (Cam 7) cannot belong to the same interface!");
    link.Click("BT_Ok");
    EXPECT_TRUE(link.IsShowing());
    link.Click("BT_Cancel");
  });
  EXPECT_EQ(EditVideoLink(nullptr, nullptr, Paths(), record), ModalResult::Cancel);
  // The choices 3 and 7 stayed in the dialog; the record still holds the ends it came with.
  EXPECT_EQ(record.IDVO, 1);
  EXPECT_EQ(record.IDVI, 9);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
