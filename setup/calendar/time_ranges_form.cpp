/*
 * Maintains the ordered list of time ranges directly in the caller's model, so closing the dialog
 * undoes nothing. The list view shows one row per range in model order, each holding a pointer to
 * its range, and a last row for "rest of time" that holds none. Adding, removing and moving first
 * change the model and its Order values, then rebuild the rows through FillTimeRangeList, which
 * also sets the selection and the buttons. Every change raises m_changed, which ShowTimeRanges
 * returns.
 */
#include "setup/calendar/time_ranges_form.h"

#include <memory>

#include "dialogs/common/dialog_services.h"
#include "setup/calendar/calendar_text.h"
#include "setup/calendar/holidays_form.h"
#include "setup/calendar/time_range_check.h"
#include "setup/calendar/time_range_settings.h"
#include "setup/calendar/vacations_form.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/time_ranges.h"

namespace {

constexpr const char* kList = "lbTimeRanges";

// Where a time range of that order goes in the list: after every one with a
// smaller order.
int32_t PlaceOf(const TTimeRangeList& list, int64_t order) {
  // Only the position matters here, so whether Find met an equal order is ignored. The list has to
  // be sorted by order for the result to be right.
  int32_t index = 0;
  list.Find(order, index);
  return index;
}

}  // namespace

TTimeRangesModel::TTimeRangesModel(TTimeRanges& timeModel, TRemovalCheck removalCheck)
    : TFormPresenter("TTimeRangesForm"), m_timeModel(timeModel), m_removalCheck(std::move(removalCheck)) {
  TFormState& form = Form();
  form.Caption = "Time ranges";
  form.Border = TBorderStyle::Sizeable;
  form.Position = TFormPosition::OwnerCenter;
  form.CancelButton = "btnClose";
  form.Layout = TLayout::Columns;
  form.ClientWidth = 440;
  form.ClientHeight = 330;

  AddCaptioned<TActionState>(form, "AddAction", "", "&Add");
  AddCaptioned<TActionState>(form, "EditAction", "", "&Edit").Enabled = false;
  AddCaptioned<TActionState>(form, "RemoveAction", "", "&Remove").Enabled = false;

  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"", 200, TAlignment::Left, true}};
  list.ShowColumnHeaders = false;
  list.PopupMenu = "pmTimeRanges";
  list.Bounds.Width = 220;
  auto& menu = form.Add<TPopupMenuState>("pmTimeRanges");
  for (const char* action : {"AddAction", "EditAction", "RemoveAction"}) {
    auto& item = form.Add<TMenuItemState>(std::string("pm") + action, menu.Name);
    // Menu item and button share one action, so SetButtons enables or disables the action and not
    // each control. Up and Down have no action and are switched directly.
    item.Action = action;
  }

  auto& buttons = form.Add<TPanelState>("pnlButtons");
  buttons.Layout = TLayout::Absolute;
  buttons.Bounds = {0, 0, 200, 0};
  struct TButtonRow {
    const char* Name;
    const char* Caption;
    const char* Action;
    int Top;
  };
  const TButtonRow rows[] = {
      {"btnAdd", "&Add", "AddAction", 0},
      {"btnEdit", "&Edit", "EditAction", 30},
      {"btnRemove", "&Remove", "RemoveAction", 60},
      {"btnUp", "&Up", "", 100},
      {"btnDown", "&Down", "", 130},
      {"btnVacations", "Define company &vacations...", "", 170},
      {"btnHolidays", "Define public &holidays...", "", 200},
      {"btnCheck", "&Check", "", 240},
      {"btnClose", "Close", "", 290},
  };
  for (const TButtonRow& row : rows) {
    auto& button = AddCaptioned<TButtonState>(form, row.Name, "pnlButtons", row.Caption);
    button.Action = row.Action;
    button.Bounds = {8, row.Top, 190, 25};
  }
  form.Get<TButtonState>("btnUp").Enabled = false;
  form.Get<TButtonState>("btnDown").Enabled = false;
  form.Get<TButtonState>("btnClose").ModalResult = ModalResult::Cancel;

  On("AddAction", TEventKind::Execute, [this](TFormEvent&) { AddTimeRange(); });
  On("EditAction", TEventKind::Execute, [this](TFormEvent&) { EditTimeRangeClick(); });
  On("RemoveAction", TEventKind::Execute, [this](TFormEvent&) { RemoveTimeRange(); });
  On("btnUp", TEventKind::Click, [this](TFormEvent&) { MoveTimeRange(-1); });
  On("btnDown", TEventKind::Click, [this](TFormEvent&) { MoveTimeRange(1); });
  On("btnVacations", TEventKind::Click, [this](TFormEvent&) {
    if (ShowVacationsForm(m_timeModel)) m_changed = true;
  });
  On("btnHolidays", TEventKind::Click, [this](TFormEvent&) {
    if (ShowHolidaysForm(m_timeModel)) m_changed = true;
  });
  On("btnCheck", TEventKind::Click, [this](TFormEvent&) { ShowTimeRangeCheck(m_timeModel); });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateTimeRangeButtons(); });
  On(kList, TEventKind::KeyDown, [this](TFormEvent& e) { ListKeyDown(e); });
  On(kList, TEventKind::DoubleClick, [this](TFormEvent&) {
    const int index = SelectedIndex();
    // The last row is "rest of time" and cannot be edited. With three ranges there are four rows,
    // and a double click opens rows 0 to 2 but not 3.
    if (index >= 0 && index < Form().Get<TListViewState>(kList).Count() - 1) EditTimeRangeClick();
  });
}

