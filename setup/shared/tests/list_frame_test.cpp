// The ordered list frame on a small form with a counting adapter: attach,
// store and clear with their references, the removal questions, double
// clicks and dragging, the actions' states, the button layout and the
// logical-resource line.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/shared/list_frame.h"

namespace {

// Refs starts at 1, the reference of whoever created the entry. The tests read it to see who still
// holds one; nothing deletes an entry at 0, so it can be inspected afterwards.
struct TEntry {
  std::string Caption;
  int Refs = 1;
};

// Entries of the owner's data held by counted references, as templates are.
class TCountingAdapter : public TaviListView0_Interface {
 public:
  // A null target makes a list with nothing to fill from or store into. The pool is a deque
  // because emplace_back at its end leaves pointers to earlier entries valid, and both target and
  // items keep such pointers.
  TCountingAdapter(std::vector<TEntry*>* target, std::deque<TEntry>& pool) : m_target(target), m_pool(pool) {}

  void FillList(TListViewState& list) override {
    if (!m_target) return;
    for (TEntry* entry : *m_target) {
      TListItem& item = list.Add();
      item.Caption = entry->Caption;
      item.Data = entry;
      ++entry->Refs;
    }
  }
  bool AddItem(TListItem& item) override {
    ++Adds;
    // An empty NextAdd plays the user cancelling: nothing is made, and the frame has to drop the
    // item it appended.
    if (NextAdd.empty()) return false;
    TEntry& made = m_pool.emplace_back(TEntry{NextAdd});
    item.Caption = made.Caption;
    item.Data = &made;
    return true;
  }
  void EditItem(TListItem& item) override { Edited.push_back(item.Caption); }
  // Gives back the item's reference and clears Data, so a second call, or one after StoreItem took
  // the entry, does nothing.
  void ReleaseItem(TListItem& item) override {
    if (item.Data) --static_cast<TEntry*>(item.Data)->Refs;
    item.Data = nullptr;
  }
  // Runs once per item with first set on the opening call; an empty list gives a single call with
  // a null item. That opening call drops the references of the old target entries and empties the
  // target, and a null item then adds nothing.
  void StoreItem(TListItem* item, bool first) override {
    if (StoreLog) StoreLog->push_back({item ? item->Caption : "(none)", first});
    if (!m_target) return;
    if (first) {
      for (TEntry* entry : *m_target) --entry->Refs;
      m_target->clear();
    }
    if (!item || !item->Data) return;
    // The item's reference passes to the target, so Refs stays unchanged and Data is cleared to
    // keep it from being released again.
    m_target->push_back(static_cast<TEntry*>(item->Data));
    item->Data = nullptr;
  }
  std::string RemoveQuestion(const TListItem& item) override { return "Remove " + item.Caption + "?"; }

  std::string NextAdd;
  int Adds = 0;
  std::vector<std::string> Edited;
  // Outlives the adapter, which the store destroys.
  std::vector<std::pair<std::string, bool>>* StoreLog = nullptr;

 private:
  std::vector<TEntry*>* m_target;
  std::deque<TEntry>& m_pool;
};

class TSampleForm : public TFormPresenter {
 public:
  TSampleForm() : TFormPresenter("TSampleForm") {}
  // As a member, the frame is destroyed before the presenter base it refers to, so the form is
  // still there while the items are released.
  TListFrameModel Frame{*this, "ActionsLV", ""};
};

class ListFrame : public ::testing::Test {
 protected:
  // The owner's list of the given captions, each entry with the owner's one reference.
  void OwnerList(std::initializer_list<const char*> captions) {
    for (const char* caption : captions) owner.push_back(&pool.emplace_back(TEntry{caption}));
  }
  // The plain reference is taken before the move empties the pointer. It is good for as long as
  // the frame keeps the adapter.
  TCountingAdapter& Attach(std::vector<TEntry*>* target) {
    auto adapter = std::make_unique<TCountingAdapter>(target, pool);
    TCountingAdapter& ref = *adapter;
    frame.AttachInterface(std::move(adapter));
    return ref;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < list().Count(); ++i) captions.push_back(list().Item(i).Caption);
    return captions;
  }
  std::vector<std::string> OwnerCaptions() {
    std::vector<std::string> captions;
    for (TEntry* entry : owner) captions.push_back(entry->Caption);
    return captions;
  }
  TListViewState& list() { return frame.ListView(); }
  // Goes through the form's input call instead of writing the Selected flags, so the frame can
  // react. Attaching selects the first item, hence the clearing pass first.
  void Select(std::initializer_list<int> indexes) {
    for (int i = 0; i < list().Count(); ++i)
      if (list().Item(i).Selected) form.SelectItem(list().Name, i, false);
    for (int index : indexes) form.SelectItem(list().Name, index);
  }
  bool Enabled(const char* action) {
    return form.Form().Get<TActionState>(TTaviListView0::ControlName("ActionsLV", action)).Enabled;
  }
  // The form takes the key by reference and sets it to 0 when it is handled; the result tells
  // whether that happened.
  bool Key(int key) {
    int character = 0;
    form.Key(list().Name, key, character);
    return key == 0;
  }

