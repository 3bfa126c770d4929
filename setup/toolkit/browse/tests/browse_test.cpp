// The browse forms over a setup built in the test: resource browsers with their
// interface box, the user, time range and profile browsers, and the functions
// that open them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/tests/form_checks.h"
#include "server/match/named_actions.h"
#include "server/match/setup_action_lists.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_time_range.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

using TScript = std::function<void(TFormPresenter&)>;

// The rows of the form's list: column 0, " | ", column 1.
std::string SelectedRow(TFormPresenter& form) {
  // Gives the caption alone, so the row "1 | Gate" reads as "1"; "(none)" stands for no selection.
  TListItem* item = form.Form().Get<TListViewState>("ListView").Selected();
  return item == nullptr ? "(none)" : item->Caption;
}

std::vector<std::string> Categories(TFormPresenter& form) {
  std::vector<std::string> texts;
  for (const TComboItem& item : form.Form().Get<TComboBoxState>("Category_ChooseBox").Items) texts.push_back(item.Text);
  return texts;
}

// Compares column 0 exactly, which holds the id in two-column forms and the name in others. Gives
// -1 when no row matches.
int IndexOfRow(TFormPresenter& form, const std::string& caption) {
  auto& list = form.Form().Get<TListViewState>("ListView");
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Caption == caption) return i;
  return -1;
}

// GoogleTest builds a new fixture object for each test, so the setup and the scripted dialogs
// never carry over from one test to the next.
class Browse : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // A test first queues a script with ExpectModal, then calls the browse function, which runs the
  // script on its form. The scripts capture locals by reference, so these must live until that
  // call returns. The closing check of Problems() covers the dialogs as a whole.
  TScriptedDialogServices m_dialogs;
};

// A stale id must not silently turn into another resource: 7 is neither 1 nor 2, so no row is
// chosen for the user.
TEST_F(Browse, PreselectedIdNotListedOpensWithoutSelectionAndOkBeeps) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  AddInput(matrix, 1, "Gate");
  AddInput(matrix, 2, "Hall");
  int32_t id = 7;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(SelectedRow(form), "(none)");
    EXPECT_TRUE(form.Form().Get<TButtonState>("BT_Ok").Enabled);
    // OK stays enabled because the list has rows, but without a selection it beeps and leaves the
    // form open.
    form.Click("BT_Ok");
    EXPECT_TRUE(form.IsShowing());
    EXPECT_EQ(m_dialogs.Beeps(), 1);
    form.SelectItem("ListView", IndexOfRow(form, "2"));
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseVideoInput(nullptr, id, 0));
  EXPECT_EQ(id, 2);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// With a single interface an "All usable" entry would list the same rows, so the box holds just
// that interface.
TEST_F(Browse, InterfaceBoxOfOneInterfaceHasNoAllUsable) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  AddInput(matrix, 1, "Gate");
  AddInput(matrix, 2, "Hall");
  int32_t id = 1;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    // The trailing space belongs to the text and has to be kept in the comparison.
    EXPECT_EQ(form.Form().Caption, "Video inputs ");
    EXPECT_EQ(Categories(form), std::vector<std::string>{"Matrix"});
    EXPECT_EQ(form.Form().Get<TLabelState>("Category_Caption").Caption, "Interface");
    EXPECT_TRUE(form.Form().Get<TImageState>("Category_Image").Visible);  // an enabled interface
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"1 | Gate", "2 | Hall"}));
    EXPECT_EQ(SelectedRow(form), "1");
    form.Click("BT_Cancel");
  });
  // Cancel is told apart by the false result, and the caller's id keeps its value.
  EXPECT_FALSE(BrowseVideoInput(nullptr, id, 0));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// Ids 1, 2 and 3 lie on Matrix, Dome and Matrix, an interleaving that shows both how the box is