void TTimeRangesModel::FormCreate() { FillTimeRangeList(nullptr); }

void TTimeRangesModel::FormShow() {
  auto& list = Form().Get<TListViewState>(kList);
  // Without any range the first row is "rest of time", and the buttons for ranges then stay
  // disabled.
  if (list.Count() > 0 && !list.Item(0).Selected) {
    list.SelectOnly(&list.Item(0));
    UpdateTimeRangeButtons();
  }
}

// Rebuilds all rows, since their Data would otherwise point to ranges that have been removed. The
// range to select must still be alive, as its id is read; null selects nothing.
void TTimeRangesModel::FillTimeRangeList(const TTimeRange* select) {
  auto& list = Form().Get<TListViewState>(kList);
  const TTimeRangeList& ranges = m_timeModel.TimeRanges;
  list.BeginUpdate();
  list.Clear();
  int selected = -1;
  for (int32_t i = 0; i < ranges.Count(); ++i) {
    TTimeRange* range = ranges.At(i);
    TListItem& item = list.Add();
    item.Caption = range->Name;
    item.Data = range;
    if (select && range->TimeRangeID == select->TimeRangeID) selected = i;
  }
  list.Add().Caption = TaviSetString(CalendarText::RestOfTime);
  list.EndUpdate();
  list.SelectOnly(selected >= 0 ? &list.Item(selected) : nullptr);
  SetButtons(selected);
}

// The row count includes "rest of time". With three ranges count is 4: index 0 allows only Down,
// index 1 both, index 2 only Up, and index 3 or a negative index disables all four commands.
void TTimeRangesModel::SetButtons(int index) {
  TFormState& form = Form();
  const int count = form.Get<TListViewState>(kList).Count();
  const bool range = index >= 0 && index < count - 1;
  form.Get<TActionState>("EditAction").Enabled = range;
  form.Get<TActionState>("RemoveAction").Enabled = range;
  form.Get<TButtonState>("btnUp").Enabled = range && index > 0;
  form.Get<TButtonState>("btnDown").Enabled = range && index < count - 2;
}

void TTimeRangesModel::UpdateTimeRangeButtons() { SetButtons(SelectedIndex()); }

int TTimeRangesModel::SelectedIndex() const {
  const auto& list = Form().Get<TListViewState>(kList);
  return list.IndexOf(list.Selected());
}

// Null for no selection and for the "rest of time" row, so callers need just one check to leave
// both alone.
TTimeRange* TTimeRangesModel::SelectedTimeRange() const {
  const auto& list = Form().Get<TListViewState>(kList);
  const TListItem* item = list.Selected();
  return item ? static_cast<TTimeRange*>(item->Data) : nullptr;
}

// Takes the position in the list as the truth and writes it into Order, giving 0, 1, 2 and so on.
// It does not raise m_changed.
void TTimeRangesModel::RenumberTimeRanges() {
  const TTimeRangeList& ranges = m_timeModel.TimeRanges;
  for (int32_t i = 0; i < ranges.Count(); ++i) ranges.At(i)->Order = i;
}