  TScriptedDialogServices dialogs;
  // Order matters: members are destroyed in reverse, so the form with its frame goes first and can
  // still give back references to entries in the pool.
  std::deque<TEntry> pool;
  std::vector<TEntry*> owner;
  TSampleForm form;
  TListFrameModel& frame = form.Frame;
};

TEST_F(ListFrame, AttachAddsOneReferencePerItemAndSelectsTheFirstClearGivesThemBack) {
  OwnerList({"open gate", "light on"});
  Attach(&owner);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"open gate", "light on"}));
  EXPECT_EQ(owner[0]->Refs, 2);
  EXPECT_EQ(owner[1]->Refs, 2);
  EXPECT_EQ(list().Selected(), &list().Item(0));
  EXPECT_EQ(list().SelCount(), 1);

  frame.ClearItems();
  EXPECT_EQ(list().Count(), 0);
  EXPECT_EQ(frame.Interface(), nullptr);
  EXPECT_EQ(owner[0]->Refs, 1);
  EXPECT_EQ(owner[1]->Refs, 1);
}

// The second attach fills the list anew. If the first items were not released, the count would be
// 3 and not 2.
TEST_F(ListFrame, AttachingAnotherAdapterReleasesTheItemsOfTheFirst) {
  OwnerList({"a", "b"});
  Attach(&owner);
  Attach(&owner);
  EXPECT_EQ(owner[0]->Refs, 2);
  EXPECT_EQ(list().Count(), 2);
}

// Moving first makes the list order differ from the owner's. Each entry keeps 2 through the store,
// since the item's reference becomes the target's, while the replaced entry drops from 1 to 0.
TEST_F(ListFrame, StoreWritesTheItemsBackInListOrderAndLeavesThemWithoutReferences) {
  OwnerList({"one", "two", "three"});
  Attach(&owner);
  Select({0});
  frame.Action_DownExecute();  // two, one, three
  std::vector<TEntry*> target;
  target.push_back(&pool.emplace_back(TEntry{"old"}));
  TEntry* old = target[0];
  auto adapter = std::make_unique<TCountingAdapter>(&target, pool);
  std::vector<std::pair<std::string, bool>> stores;
  adapter->StoreLog = &stores;
  frame.StoreItems(std::move(adapter));

  ASSERT_EQ(target.size(), 3u);
  EXPECT_EQ(target[0]->Caption, "two");
  EXPECT_EQ(target[1]->Caption, "one");
  EXPECT_EQ(target[2]->Caption, "three");
  EXPECT_EQ(old->Refs, 0);
  // Each entry: the owner's first list and the target list.
  for (TEntry* entry : target) EXPECT_EQ(entry->Refs, 2) << entry->Caption;
  EXPECT_EQ(stores, (std::vector<std::pair<std::string, bool>>{{"two", true}, {"one", false}, {"three", false}}));
  EXPECT_EQ(list().Count(), 0);
  EXPECT_EQ(frame.Interface(), nullptr);
}

