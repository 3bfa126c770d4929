// The video routing dialog over a setup built in memory: its two lists, their
// keys and buttons, removals, and what OK and Cancel leave in the setup.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/routing/monitor_group_dialog.h"
#include "setup/routing/routing_dialog.h"
#include "setup/routing/routing_lists.h"
#include "setup/routing/tests/routing_test_setup.h"
#include "setup/routing/video_path_dialog.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

using TScript = std::function<void(TFormPresenter&)>;

// The routing object as written into a tree and streamed.
std::string Written(const CVR_SetupObject& routing) {
  // The routing is written into a tree of its own, so taking a snapshot leaves the model's data
  // alone. Comparing the strings from before and after a dialog shows whether anything that Write
  // stores has changed.
  TQsmRegistry tree("VideoRouting");
  routing.Write(tree.Root());
  TRegMemoryStream stream;
  tree.Write(stream);
  return stream.Written();
}

// Every group with its outputs and every path with its links and group.
std::string Describe(const CVR_SetupObject& routing) {
  // The text carries IDs, names, descriptions, outputs and links but no validity or activity, so
  // two equal texts say nothing about status. A group 2 named G2 with outputs 5 and 6 gives "group
  // 2 G2 (): 5 6".
  std::string text;
  for (int32_t i = 0; i < routing.MonitorGroups.Count(); ++i) {
    const CVR_MonitorGroup& group = *routing.MonitorGroups.Group(i);
    text += "group " + std::to_string(group.ID) + " " + group.Name + " (" + group.Description + "):";
    for (int32_t k = 0; k < group.VideoOutputs.Count(); ++k) text += " " + std::to_string(group.VideoOutputs.GetAt(k));
    text += "\n";
  }
  for (int32_t i = 0; i < routing.VideoPathes.Count(); ++i) {
    const CVR_VideoPath& path = *routing.VideoPathes.Path(i);
    text += "path " + std::to_string(path.ID) + " " + path.Name + " (" + path.Description + ") to " +
            std::to_string(path.IDMG) + ":";
    // LinksOf yields order, output and input, so the link {0, 1, 7} is printed as "0/1->7".
    for (const auto& link : routing_test::LinksOf(path))
      text += " " + std::to_string(link[0]) + "/" + std::to_string(link[1]) + "->" + std::to_string(link[2]);
    text += "\n";
  }
  return text;
}

// Sends a key with character 0, so only the key code carries meaning. The callers ignore the
// result and judge the key by what it did to the lists.
bool PressKey(TFormPresenter& form, const char* control, int key) {
  int character = 0;
  return form.Key(control, key, character);
}

// The dialogs run modally, so a test cannot act on them from outside. It hands over scripts and
// expected answers beforehand, and these run inside the call that opens the form. An expectation
// therefore has to be set before the click or key that triggers it.
class RoutingDialog : public ::testing::Test, public routing_test::TRoutingTestSetup {
 protected:
  bool Show(TScript script) {
    // Registered first, because ShowVideoRouting returns only once the script has closed the form.
    // The result is true after an accepted OK and false after Cancel.
    m_dialogs.ExpectModal("TVR_Dialog_Main", std::move(script));
    return ShowVideoRouting(nullptr, Model());
  }
  void ExpectRemoval(const std::string& name, int answer = ModalResult::Yes) {
    // Covers only the confirmation. Where a Yes is followed by a refusal, the test has to expect
    // that second message itself.
    m_dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove " + name + "?", answer);
  }
  // The group dialog makes a new group of the outputs.
  void ExpectNewGroup(const std::string& name, std::vector<int32_t> outputs) {
    // Name and outputs are captured by value because the script runs after this helper has
    // returned; a captured reference could outlive the caller's string.
    m_dialogs.ExpectModal("TVR_DlgMonitorGroup", [=, this](TFormPresenter& form) {
      auto& dialog = dynamic_cast<TVR_DlgMonitorGroup&>(form);
      // Rows are added directly rather than through a browser, so the main dialog's tests do not
      // depend on how an output is picked.
      for (int32_t id : outputs) dialog.AddOutputRow(id, Model().VideoOutputs().Find(id));
      form.Type("E_Name", name);
      form.Click("BT_Ok");
    });
  }
  // The path dialog makes a new path of the links to the group's combo item.
  void ExpectNewPath(const std::string& name, int groupItem, std::vector<CVR_VideoLink> links) {
    m_dialogs.ExpectModal("TVR_DlgVideoPath1", [=](TFormPresenter& form) {
      auto& dialog = dynamic_cast<TVR_DlgVideoPath1&>(form);
      for (const CVR_VideoLink& link : links) dialog.AddLinkRow(link);
      form.Type("E_Name", name);
      // The group is given as a position in the combo box, not as an ID: in a list of groups 1 and
      // 2, item 1 is the group with ID 2.
      form.ChooseItem("ComboBox_MGs", groupItem);
      form.Click("BT_Ok");
    });
  }
  static void ExpectSelected(TFormPresenter& form, const char* list, int index) {
    auto& view = form.Form().Get<TListViewState>(list);
    // An ASSERT, since the next lines use Selected() and need exactly one selected row. It leaves
    // only this helper; the calling script carries on.
    ASSERT_EQ(view.SelCount(), 1) << list;
    EXPECT_EQ(view.IndexOf(view.Selected()), index) << list;
    EXPECT_TRUE(view.Selected()->Focused) << list;
  }

