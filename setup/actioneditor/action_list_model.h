// The action editor's choice of an action type: the Category combo (the
// editor's categories, then the foreign products' action classes) and the
// ActionBox list of the types of the chosen category. The model works on the
// dialog's two control records; the dialog connects the observer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"

// A fixed item of the combo: its editor category number and the id of its caption.
struct TFixedActionCategory {
  int32_t Number;
  uint32_t StringId;
};

// The 15 fixed items in combo order, "All Halcyra actions" (0) first.
std::span<const TFixedActionCategory> FixedActionCategories();

class IActionListObserver {
 public:
  virtual ~IActionListObserver() = default;
  // One pair around every refill of the list.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // The selected item changed (none: nothing is selected); never called while
  // the list is being refilled.
  virtual void SelectionChanged(TListItem*) {}
};

class TActionListModel {
 public:
  // Sets up the two controls: a drop-down list, a one-column list that
  // neither sorts nor edits.
  TActionListModel(TComboBoxState& category, TListViewState& actionBox);
  TActionListModel(const TActionListModel&) = delete;
  TActionListModel& operator=(const TActionListModel&) = delete;

  void SetObserver(IActionListObserver* observer) { m_observer = observer; }

  // The combo's items, once per dialog: the fixed ones, then "MRV: " plus the
  // display name of each Mirrane class (4096 + class code), then "Plavik: "
  // plus that of each Plavik class (8192 + class code). Selects no item.
  void FillCategories();
  // The number of the combo's selected item; none when no item is selected.
  std::optional<int32_t> SelectedCategoryNumber() const;

  // Refills the list for the selected category and leaves no item selected:
  // for a foreign class its actions in catalogue order, else the system types
  // of the category in the fixed order (all of them for 0). No category
  // selected gives an empty list.
  void FillActionBox();
  // The combo's change: refills the list and selects the item whose caption
  // equals that of the item selected before (letter case ignored), else the
  // first item; the selected item is focused and scrolled into view.
  void CategoryChange();

  // Selects exactly the item (none clears the selection), focuses it and
  // tells the observer unless the list is being refilled.
  void SelectAction(TListItem* item);
  TListItem* SelectedAction() const { return m_actionBox.Selected(); }
  bool Rebuilding() const { return m_rebuilding; }

  // The type id an item carries.
  static int32_t TypeIdOf(const TListItem& item);

  TComboBoxState& Category() const { return m_category; }
  TListViewState& ActionBox() const { return m_actionBox; }

 private:
  void AddAction(const std::string& caption, int32_t typeId);

  TComboBoxState& m_category;
  TListViewState& m_actionBox;
  IActionListObserver* m_observer = nullptr;
  bool m_rebuilding = false;
};