// built and what a change of category does to the selection.
TEST_F(Browse, CategoryChangeKeepsTheSelectedResourceWhileListed) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  // The last argument creates the interface disabled; its input is still listed, only the image is
  // affected.
  CKC0_SO_Interface* dome = AddInterface(101, 9, "Dome", false);
  AddInput(matrix, 1, "Gate");
  AddInput(dome, 2, "Yard");
  AddInput(matrix, 3, "Hall");
  int32_t id = 3;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    // A new entry whenever the interface differs from the previous resource's.
    EXPECT_EQ(Categories(form), (std::vector<std::string>{"All usable", "Matrix", "Dome", "Matrix"}));
    EXPECT_EQ(form.Form().Get<TComboBoxState>("Category_ChooseBox").ItemIndex, 0);
    // "All usable" stands for no single interface, so there is no state for the image to show.
    EXPECT_FALSE(form.Form().Get<TImageState>("Category_Image").Visible);
    EXPECT_EQ(ListRows(form).size(), 3u);
    EXPECT_EQ(SelectedRow(form), "3");
    form.ChooseItem("Category_ChooseBox", 1);
    // The first Matrix entry lists both Matrix inputs, though Hall comes after the Dome input; 3
    // is among them and stays selected.
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"1 | Gate", "3 | Hall"}));
    EXPECT_EQ(SelectedRow(form), "3");
    form.ChooseItem("Category_ChooseBox", 2);
    EXPECT_EQ(ListRows(form), std::vector<std::string>{"2 | Yard"});
    // Input 3 is not on Dome, and the form selects no substitute.
    EXPECT_EQ(SelectedRow(form), "(none)");
    EXPECT_FALSE(form.Form().Get<TImageState>("Category_Image").Visible);  // a disabled interface
    form.ChooseItem("Category_ChooseBox", 0);
    form.SelectItem("ListView", IndexOfRow(form, "1"));
    // A double click on a row closes the form as OK does, so the call returns true with id 1.
    form.DoubleClick("ListView", IndexOfRow(form, "1"));
    EXPECT_FALSE(form.IsShowing());
  });
  EXPECT_TRUE(BrowseVideoInput(nullptr, id, 0));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The interface id needs more than 32 bits: 0x100000001 has a high and a low half of 1, passed as
// the last two arguments. Dome is there to show that the box opens on the keyed interface and not
// on "All usable".
TEST_F(Browse, CategoryKeyChoosesItsInterface) {
  CKC0_SO_Interface* matrix = AddInterface(0x100000001LL, 9, "Matrix");
  CKC0_SO_Interface* dome = AddInterface(101, 9, "Dome");
  AddInput(matrix, 1, "Gate");
  AddInput(dome, 2, "Yard");
  int32_t id = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TComboBoxState>("Category_ChooseBox").Text, "Matrix");
    EXPECT_EQ(ListRows(form), std::vector<std::string>{"1 | Gate"});
    form.Click("BT_Cancel");
  });
  // 10704 is the title and 10948 the caption of the box, the values of BrowseText::VideoInputs and
  // BrowseText::Interface.
  EXPECT_FALSE(BrowseResourceId(nullptr, 10704, Model().VideoInputs(), id, nullptr, true, false, 10948, true, 1, 1));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(Browse, NoneStoresZero) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  AddInput(matrix, 1, "Gate");
  int32_t id = 1;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_TRUE(form.Form().Get<TButtonState>("BT_None").Visible);
    form.Click("BT_None");
  });
  // None counts as a choice: the result is true as after OK, and only the id of 0 tells them
  // apart.
  EXPECT_TRUE(BrowseResourceId(nullptr, 10704, Model().VideoInputs(), id, nullptr, true, true, 0, false, 0, 0));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The test adds no alarm, so the list is empty. Unlike a filled list without a selection, where OK
// beeps, this disables the button and the click itself reports false.
TEST_F(Browse, EmptyListDisablesOkAndTheList) {
  int32_t id = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_FALSE(form.Form().Get<TButtonState>("BT_Ok").Enabled);
    EXPECT_FALSE(form.Form().Get<TListViewState>("ListView").Enabled);
    EXPECT_FALSE(form.Click("BT_Ok"));
    form.Click("BT_Cancel");
  });
  EXPECT_FALSE(BrowseAlarm(nullptr, id));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The slot owns a number of references to its resource, here two, and a new choice has to move