TEST_F(ListFrame, StoringAnEmptyListEmptiesTheTarget) {
  Attach(nullptr);
  std::vector<TEntry*> target;
  OwnerList({"x", "y"});
  // Copies pointers without counting them, so the single reference of x and y now stands for the
  // target's, and the store takes it to 0.
  target = owner;
  auto adapter = std::make_unique<TCountingAdapter>(&target, pool);
  std::vector<std::pair<std::string, bool>> stores;
  adapter->StoreLog = &stores;
  frame.StoreItems(std::move(adapter));
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(stores, (std::vector<std::pair<std::string, bool>>{{"(none)", true}}));
  EXPECT_EQ(owner[0]->Refs, 0);
}

// Answers are given in turn to the questions for a, b and c; there may be fewer than selected
// items when an answer ends the asking. ToAll has one flag per question expected.
struct TRemovalCase {
  const char* Name;
  std::vector<int> Answers;
  std::vector<std::string> Left;
  // The buttons of each question: true with the to-all buttons.
  std::vector<bool> ToAll;
};

void PrintTo(const TRemovalCase& c, std::ostream* out) { *out << c.Name; }

class ListFrameRemoval : public ListFrame, public ::testing::WithParamInterface<TRemovalCase> {};

TEST_P(ListFrameRemoval, AsksPerSelectedItem) {
  const TRemovalCase& c = GetParam();
  OwnerList({"keep", "a", "b", "c"});
  Attach(&owner);
  Select({1, 2, 3});
  const char* asked[] = {"a", "b", "c"};
  for (size_t i = 0; i < c.Answers.size(); ++i)
    dialogs.ExpectMessage("", std::string("Remove ") + asked[i] + "?", c.Answers[i]);
  frame.Action_DelExecute();

  EXPECT_EQ(Captions(), c.Left);
  ASSERT_EQ(dialogs.Messages().size(), c.ToAll.size());
  for (size_t i = 0; i < c.ToAll.size(); ++i) {
    const TMessageRecord& m = dialogs.Messages()[i];
    EXPECT_EQ(m.Type, TMessageType::None);
    TMessageButtons buttons = ButtonYes | ButtonNo | ButtonCancel;
    // The to-all buttons appear while more selected items are to come: with three selected, the
    // questions for a and b have them and that for c does not.
    if (c.ToAll[i]) buttons |= ButtonYesToAll | ButtonNoToAll;
    EXPECT_EQ(m.Buttons, buttons) << i;
  }
  // The removed entries hold only the owner's reference again.
  for (TEntry* entry : owner) {
    // An item still listed holds a reference beside the owner's, so kept entries show 2 and
    // removed ones 1.
    const bool left = std::find(c.Left.begin(), c.Left.end(), entry->Caption) != c.Left.end();
    EXPECT_EQ(entry->Refs, left ? 2 : 1) << entry->Caption;
  }
  EXPECT_EQ(form.Form().ActiveControl, list().Name);
  EXPECT_EQ(dialogs.Problems(), "");
}

