// A list's selection raises SelectItem however it changes: the program's
// changes are heard at once, as the user's are.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/common/form_presenter.h"

namespace {

// Four items in a list that allows several selected; every SelectItem is
// logged as "<index>+" or "<index>-".
class TSelectionForm : public TFormPresenter {
 public:
  TSelectionForm() : TFormPresenter("TSelectionForm") {
    auto& list = Form().Add<TListViewState>("LV_Items");
    list.MultiSelect = true;
    for (const char* caption : {"a", "b", "c", "d"}) list.Add().Caption = caption;
    On("LV_Items", TEventKind::SelectItem, [this](TFormEvent& e) {
      Log += std::to_string(e.Index) + (e.Selected ? "+" : "-") + " ";
      if (OnEvent) OnEvent(e);
    });
  }
  TListViewState& List() { return Form().Get<TListViewState>("LV_Items"); }
  TListItem& Item(int index) { return List().Item(index); }

  std::string Log;
  std::function<void(TFormEvent&)> OnEvent;
};

TEST(ListSelection, AChangeByTheProgramRaisesSelectItemOnceAndTheSameValueNothing) {
  struct TCase {
    const char* What;
    std::function<void(TSelectionForm&)> Before;  // unheard
    std::function<void(TSelectionForm&)> Change;
    const char* Log;
  };
  const TCase cases[] = {
      {"selecting", nullptr, [](TSelectionForm& f) { f.Item(1).Selected = true; }, "1+ "},
      {"deselecting", [](TSelectionForm& f) { f.Item(1).Selected.SetQuietly(true); },
       [](TSelectionForm& f) { f.Item(1).Selected = false; }, "1- "},
      {"the same value again", [](TSelectionForm& f) { f.Item(1).Selected.SetQuietly(true); },
       [](TSelectionForm& f) {
         f.Item(1).Selected = true;
         f.Item(2).Selected = false;
       },
       ""},
      {"one item only: the old ones go first, then the new comes",
       [](TSelectionForm& f) {
         f.Item(0).Selected.SetQuietly(true);
         f.Item(3).Selected.SetQuietly(true);
       },
       [](TSelectionForm& f) { f.List().SelectOnly(&f.Item(2)); }, "0- 3- 2+ "},
      {"one item only, which is the selection already", [](TSelectionForm& f) { f.Item(2).Selected.SetQuietly(true); },
       [](TSelectionForm& f) { f.List().SelectOnly(&f.Item(2)); }, ""},
      {"none", [](TSelectionForm& f) { f.Item(2).Selected.SetQuietly(true); },
       [](TSelectionForm& f) { f.List().SelectOnly(nullptr); }, "2- "},
      {"adding, deleting and clearing items",
       [](TSelectionForm& f) { f.Item(2).Selected.SetQuietly(true); },
       [](TSelectionForm& f) {
         f.List().Add().Caption = "e";
         f.List().Delete(f.Item(2));
         f.List().Clear();
       },
       ""},
      {"a copy of an item", [](TSelectionForm& f) { f.Item(0).Selected.SetQuietly(true); },
       [](TSelectionForm& f) {
         TListItem copy = f.Item(0);
         EXPECT_TRUE(copy.Selected);
         copy.Selected = false;
         EXPECT_TRUE(f.Item(0).Selected);
       },
       ""},
      {"a whole item assigned over another", [](TSelectionForm& f) { f.Item(0).Selected.SetQuietly(true); },
       [](TSelectionForm& f) { f.Item(3) = f.Item(0); }, "3+ "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSelectionForm form;
    if (c.Before) c.Before(form);
    c.Change(form);
    EXPECT_EQ(form.Log, c.Log);
  }
}

TEST(ListSelection, TheUsersSelectionRaisesItsItemOnceAndTheOthersItTookAway) {
  TSelectionForm form;
  form.List().MultiSelect = false;
  form.Item(0).Selected.SetQuietly(true);
  ASSERT_TRUE(form.SelectItem("LV_Items", 2));
  EXPECT_EQ(form.Log, "0- 2+ ");
  // The host has copied the user's change already: only the item's own event.
  form.Log.clear();
  form.Item(2).Selected.SetQuietly(false);
  form.Item(3).Selected.SetQuietly(true);
  ASSERT_TRUE(form.SelectItem("LV_Items", 3));
  EXPECT_EQ(form.Log, "3+ ");
}

TEST(ListSelection, AHandlerThatChangesTheListOrTheSelectionAgainEndsSafely) {
  // It deletes the item being selected while the old selection goes.
  TSelectionForm form;
  form.Item(0).Selected.SetQuietly(true);
  form.OnEvent = [&form](TFormEvent& e) {
    if (!e.Selected && form.List().Count() == 4) form.List().Delete(form.Item(2));
  };
  TListItem& third = form.Item(2);
  form.List().SelectOnly(&third);
  EXPECT_EQ(form.Log, "0- ");
  EXPECT_EQ(form.List().Count(), 3);
  EXPECT_EQ(form.List().SelCount(), 0);

  // It undoes every change: heard only so deep, and it ends.
  TSelectionForm stubborn;
  stubborn.OnEvent = [&stubborn](TFormEvent& e) { stubborn.Item(e.Index).Selected = !e.Selected; };
  stubborn.Item(1).Selected = true;
  EXPECT_EQ(stubborn.Log.substr(0, 9), "1+ 1- 1+ ");
  EXPECT_LT(stubborn.Log.size(), 3u * 40);

  // A list whose selection nobody listens to still changes.
  TFormPresenter silent("TSilent");
  auto& list = silent.Form().Add<TListViewState>("LV");
  list.Add().Selected = true;
  EXPECT_EQ(list.SelCount(), 1);
}

}  // namespace
