// The video output list of the remote monitor group dialog: its adapter
// (sorting by ID or name) and the browser's filter that offers only outputs of
// the group's interface not listed yet. A row's data is its output's global ID.
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/list_view_and_buttons.h"

class TVideoOutputList;
struct TListItem;
struct TListViewState;

inline void* OutputRowData(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
inline int32_t OutputRowId(const TListItem& row) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(row.Data)); }

// Edit needs one selected row; Remove needs a row and a selection.
class CQX_ListView_VRMG_VOs : public CQX_ListViewAndButtons {
 public:
  CQX_ListView_VRMG_VOs(TFormPresenter& form, std::string_view listView, std::string_view addButton,
                        std::string_view removeButton);
  // Column 0 by output ID, column 1 by name without regard to case, others
  // (and rows without data) equal.
  int CompareItems(const TListItem* item1, const TListItem* item2, int column) override;
};

// Interface value: that of the first listed output that exists, or 0 (no
// restriction) when there is none or the second such output lies on another
// interface. The value is kept as a signed 32-bit number.
class TResFilter_VRMonitorGroup : public TResourceFilter0 {
 public:
  TResFilter_VRMonitorGroup(TVideoOutputList& outputs, TListViewState& listView);
  // Video outputs only: of the interface (unless the value is 0) and not listed.
  bool Accept(TRessource& resource) override;
  int32_t InterfaceValue() const { return m_interface; }

 private:
  TVideoOutputList& m_outputs;
  TListViewState& m_listView;
  int32_t m_interface = 0;
};