// In NoYesYes a stays while b and c go; in CancelAfterOne a is already gone when the question for
// b is cancelled, and that removal is not undone. The lambda's names become part of the test
// names, so they must be made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ListFrameRemoval,
    ::testing::Values(TRemovalCase{"YesToAll", {ModalResult::YesToAll}, {"keep"}, {true}},
                      TRemovalCase{"NoToAll", {ModalResult::NoToAll}, {"keep", "a", "b", "c"}, {true}},
                      TRemovalCase{"NoYesYes",
                                   {ModalResult::No, ModalResult::Yes, ModalResult::Yes},
                                   {"keep", "a"},
                                   {true, true, false}},
                      TRemovalCase{"CancelAfterOne", {ModalResult::Yes, ModalResult::Cancel}, {"keep", "b", "c"},
                                   {true, true}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ListFrame, RemovalWithoutAdapterOrSelectionAsksNothing) {
  frame.Action_DelExecute();
  OwnerList({"a"});
  Attach(&owner);
  // Attaching has selected the first item, so the selection is emptied to reach the second case;
  // the call at the top covered the missing adapter.
  Select({});
  frame.Action_DelExecute();
  EXPECT_EQ(list().Count(), 1);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ListFrame, AfterRemovalTheFocusedItemIsSelected) {
  OwnerList({"a", "b", "c"});
  Attach(&owner);
  Select({0});
  // Focus is put on c, away from the removed item. Once a is gone c moves from index 2 to 1, which
  // is where the selection is expected.
  list().Item(2).Focused = true;
  list().Item(0).Focused = false;
  dialogs.ExpectMessage("", "Remove a?", ModalResult::Yes);
  frame.Action_DelExecute();
  EXPECT_EQ(list().Selected(), &list().Item(1));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ListFrame, DoubleClickAddsOnEmptySpaceAndEditsOneSelectedItem) {
  OwnerList({"a", "b"});
  TCountingAdapter& adapter = Attach(&owner);
  Select({});
  adapter.NextAdd = "new";
  form.DoubleClick(list().Name, -1);
  EXPECT_EQ(adapter.Adds, 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "new"}));
  EXPECT_EQ(list().Selected(), &list().Item(2));
  EXPECT_EQ(list().SelCount(), 1);
  EXPECT_EQ(list().ScrollRequest(), &list().Item(2));
  // The press after a double click starts no drag; the next one does.
  EXPECT_TRUE(frame.SuppressDrag());
  EXPECT_FALSE(frame.MouseDown(TMouseButton::Left, 0));
  EXPECT_FALSE(frame.SuppressDrag());
  EXPECT_TRUE(frame.MouseDown(TMouseButton::Left, 0));
  EXPECT_FALSE(frame.MouseDown(TMouseButton::Right, 0));
  EXPECT_FALSE(frame.MouseDown(TMouseButton::Left, -1));

  // With two items selected a double click neither adds nor edits, so Adds stays at 1 from before.
  Select({0, 1});
  form.DoubleClick(list().Name, 1);
  EXPECT_EQ(adapter.Adds, 1);
  EXPECT_TRUE(adapter.Edited.empty());
  Select({1});
  form.DoubleClick(list().Name, 1);
  EXPECT_EQ(adapter.Edited, (std::vector<std::string>{"b"}));
}