void TTimeRangesModel::AddTimeRange() {
  auto range = std::make_unique<TTimeRange>();
  // A cancelled dialog ends here: the unique_ptr frees the new range, and no id has been used up.
  if (!EditTimeRange(m_timeModel, *range, false)) return;
  TTimeRangeList& ranges = m_timeModel.TimeRanges;
  range->TimeRangeID = ranges.NextTimeRangeID++;
  // Dense orders first: a setup read with gaps or twins still gives the new one the end.
  RenumberTimeRanges();
  // Orders of 0, 4, 4 have just become 0, 1, 2, so the new range gets 3 and lands behind them.
  range->Order = ranges.Count();
  TTimeRange* added = range.get();
  // The order is read through added because release may be evaluated before the other argument,
  // and range would then be null. From here on the list owns the object.
  ranges.InsertAt(PlaceOf(ranges, added->Order), range.release());
  m_changed = true;
  FillTimeRangeList(added);
}

void TTimeRangesModel::EditTimeRangeClick() {
  TTimeRange* range = SelectedTimeRange();
  if (!range) return;
  if (EditTimeRange(m_timeModel, *range, true)) m_changed = true;
  // Rebuilt after Cancel too; the range keeps its row selected, and a new name appears in the
  // caption.
  FillTimeRangeList(range);
}

void TTimeRangesModel::RemoveTimeRange() {
  TTimeRange* range = SelectedTimeRange();
  if (!range) return;
  const int remembered = SelectedIndex();
  TTimeRangeList& ranges = m_timeModel.TimeRanges;
  // Without a check function every removal is allowed. When the check refuses, the model keeps the
  // range and the steps below only restore the list and the selection.
  if (!m_removalCheck || m_removalCheck(*range)) {
    for (int32_t i = 0; i < ranges.Count(); ++i) {
      if (ranges.At(i) != range) continue;
      // RemoveAt takes the pointer out without freeing the object, so it is deleted here.
      // MoveTimeRange relies on the same behaviour to put the range back.
      delete ranges.RemoveAt(i);
      break;
    }
    m_changed = true;
  }
  RenumberTimeRanges();
  FillTimeRangeList(ranges.Count() > 0 ? ranges.At(ranges.Count() - 1) : nullptr);
  auto& list = Form().Get<TListViewState>(kList);
  // Selects the row that moved into the old place. Removing index 1 of three ranges selects the
  // former third one; removing index 2 selects "rest of time".
  list.SelectOnly(&list.Item(remembered < list.Count() ? remembered : list.Count() - 1));
  UpdateTimeRangeButtons();
}

void TTimeRangesModel::MoveTimeRange(int step) {
  TTimeRange* range = SelectedTimeRange();
  const int index = SelectedIndex();
  TTimeRangeList& ranges = m_timeModel.TimeRanges;
  const int other = index + step;
  // Covers the "rest of time" row through the null range and both ends of the list through other.
  if (!range || other < 0 || other >= ranges.Count()) return;
  // Dense orders first, so that the two swapped values place both apart.
  RenumberTimeRanges();
  TTimeRange* neighbour = ranges.At(other);
  std::swap(range->Order, neighbour->Order);
  // The swap leaves the list unsorted until the moved range is taken out, and PlaceOf needs it
  // sorted. Moving index 2 up turns the orders 0, 1, 2 into 0, 2, 1; without the moved range they
  // are 0, 2, and order 1 goes to index 1.
  ranges.RemoveAt(index);
  ranges.InsertAt(PlaceOf(ranges, range->Order), range);
  m_changed = true;
  FillTimeRangeList(range);
}

// The keys call the methods directly and not through the actions, so RemoveTimeRange has to check
// the selection itself.
void TTimeRangesModel::ListKeyDown(TFormEvent& event) {
  switch (event.Key) {
    case VirtualKey::Insert: AddTimeRange(); break;
    case VirtualKey::Delete: RemoveTimeRange(); break;
    default: return;
  }
  // Marks the key as handled; other keys return above with their value intact.
  event.Key = 0;
}

bool ShowTimeRanges(TTimeRanges& timeModel, TTimeRangesModel::TRemovalCheck removalCheck) {
  TTimeRangesModel form(timeModel, std::move(removalCheck));
  form.Create();
  DialogServices().ShowModal(form);
  // The modal result says nothing here, since Close is a Cancel button and the model has already
  // been changed.
  return form.Changed();
}