// exactly that many.
TEST_F(Browse, ResourceRefMovesReferencesOnlyWhenTheChoiceChanges) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  TVideoInput* gate = AddInput(matrix, 1, "Gate");
  TVideoInput* hall = AddInput(matrix, 2, "Hall");
  gate->AddRef(2);  // the slot's two references
  // Counted after the slot's references were added, so the later checks measure only what the
  // browser does.
  const int32_t gateRefs = gate->RefCount();
  const int32_t hallRefs = hall->RefCount();
  TVideoInput* slot = gate;

  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(SelectedRow(form), "1");
    form.Click("BT_Ok");
  });
  // The last argument is the number of references the slot holds. Choosing the same input again
  // must leave the count as it was.
  EXPECT_TRUE(BrowseVideoInputRef(nullptr, slot, 2));
  EXPECT_EQ(slot, gate);
  EXPECT_EQ(gate->RefCount(), gateRefs);

  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    form.SelectItem("ListView", IndexOfRow(form, "2"));
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseVideoInputRef(nullptr, slot, 2));
  EXPECT_EQ(slot, hall);
  // Both sides are checked: dropping gate's two without taking two on hall would leave the slot
  // with a pointer it does not own.
  EXPECT_EQ(gate->RefCount(), gateRefs - 2);
  EXPECT_EQ(hall->RefCount(), hallRefs + 2);
  // The slot's two references to hall are the test's to give back, one per call.
  hall->Release();
  hall->Release();
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// Four entries compete: two interfaces of type 5, one of type 9 and a plain user. Only the first
// two may be listed.
TEST_F(Browse, TaviTelInterfacesListOnlyInterfacesOfType5) {
  AddInterface(100, 5, "Tel one");
  AddInterface(101, 9, "Matrix");
  // An id beyond 32 bits: 2 * 4294967296 + 2 = 8589934594, which the list shows in full and the
  // call returns as halves 2 and 2.
  AddInterface(0x200000002LL, 5, "Tel two");
  AddUser(10, "anna");
  uint32_t low = 0, high = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "TaviTel interfaces");
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"100 | Tel one", "8589934594 | Tel two"}));
    EXPECT_FALSE(form.Form().Get<TButtonState>("BT_None").Visible);
    form.SelectItem("ListView", 1);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseTaviTelInterface(nullptr, low, high));
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(high, 2u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The true argument limits the list to users and administrators, leaving out the client and the
// interface.
TEST_F(Browse, UserOrClientWithRealUsersOnlyListsKinds1And4) {
  AddUser(10, "anna");
  AddClient(20, "desk");
  AddInterface(30, 5, "Tel");
  uint32_t low = 10, high = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Real users");
    // This form works with a fixed filter, so there is no kind to choose and the box is hidden.
    EXPECT_FALSE(form.Form().Get<TComboBoxState>("Category_ChooseBox").Visible);
    // The test adds only anna; Sysadmin with id 1 is already in the setup.
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"1 | Sysadmin", "10 | anna"}));
    EXPECT_EQ(SelectedRow(form), "10");
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseUserOrClient(nullptr, low, high, true));
  EXPECT_EQ(low, 10u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(Browse, UserKindBoxFiltersUsersClientsAndInterfaces) {
  AddUser(10, "anna");
  AddClient(20, "desk");
  AddInterface(30, 5, "Tel");
  uint32_t low = 0, high = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "All users");
    EXPECT_EQ(Categories(form), (std::vector<std::string>{"All", "Users", "Clients", "Interfaces"}));
    // Sysadmin, anna, desk and Tel: the administrator of the setup counts along with the three
    // added here.
    EXPECT_EQ(ListRows(form).size(), 4u);
    form.ChooseItem("Category_ChooseBox", 2);
    EXPECT_EQ(ListRows(form), std::vector<std::string>{"20 | desk"});
    form.ChooseItem("Category_ChooseBox", 3);
    EXPECT_EQ(ListRows(form), std::vector<std::string>{"30 | Tel"});
    form.ChooseItem("Category_ChooseBox", 1);
    // Entry 1 is Users, which takes in the administrator too, hence two rows for the one added
    // user.
    EXPECT_EQ(ListRows(form).size(), 2u);
    form.SelectItem("ListView", IndexOfRow(form, "10"));
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseUserOrClient(nullptr, low, high, false));
  EXPECT_EQ(low, 10u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The id 0 is a real choice in this form and not a missing one, so it must open on the closing row
// and be returned like any other id.
TEST_F(Browse, TimeRangeZeroOpensOnRestOfTimeAndTheSearchFindsTheRange) {
  // The last argument is the weekday the range covers, 1 for Monday and 6 for Saturday.
  AddTimeRange(5, "Mondays", 1);
  AddTimeRange(6, "Saturdays", 6);
  uint32_t low = 0, high = 0;
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Time ranges");
    EXPECT_TRUE(form.Form().Get<TPanelState>("DTPanel").Visible);
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"Mondays", "Saturdays", "rest of time"}));
    EXPECT_EQ(SelectedRow(form), "rest of time");
    // Header clicks do not reorder.
    form.ColumnClick("ListView", 0);
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"Mondays", "Saturdays", "rest of time"}));
    // References, so that the assignments below change the form's own pickers, which were filled
    // with the current time on opening.
    auto& date = form.Form().Get<TDateTimePickerState>("DTDate");
    auto& time = form.Form().Get<TDateTimePickerState>("DTTime");
    date.Date = {2026, 12, 28};  // a Monday
    // The search goes by hour and minute, so 59 seconds and 999 milliseconds make no difference.
    time.Time = {10, 15, 59, 999};
    form.Click("DTButton");
    EXPECT_EQ(SelectedRow(form), "Mondays");
    date.Date = {2026, 12, 29};  // a Tuesday: no range handles it
    form.Click("DTButton");
    // The selection has to move off Mondays; a search that finds no range may not leave the
    // previous hit standing.
    EXPECT_EQ(SelectedRow(form), "rest of time");
    date.Date = {2027, 1, 2};  // a Saturday
    form.Click("DTButton");
    EXPECT_EQ(SelectedRow(form), "Saturdays");
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseTimeRange(nullptr, low, high));
  EXPECT_EQ(low, 6u);
  EXPECT_EQ(high, 0u);

  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    // The id 6 stored by the first call selects the row now; picking row 2 then brings the id back
    // to 0.
    EXPECT_EQ(SelectedRow(form), "Saturdays");
    form.SelectItem("ListView", 2);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseTimeRange(nullptr, low, high));
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// Runs once for a list with rights only and once for a full one, since the entries added differ in
// what they save.
TEST_F(Browse, VideoOutputAdderHidesHeldOutputsAndAddsTheChosenOnes) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  TVideoOutput* three = AddOutput(matrix, 3, "Three");
  AddOutput(matrix, 4, "Four");
  AddOutput(matrix, 5, "Five");
  for (bool rightsOnly : {true, false}) {
    CProfileVideoOutputList list(rightsOnly);
    // The list holds the raw pointer and does not free it on removal; the loop at the end deletes
    // the entries.
    ASSERT_TRUE(list.AddEntry(new CVideoOutputEntry(three, rightsOnly)));
    TListViewState caller("LV_Outputs");
    m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
      EXPECT_EQ(form.Form().Caption, "Video outputs ");
      EXPECT_TRUE(form.Form().Get<TListViewState>("ListView").MultiSelect);
      // Output 3 is already in the profile and therefore not offered, which prevents adding it
      // twice.
      EXPECT_EQ(ListRows(form), (std::vector<std::string>{"4 | Four", "5 | Five"}));
      form.SelectItem("ListView", 0);
      // In a multi-select list this adds to the selection, so OK takes over both outputs.
      form.SelectItem("ListView", 1);
      form.Click("BT_Ok");
    });
    EXPECT_TRUE(AddVideoOutputsToProfile(&caller, nullptr, list));
    // One entry held before plus two chosen; the new ones follow in the order of the rows.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(1)->GetGlobalID(), 4);
    EXPECT_EQ(list.Get(2)->GetGlobalID(), 5);
    // The caller's list view must not be left in its update state once the call is over.
    EXPECT_FALSE(caller.InUpdate());
    // An entry of a rights-only list carries no states: it saves only its id.
    TQsmRegNode node("entry");
    list.Get(2)->Save(node);
    EXPECT_EQ(node.ValueExists("State"), !rightsOnly);
    // Each entry gives back its references while it still exists; the deletion below comes second.
    for (int32_t i = 0; i < list.Count(); ++i) list.Get(i)->ReleaseReferences();
    // Takes the first entry until none is left, as an index counting up would skip entries when
    // the rest move down.
    while (list.Count() > 0) {
      CVideoOutputEntry* entry = list.Get(0);
      list.RemoveAt(0);
      delete entry;
    }
  }
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(Browse, NamedActionBrowserPreselectsByNameAndWritesTheChoice) {
  // A cast to a reference throws std::bad_cast on a mismatch, so a model with other action lists
  // fails the test here.
  auto& actions = dynamic_cast<CMatchSetupActionLists&>(Model().ActionLists()).NamedActions();
  actions.Add(new TNamedAction("Open gate", nullptr));
  actions.Add(new TNamedAction("Alarm on", nullptr));
  TEditState edit("E_Action");
  // The spelling differs from "Open gate" only in case, so the preselection has to ignore case.
  edit.Text = "open GATE";
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Named actions");
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"Alarm on", "Open gate"}));  // sorted by name
    EXPECT_EQ(SelectedRow(form), "Open gate");
    EXPECT_FALSE(form.Form().Get<TButtonState>("BT_None").Visible);
    form.SelectItem("ListView", 0);
    form.Click("BT_Ok");
  });
  EXPECT_TRUE(BrowseNamedAction(nullptr, &edit));
  EXPECT_EQ(edit.Text, "Alarm on");
  // Without an edit field there is nowhere to write the choice: the call gives false, and no
  // script is queued because no form opens.
  EXPECT_FALSE(BrowseNamedAction(nullptr, nullptr));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The server box opens by name, not by id: serverId starts at 0 and only serverName says "South".