TEST_F(ListFrame, ACancelledAddRemovesTheAppendedItem) {
  OwnerList({"a"});
  TCountingAdapter& adapter = Attach(&owner);
  // NextAdd is unset, so the adapter declines after the frame has already appended an item.
  frame.Action_AddExecute();
  EXPECT_EQ(adapter.Adds, 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a"}));
}

TEST_F(ListFrame, KeysEditAddAndRemoveAndAreConsumed) {
  OwnerList({"a", "b"});
  TCountingAdapter& adapter = Attach(&owner);
  EXPECT_TRUE(Key(VirtualKey::Return));
  EXPECT_EQ(adapter.Edited, (std::vector<std::string>{"a"}));
  // The key counts as handled though the adapter declines the add, so the list still has two items
  // for the removal.
  EXPECT_TRUE(Key(VirtualKey::Insert));
  EXPECT_EQ(adapter.Adds, 1);
  Select({1});
  dialogs.ExpectMessage("", "Remove b?", ModalResult::Yes);
  EXPECT_TRUE(Key(VirtualKey::Delete));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a"}));
  EXPECT_FALSE(Key(VirtualKey::Down));
  EXPECT_EQ(dialogs.Problems(), "");
}

// Onto is the index of the item dropped on, and also where the dragged one ends up: from 4 onto 1
// it lands before that item, from 1 onto 4 behind it.
struct TDropCase {
  const char* Name;
  int From;
  int Onto;
  std::vector<std::string> Order;
};

void PrintTo(const TDropCase& c, std::ostream* out) { *out << c.Name << " (" << c.From << " onto " << c.Onto << ")"; }

class ListFrameDrop : public ListFrame, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(ListFrameDrop, TheDraggedItemLandsByDirection) {
  const TDropCase& c = GetParam();
  OwnerList({"0", "1", "2", "3", "4", "5"});
  Attach(&owner);
  Select({c.From});
  TEntry* dragged = owner[static_cast<size_t>(c.From)];
  ASSERT_TRUE(frame.MouseDown(TMouseButton::Left, c.From));
  frame.DragDrop(true, c.Onto);
  EXPECT_EQ(Captions(), c.Order);
  // The selection must follow the dragged item, so it serves to find where that landed. Data and
  // count show that the entry moved with it without a reference gained or lost.
  const int landed = list().IndexOf(list().Selected());
  EXPECT_EQ(list().Item(landed).Data, dragged);
  EXPECT_EQ(dragged->Refs, 2);
}

INSTANTIATE_TEST_SUITE_P(Drops, ListFrameDrop,
                         ::testing::Values(TDropCase{"Upwards", 4, 1, {"0", "4", "1", "2", "3", "5"}},
                                           TDropCase{"Downwards", 1, 4, {"0", "2", "3", "4", "1", "5"}},
                                           TDropCase{"OntoItself", 2, 2, {"0", "1", "2", "3", "4", "5"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ListFrame, DropsFromOtherSourcesOrOffTheItemsChangeNothing) {
  OwnerList({"a", "b", "c"});
  Attach(&owner);
  Select({2});
  EXPECT_FALSE(frame.DragOver(false, 0, {}));
  frame.DragDrop(false, 0);
  frame.DragDrop(true, -1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
}

// What the host reports reaches the frame through the form's input calls.
TEST_F(ListFrame, TheHostsPressesDragsAndSizesReachTheFrame) {
  OwnerList({"a", "b", "c", "d"});
  TCountingAdapter& adapter = Attach(&owner);
  const std::string& name = list().Name;
  Select({3});
  EXPECT_TRUE(form.ListMouseDown(name, TMouseButton::Left, 3));
  EXPECT_FALSE(form.ListMouseDown(name, TMouseButton::Left, -1));
  EXPECT_FALSE(form.DragOver(name, "Other", {0, 0, 18, 113}));
  EXPECT_TRUE(form.DragOver(name, name, {0, 0, 18, 113}));
  EXPECT_TRUE(form.DragDrop(name, name, 0));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(list().Selected(), &list().Item(0));

  // A double click's own press arms no drag.
  form.DoubleClick(name, 0);
  EXPECT_EQ(adapter.Edited, (std::vector<std::string>{"d"}));
  EXPECT_FALSE(form.ListMouseDown(name, TMouseButton::Left, 0));
  EXPECT_TRUE(form.ListMouseDown(name, TMouseButton::Left, 0));

  // A disabled frame still follows its size; its list takes no presses.
  frame.DisableList();
  EXPECT_FALSE(form.ListMouseDown(name, TMouseButton::Left, 0));
  EXPECT_TRUE(form.Resize(frame.Name(), 341, 180));
  EXPECT_EQ(list().Bounds.Width, 340);
  EXPECT_EQ(list().Bounds.Height, 145);
  EXPECT_EQ(frame.Controls().BitBtnDown->Bounds.Left, 273);
  EXPECT_FALSE(form.Resize(name, 10, 10));
}

TEST_F(ListFrame, DragOverScrollsNearTheEdges) {
  OwnerList({"0", "1", "2", "3", "4", "5"});
  Attach(&owner);
  // Rows of 18 pixels: within 18 + 6 of the bottom the next row comes into view.
  EXPECT_TRUE(frame.DragOver(true, 3, {90, 18, 113}));
  EXPECT_EQ(list().ScrollRequest(), &list().Item(4));
  // A request stays until cleared and would otherwise be mistaken for the result of the next drag.
  list().ClearScrollRequest();
  EXPECT_TRUE(frame.DragOver(true, 3, {88, 18, 113}));
  EXPECT_EQ(list().ScrollRequest(), nullptr);
  // Near the top the row above.
  EXPECT_TRUE(frame.DragOver(true, 2, {10, 18, 113}));
  EXPECT_EQ(list().ScrollRequest(), &list().Item(1));
  list().ClearScrollRequest();
  // The last row: partly visible is enough; the first: nothing.
  EXPECT_TRUE(frame.DragOver(true, 5, {100, 18, 113}));
  EXPECT_EQ(list().ScrollRequest(), &list().Item(5));
  EXPECT_EQ(list().ScrollHow(), TScrollTo::PartlyVisibleIsEnough);
  list().ClearScrollRequest();
  EXPECT_TRUE(frame.DragOver(true, 0, {0, 18, 113}));
  EXPECT_EQ(list().ScrollRequest(), nullptr);
}

// With one item selected, Up is off on the first and Down on the last. Several selected items
// leave Edit, Up and Down off but can be removed together; with none, adding remains.
TEST_F(ListFrame, ActionsFollowTheSelection) {
  OwnerList({"a", "b", "c"});
  Attach(&owner);
  Select({0});
  EXPECT_FALSE(Enabled("Action_Up"));
  EXPECT_TRUE(Enabled("Action_Down"));
  EXPECT_TRUE(Enabled("Action_Edit"));
  Select({2});
  EXPECT_TRUE(Enabled("Action_Up"));
  EXPECT_FALSE(Enabled("Action_Down"));
  Select({0, 1});
  EXPECT_FALSE(Enabled("Action_Edit"));
  EXPECT_FALSE(Enabled("Action_Up"));
  EXPECT_FALSE(Enabled("Action_Down"));
  EXPECT_TRUE(Enabled("Action_Del"));
  Select({});
  EXPECT_FALSE(Enabled("Action_Del"));
  EXPECT_TRUE(Enabled("Action_Add"));

  Select({1});
  frame.DisableList();
  for (const char* action : {"Action_Add", "Action_Edit", "Action_Del", "Action_Up", "Action_Down"})
    EXPECT_FALSE(Enabled(action)) << action;
  EXPECT_FALSE(list().Enabled);
  frame.EnableList();
  for (const char* action : {"Action_Add", "Action_Edit", "Action_Del", "Action_Up", "Action_Down"})
    EXPECT_TRUE(Enabled(action)) << action;
  // A button of a disabled frame runs nothing.
  frame.DisableList();
  EXPECT_FALSE(form.Click(TTaviListView0::ControlName("ActionsLV", "ButtonRemove")));
}

// b goes from index 1 to 0, then in two steps to 2, and finally back to 1. Data is compared with
// the owner's entry because swapping captions alone would look right yet store the wrong entries.
TEST_F(ListFrame, MoveUpAndDownCarryTheDataAndKeepTheSelection) {
  OwnerList({"a", "b", "c"});
  Attach(&owner);
  Select({1});
  form.Click(TTaviListView0::ControlName("ActionsLV", "BitBtnUp"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(list().Selected(), &list().Item(0));
  EXPECT_EQ(list().Item(1).Data, owner[0]);
  form.Click(TTaviListView0::ControlName("ActionsLV", "BitBtnDown"));
  form.Click(TTaviListView0::ControlName("ActionsLV", "BitBtnDown"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(list().Selected(), &list().Item(2));
  // Without an adapter moving still works.
  frame.Action_UpExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListFrame, ButtonsShareTheWidthOfTheList) {
  frame.Resize(341, 150);
  EXPECT_EQ(list().Bounds.Width, 340);
  const char* names[] = {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"};
  // 340 / 5 = 68 per button: 64 wide and 4 apart, starting at 1, so the last ends at 337. Their
  // top is 30 above the frame's bottom, 150 - 30 = 120.
  const int lefts[] = {1, 69, 137, 205, 273};
  for (int i = 0; i < 5; ++i) {
    const TButtonState& button = form.Form().Get<TButtonState>(TTaviListView0::ControlName("ActionsLV", names[i]));
    EXPECT_EQ(button.Bounds.Width, 64) << names[i];
    EXPECT_EQ(button.Bounds.Left, lefts[i]) << names[i];
    EXPECT_EQ(button.Bounds.Top, 120) << names[i];
    EXPECT_EQ(button.Caption, "") << names[i];
  }
  // Below the minimum: the width is raised to kMinWidth, and the list's 115 is what a frame height
  // of 150 gives, 150 - 35.
  frame.Resize(100, 100);
  EXPECT_EQ(form.Form().Get<TPanelState>("ActionsLV").Bounds.Width, TTaviListView0::kMinWidth);
  EXPECT_EQ(list().Bounds.Height, 115);
}

TEST_F(ListFrame, PopupMenuHasNoAddItem) {
  const TListViewState& l = list();
  EXPECT_EQ(l.PopupMenu, "ActionsLV.PopupMenu0");
  std::vector<std::string> actions;
  for (const char* item : {"MenuItemEdit", "MenuItemRemove", "MenuItemUp", "MenuItemDown"})
    actions.push_back(form.Form().Get<TMenuItemState>(TTaviListView0::ControlName("ActionsLV", item)).Caption);
  EXPECT_EQ(actions, (std::vector<std::string>{"&Edit", "&Remove", "Move &up", "Move &down"}));
  EXPECT_EQ(form.Form().Find<TMenuItemState>("ActionsLV.MenuItemAdd"), nullptr);
}

// Counts the edit and clear calls and lets a test refuse the hint through HintAllowed; a null
// owner refuses it as well.
class TTextResource : public CAbsLogicalRessource {
 public:
  bool MayShowHint(const TFormPresenter* owner) override { return owner && HintAllowed; }
  void Edit() override {
    ++Edits;
    Text = "edited";
  }
  void Clear() override {
    ++Clears;
    Text.clear();
  }
  std::string GetText() override { return Text; }

  std::string Text;
  bool HintAllowed = true;
  int Edits = 0;
  int Clears = 0;
};

TEST_F(ListFrame, LogicalResourceLineShowsTheTextWithAHintWhenItIsTooWide) {
  TTaviListView0& c = frame.Controls();
  EXPECT_FALSE(c.lrEditField->Visible);
  TTextResource resource;
  // The field is 105 pixels wide; the scripted services measure 7 pixels a character.
  resource.Text = std::string(15, 'w');  // 105 > 100
  frame.SetLogicalRessource(&resource);
  EXPECT_TRUE(c.lrEditField->Visible);
  EXPECT_TRUE(c.lrEditButton->Visible);
  EXPECT_TRUE(c.lrDeleteButton->Visible);
  EXPECT_EQ(c.ListView->Bounds.Top, 32);
  // The line takes 32 pixels from the top of the list: 115 - 32 = 83.
  EXPECT_EQ(c.ListView->Bounds.Height, 83);
  EXPECT_EQ(c.lrEditField->Text, resource.Text);
  EXPECT_EQ(c.lrEditField->Hint, resource.Text);

  resource.Text = std::string(14, 'w');  // 98, not wider than 100
  frame.UpdateLogicalRessourceField();
  EXPECT_EQ(c.lrEditField->Hint, "");
  // The text is still the narrow one, so the replacement hint depends on the refusal and not on
  // the width.
  resource.HintAllowed = false;
  frame.UpdateLogicalRessourceField();
  EXPECT_EQ(c.lrEditField->Hint, "*** hint is not available ***");

  resource.HintAllowed = true;
  form.Click(c.lrEditButton->Name);
  EXPECT_EQ(resource.Edits, 1);
  EXPECT_EQ(c.lrEditField->Text, "edited");
  form.Click(c.lrDeleteButton->Name);
  EXPECT_EQ(resource.Clears, 1);
  EXPECT_EQ(c.lrEditField->Text, "");
  // The list keeps its place below the line as the frame grows.
  frame.Resize(200, 200);
  EXPECT_EQ(c.ListView->Bounds.Top, 32);
  // The frame's 200 less 35 for the buttons and 32 for the line.
  EXPECT_EQ(c.ListView->Bounds.Height, 133);
}

TEST(ListFrameLifetime, DestroyingTheFrameReleasesWhatItsItemsHold) {
  TScriptedDialogServices dialogs;
  std::deque<TEntry> pool;
  std::vector<TEntry*> owner{&pool.emplace_back(TEntry{"a"}), &pool.emplace_back(TEntry{"b"})};
  {
    // The inner block ends the form's life while pool and owner live on, so the counts can be read
    // after the frame is gone. No ClearItems is called: the release must come from destruction
    // alone.
    TSampleForm form;
    form.Frame.AttachInterface(std::make_unique<TCountingAdapter>(&owner, pool));
    EXPECT_EQ(owner[0]->Refs, 2);
  }
  EXPECT_EQ(owner[0]->Refs, 1);
  EXPECT_EQ(owner[1]->Refs, 1);
}

}  // namespace
