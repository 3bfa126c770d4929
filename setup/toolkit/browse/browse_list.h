// TDlgBrowseList: the one browse form of the setup program. Subclasses say what
// the list shows (FillList) and what the choice gives (TakeSelection); the form
// keeps the list sorted, enables OK only with items, beeps at an OK without a
// selection, and offers None, a category box and the time search panel.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "dialogs/common/form_presenter.h"

struct TComboBoxState;
struct TListItem;
struct TListViewState;

class TDlgBrowseList : public TFormPresenter {
 public:
  TDlgBrowseList();
  ~TDlgBrowseList() override;

  // Builds the form: caption, one or two columns ("Global ID" and "Name"),
  // multi-select, the None button, the category row (id 0 hides it).
  void Init(uint32_t titleId, bool twoColumns, bool multiSelect, bool showNone, uint32_t categoryCaptionId);

  bool TwoColumns() const { return m_twoColumns; }
  TListViewState& List();
  TComboBoxState& Categories();

 protected:
  virtual void FillList(TListViewState& listView, bool first) = 0;
  virtual void TakeSelection(TListViewState& listView) = 0;
  virtual int CompareTexts(const std::string& a, const std::string& b);
  virtual int CompareItems(const TListItem& item1, const TListItem& item2);
  virtual void ClearSelection() {}
  virtual void SearchTime(TListViewState& /*listView*/, int /*year*/, int /*month*/, int /*day*/, int /*weekday*/,
                          int /*hour*/, int /*minute*/, int /*second*/, int /*millisecond*/) {}
  virtual void FillCategories(TComboBoxState& /*comboBox*/) {}
  virtual bool CategoryImageShown(TComboBoxState& /*comboBox*/) { return false; }

  // The time range browser shows the search panel below the list.
  void ShowSearchPanel();
  // Empties the list and fills it again; OK and the list follow its items.
  void Refill(bool first);
  // The item's text of a column: 0 the caption, 1 the first sub-item.
  static const std::string& ColumnText(const TListItem& item, int column);

  void FormShow() override;

  // The names of the items selected before the list was last emptied.
  std::set<std::string> m_rememberedNames;

 private:
  void Sort();
  int Compare(const TListItem& a, const TListItem& b);
  void OkClick();
  void NoneClick();
  void ListDoubleClick();
  void CategoryChange();
  void SearchClick();
  void ColumnClicked(int column);

  bool m_twoColumns = false;
  int m_sortColumn = 0;
  bool m_descending[2] = {false, true};
};

// A 64-bit id from the two 32-bit halves that carry it, low half first.
inline int64_t JoinIdHalves(uint32_t low, uint32_t high) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}
inline void SplitIdHalves(int64_t id, uint32_t& low, uint32_t& high) {
  low = static_cast<uint32_t>(static_cast<uint64_t>(id) & 0xFFFFFFFFu);
  high = static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32);
}
