// The adapter of an ordered list frame (what its entries are, how they are
// made, edited, released and written back) and the logical resource that the
// frame's optional line above the list shows.
#pragma once

#include <string>

struct TListItem;
struct TListViewState;
class TFormPresenter;

class TaviListView0_Interface {
 public:
  virtual ~TaviListView0_Interface() = default;
  // Adds one item per entry of the owner's data, with caption and data.
  virtual void FillList(TListViewState& list) = 0;
  // A new, empty item appended to the list: fills it and answers true, or
  // answers false to have it removed.
  virtual bool AddItem(TListItem& item);
  // Edits the entry of the selected item and updates its caption and data.
  virtual void EditItem(TListItem& item);
  // Releases what the item's data holds and clears the data.
  virtual void ReleaseItem(TListItem& item);
  // Writes the entry back into the owner's data; first is true for the first
  // call of a store, item none for the store of an empty list.
  virtual void StoreItem(TListItem* item, bool first) = 0;
  // The text that asks whether the item shall be removed.
  virtual std::string RemoveQuestion(const TListItem& item) = 0;
};

class CAbsLogicalRessource {
 public:
  virtual ~CAbsLogicalRessource() = default;
  // Whether the text field may carry a hint, for the frame's owner form.
  virtual bool MayShowHint(const TFormPresenter* owner) = 0;
  // Lets the user change the resource.
  virtual void Edit() = 0;
  virtual void Clear() = 0;
  // The text that stands for the resource.
  virtual std::string GetText() = 0;
};