TEST_F(Browse, QuasmereEventsUnderAllShowTheirServerAndFollowTheServerBox) {
  TQsmRegNode root("QsmIIServer");
  const struct {
    const char* Node;
    int32_t Id;
    const char* Name;
    bool Enabled;
    int32_t EventId;
    const char* Event;
  } servers[] = {{"1", 7, "North", true, 21, "Door"}, {"2", 8, "South", false, 22, "Fire"}};
  for (const auto& s : servers) {
    TQsmRegNode& node = *root.OpenKey(s.Node, true);
    node.WriteInt("ServerID", s.Id);
    node.WriteString("Name", s.Name);
    node.WriteString("Description", "");
    node.WriteString("Password", "");
    node.WriteBool("Enabled", s.Enabled);
    // Each server keeps its events below EventTypes, one numbered key per event; true creates the
    // keys on the way.
    TQsmRegNode& event = *node.OpenKey("EventTypes", true)->OpenKey("1", true);
    event.WriteInt("EventTypeID", s.EventId);
    event.WriteString("Name", s.Event);
    event.WriteString("Description", "");
    event.WriteBool("Enabled", true);
  }
  // Loads the finished tree, so the keys have to be written before this call.
  Model().QsmIIServers.LoadFromNode(root);
  int32_t eventId = 0, serverId = 0;
  std::string serverName = "South";
  m_dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "QUASMERE events");
    EXPECT_EQ(form.Form().Get<TLabelState>("Category_Caption").Caption, "QUASMERE server");
    EXPECT_EQ(Categories(form), (std::vector<std::string>{"All", "North", "South"}));
    // Under a single server the event name stands alone, and the events of a disabled server are
    // listed all the same.
    EXPECT_EQ(ListRows(form), std::vector<std::string>{"22 | Fire"});
    EXPECT_FALSE(form.Form().Get<TImageState>("Category_Image").Visible);  // South is disabled
    form.ChooseItem("Category_ChooseBox", 0);
    // Under All the server's name goes in front, as the event name alone would not say where it
    // belongs.
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"21 | North: Door", "22 | South: Fire"}));
    form.ChooseItem("Category_ChooseBox", 1);
    EXPECT_TRUE(form.Form().Get<TImageState>("Category_Image").Visible);
    form.SelectItem("ListView", 0);
    form.Click("BT_Ok");
  });
  // All three values are written back together: event 21 belongs to North, so name and server id
  // change from South to North and 7.
  EXPECT_TRUE(BrowseQsmIIEvent(nullptr, eventId, serverName, serverId));
  EXPECT_EQ(eventId, 21);
  EXPECT_EQ(serverName, "North");
  EXPECT_EQ(serverId, 7);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