  // Shared by the main dialog and the ones it opens. A test that shows the dialog finishes by
  // comparing Problems() with an empty string, so add that check to new tests too.
  TScriptedDialogServices m_dialogs;
};

TEST_F(RoutingDialog, ListsShowTheStateOfEveryGroupAndPath) {
  // Outputs 3 and 4 are both on B, so G1 is valid, and it stays active when C is switched off
  // below.
  AddGroup(1, "G1", {3, 4})->Description = "Wall";
  AddGroup(2, "G2", {1, 5});  // two interfaces
  AddGroup(3, "G3", {5});
  // Valid chain: output 1 on A to input 9 on C, then output 6 on C to input 7 on B, where G1's
  // outputs are. It passes through C and so becomes inactive with it.
  AddPath(1, "P1", 1, {{1, 9}, {6, 7}});
  AddPath(2, "P2", 3, {{2, 11}});  // one interface
  AddPath(3, "P3", 9, {{6, 8}});   // no such group
  AddPath(4, "P4", 3, {{2, 10}});
  AddPath(5, "P5", 3, {{3, 9}});   // input 9 is P1's
  // Turns G3, P1 and P4 from ok to inactive. G2, P2 and P5 also touch C, but they are invalid
  // already and keep that text.
  C->SetEnabled(false);
  EXPECT_TRUE(Show([&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Video routing");
    EXPECT_EQ(form.Form().ClientWidth, 696);
    EXPECT_EQ(form.Form().ClientHeight, 480);
    EXPECT_EQ(ListRows(form, "ListView_MG"),
              (std::vector<std::string>{"G1 | Wall | 3, 4 | ok", "G2 |  | 1, 5 | invalid", "G3 |  | 5 | inactive"}));
    EXPECT_EQ(ListRows(form, "ListView_VP"),
              (std::vector<std::string>{"P1 |  | 1->9, 6->7 | G1 | inactive", "P2 |  | 2->11 | G3 | invalid",
                                        "P3 |  | 6->8 |  | invalid", "P4 |  | 2->10 | G3 | inactive",
                                        "P5 |  | 3->9 | G3 | invalid"}));
    // Both lists open with their first row selected and focused, which lets later tests press
    // Delete or Space without selecting a row first.
    ExpectSelected(form, "ListView_MG", 0);
    ExpectSelected(form, "ListView_VP", 0);
    EXPECT_TRUE(ButtonEnabled(form, "Button_VP_Add"));
    EXPECT_TRUE(ButtonEnabled(form, "Button_MG_Edit"));
    // The first problem: the invalid group.
    m_dialogs.ExpectMessage("TaviSet",
                            "Remote monitor group G2 is invalid!\n\nAre you sure you want to save video routing setup?",
                            ModalResult::Yes);
    // Only one question is expected although G3 and four paths are also not ok. Groups come before
    // paths, and G2 is the first group with a problem.
    form.Click("BT_Ok");
  }));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, StatusTextSaysInvalidBeforeInactive) {
  // The first argument is validity, the second activity. An invalid entry reads "invalid" whatever
  // its activity, so both values are tried.
  EXPECT_EQ(RoutingStatusText(false, true), "invalid");
  EXPECT_EQ(RoutingStatusText(false, false), "invalid");
  EXPECT_EQ(RoutingStatusText(true, false), "inactive");
  EXPECT_EQ(RoutingStatusText(true, true), "ok");
}

TEST_F(RoutingDialog, WithoutGroupsNoPathCanBeAddedUntilAGroupExists) {
  EXPECT_TRUE(Show([&](TFormPresenter& form) {
    EXPECT_FALSE(ButtonEnabled(form, "Button_VP_Add"));
    EXPECT_FALSE(form.Form().Get<TActionState>("Action_VP_Add").Enabled);
    EXPECT_TRUE(ButtonEnabled(form, "Button_MG_Add"));
    // Neither Insert nor a double click on the path list opens anything, and
    // Enter on a list is no OK.
    PressKey(form, "ListView_VP", VirtualKey::Insert);
    form.DoubleClick("ListView_VP");
    PressKey(form, "ListView_MG", VirtualKey::Return);
    EXPECT_TRUE(form.IsShowing());
    // Checked in the middle of the script, while no child dialog is expected, so that a form
    // opened by the three inputs above is not confused with the ones that follow.
    EXPECT_EQ(m_dialogs.Problems(), "");
    // Insert on the group list adds a group.
    ExpectNewGroup("G1", {3});
    PressKey(form, "ListView_MG", VirtualKey::Insert);
    EXPECT_EQ(ListRows(form, "ListView_MG"), (std::vector<std::string>{"G1 |  | 3 | ok"}));
    // The new group alone switches the button on; the dialog has not been closed or reopened in
    // between.
    EXPECT_TRUE(ButtonEnabled(form, "Button_VP_Add"));
    EXPECT_EQ(form.Form().ActiveControl, "ListView_MG");
    // Now a double click on the empty path list adds a path.
    ExpectNewPath("P1", 0, {{0, 1, 7}});
    // Output 1 is on A and input 7 on B, which is also the interface of G1's output 3, so the path
    // comes out ok.
    form.DoubleClick("ListView_VP");
    EXPECT_EQ(ListRows(form, "ListView_VP"), (std::vector<std::string>{"P1 |  | 1->7 | G1 | ok"}));
    EXPECT_EQ(form.Form().ActiveControl, "ListView_VP");
    form.Click("BT_Ok");
  }));
  // Groups and paths are numbered separately: the first of each gets ID 1.
  EXPECT_EQ(Describe(Routing()), "group 1 G1 (): 3\npath 1 P1 () to 1: 0/1->7\n");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, GroupOfAValidPathIsNotRemoved) {
  AddGroup(1, "G1", {3});
  AddPath(1, "P1", 1, {{1, 7}});
  // Taken before the dialog opens, to prove that a refused removal followed by Cancel changes
  // nothing that is written.
  const std::string before = Written(Routing());
  EXPECT_FALSE(Show([&](TFormPresenter& form) {
    // Two messages in this order: the confirmation comes first even though the removal is then
    // refused, because P1 is valid and ends at G1.
    ExpectRemoval("G1");
    m_dialogs.ExpectMessage("TaviSet", "Remote monitor group G1 is used by valid video path P1!\n\nDeletion is refused!",
                            ModalResult::Ok);
    PressKey(form, "ListView_MG", VirtualKey::Delete);
    EXPECT_EQ(ListRows(form, "ListView_MG"), (std::vector<std::string>{"G1 |  | 3 | ok"}));
    form.Click("BT_Cancel");
  }));
  EXPECT_EQ(Written(Routing()), before);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, GroupOfOnlyInvalidPathsGoesAndALaterGroupTakesItsId) {
  AddGroup(1, "G1", {3});
  AddGroup(2, "G2", {5});
  AddPath(1, "P1", 1, {{1, 7}});
  AddPath(2, "P2", 2, {{1, 8}});  // output 1 is P1's
  EXPECT_TRUE(Show([&](TFormPresenter& form) {
    // P2 is invalid for two reasons: output 1 is taken by P1, and input 8 is on B while G2's
    // output 5 is on C. Being invalid, it does not protect G2 from removal.
    EXPECT_EQ(ListRows(form, "ListView_VP")[1], "P2 |  | 1->8 | G2 | invalid");
    // Selecting a row adds to the selection, so the initially selected row 0 has to be deselected
    // first; otherwise G1 and G2 would both be selected.
    form.SelectItem("ListView_MG", 0, false);
    form.SelectItem("ListView_MG", 1);
    ExpectRemoval("G2");
    EXPECT_TRUE(form.Execute("Action_MG_Remove"));
    EXPECT_EQ(ListRows(form, "ListView_MG"), (std::vector<std::string>{"G1 |  | 3 | ok"}));
    // P2 survives the loss of its group. Its group column turns blank because no group has its ID
    // any more, while its link stays.
    EXPECT_EQ(ListRows(form, "ListView_VP"),
              (std::vector<std::string>{"P1 |  | 1->7 | G1 | ok", "P2 |  | 1->8 |  | invalid"}));
    ExpectSelected(form, "ListView_MG", 0);
    ExpectSelected(form, "ListView_VP", 0);
    EXPECT_EQ(form.Form().ActiveControl, "ListView_MG");
    // The next group gets ID 2 again, and P2 ends there.
    ExpectNewGroup("G9", {4});
    form.Click("Button_MG_Add");
    // G9's output 4 is on B like input 8, so the end of the path now fits. Only output 1, still
    // shared with P1, keeps it invalid.
    EXPECT_EQ(ListRows(form, "ListView_VP")[1], "P2 |  | 1->8 | G9 | invalid");
    ExpectSelected(form, "ListView_MG", 1);
    // Removing P1 frees output 1, which makes P2 valid.
    form.SelectItem("ListView_VP", 0);
    ExpectRemoval("P1");
    PressKey(form, "ListView_VP", VirtualKey::Delete);
    EXPECT_EQ(ListRows(form, "ListView_VP"), (std::vector<std::string>{"P2 |  | 1->8 | G9 | ok"}));
    ExpectSelected(form, "ListView_VP", 0);
    form.Click("BT_Ok");
  }));
  // Removal does not renumber: P2 keeps ID 2 although it is now the only path.
  EXPECT_EQ(Describe(Routing()), "group 1 G1 (): 3\ngroup 2 G9 (): 4\npath 2 P2 () to 2: 0/1->8\n");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, OkWithAnInactivePathAsksOnceAndNoKeepsEveryEdit) {
  AddGroup(1, "G1", {3});
  AddPath(1, "P1", 1, {{1, 7}});
  // Output 1 belongs to A, so P1 becomes inactive, whereas G1 on B stays ok. The question
  // therefore names the path.
  A->SetEnabled(false);
  const std::string question = "Video path P1 is inactive!\n\nAre you sure you want to save video routing setup?";
  EXPECT_TRUE(Show([&](TFormPresenter& form) {
    ExpectNewGroup("G2", {5});
    form.Execute("Action_MG_Add");
    m_dialogs.ExpectMessage("TaviSet", question, ModalResult::No);
    form.Click("BT_Ok");
    // The steps below need the open form, so the script stops here if No closed it.
    ASSERT_TRUE(form.IsShowing());
    EXPECT_EQ(m_dialogs.Problems(), "");
    EXPECT_EQ(ListRows(form, "ListView_MG"), (std::vector<std::string>{"G1 |  | 3 | ok", "G2 |  | 5 | ok"}));
    // Groups() reads the setup itself: it still has one group while the dialog lists two. Edits
    // stay in the dialog until OK is accepted.
    EXPECT_EQ(Groups().Count(), 1);
    m_dialogs.ExpectMessage("TaviSet", question, ModalResult::Yes);
    form.Click("BT_Ok");
  }));
  EXPECT_EQ(Describe(Routing()), "group 1 G1 (): 3\ngroup 2 G2 (): 5\npath 1 P1 () to 1: 0/1->7\n");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, CancelAfterSeveralEditsLeavesTheRoutingAsItWas) {
  AddGroup(1, "G1", {3});
  AddGroup(2, "G2", {5});
  AddPath(1, "P1", 1, {{1, 7}});
  AddPath(2, "P2", 2, {{2, 9}});
  const std::string before = Written(Routing());
  const std::string described = Describe(Routing());
  EXPECT_FALSE(Show([&](TFormPresenter& form) {
    form.SelectItem("ListView_VP", 0, false);
    form.SelectItem("ListView_VP", 1);
    // P2 has to go before G2: it is a valid path ending there, and as long as it exists the
    // removal of G2 would be refused.
    ExpectRemoval("P2");
    form.Execute("Action_VP_Remove");
    form.SelectItem("ListView_MG", 0, false);
    form.SelectItem("ListView_MG", 1);
    ExpectRemoval("G2");
    form.Execute("Action_MG_Remove");
    ExpectNewGroup("G3", {6});
    form.Execute("Action_MG_Add");
    // Space on the path list edits P1.
    m_dialogs.ExpectModal("TVR_DlgVideoPath1", [](TFormPresenter& path) {
      // Confirms that Space opened the remaining path, which was selected after the removals
      // without the script doing it.
      EXPECT_EQ(path.Form().Get<TEditState>("E_Name").Text, "P1");
      path.Type("E_Description", "changed");
      path.Click("BT_Ok");
    });
    PressKey(form, "ListView_VP", VirtualKey::Space);
    EXPECT_EQ(ListRows(form, "ListView_VP"), (std::vector<std::string>{"P1 | changed | 1->7 | G1 | ok"}));
    EXPECT_EQ(ListRows(form, "ListView_MG"), (std::vector<std::string>{"G1 |  | 3 | ok", "G3 |  | 6 | ok"}));
    form.Click("BT_Cancel");
  }));
  // Two removals, an added group and a changed description are all dropped. The written form is
  // compared as well because it is not limited to the fields Describe prints.
  EXPECT_EQ(Written(Routing()), before);
  EXPECT_EQ(Describe(Routing()), described);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(RoutingDialog, RoutingWrittenAfterOkReadsBackFromTheSetupFile) {
  AddGroup(1, "G1", {3});
  AddPath(1, "P1", 1, {{1, 7}});
  EXPECT_TRUE(Show([&](TFormPresenter& form) {
    ExpectNewGroup("G2", {5, 6});
    form.Click("Button_MG_Add");
    // Item 1 is the G2 just added. The chain runs from output 2 on A to input 8 on B, then from
    // output 4 on B to input 10 on C, the interface of outputs 5 and 6.
    ExpectNewPath("P2", 1, {{0, 2, 8}, {1, 4, 10}});
    form.Click("Button_VP_Add");
    // No question is expected here, since every group and path is valid and active.
    form.Click("BT_Ok");
  }));
  const std::string expected =
      "group 1 G1 (): 3\ngroup 2 G2 (): 5 6\npath 1 P1 () to 1: 0/1->7\npath 2 P2 () to 2: 0/2->8 1/4->10\n";
  EXPECT_EQ(Describe(Routing()), expected);

  TRegMemoryStream file;
  Model().SaveToStream(file);
  // The saved text goes through a second stream and a new setup object, so the comparison below
  // cannot succeed merely by looking at the model that was saved.
  TRegMemoryStream input(file.Written());
  TQsmRegistry tree(CServerSetupObject::kRootName, input);
  CServerSetupObject reread(&TaviSetSetupFactory());
  reread.LoadFromTree(tree);
  EXPECT_EQ(Describe(reread.VideoRouting), expected);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
