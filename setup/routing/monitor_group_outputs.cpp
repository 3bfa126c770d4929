/*
 * Orders the rows of the video output list and decides which resources may be offered as further
 * rows. Both work from the ID in a row's data, and a row without data is passed over. The filter
 * fixes its interface once, when it is built, but reads the listed rows afresh on each call, so
 * the list view must outlive it.
 */
#include "setup/routing/monitor_group_outputs.h"

#include "dialogs/common/list_view_state.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/resource_owner.h"
#include "setupmodel/video_resource.h"

namespace {
// The ID of the output's interface; 0 without one.
int64_t InterfaceIdOf(const TRessource& resource) {
  return resource.GetOwner() != nullptr ? resource.GetOwner()->GetUserID() : 0;
}

const std::string& SubItem(const TListItem& row, size_t index) {
  static const std::string none;
  return index < row.SubItems.size() ? row.SubItems[index] : none;
}
}  // namespace

CQX_ListView_VRMG_VOs::CQX_ListView_VRMG_VOs(TFormPresenter& form, std::string_view listView,
                                             std::string_view addButton, std::string_view removeButton)
    : CQX_ListViewAndButtons(form, listView, false, true, addButton, {}, removeButton) {}

int CQX_ListView_VRMG_VOs::CompareItems(const TListItem* item1, const TListItem* item2, int column) {
  if (item1 == nullptr || item2 == nullptr || item1->Data == nullptr || item2->Data == nullptr) return 0;
  switch (column) {
    case 0: return CompareInts(OutputRowId(*item1), OutputRowId(*item2));
    // Sub-item 0 is the text of column 1, since column 0 is the row's caption.
    case 1: return CompareTextsNoCase(SubItem(*item1, 0), SubItem(*item2, 0));
    default: return 0;
  }
}

TResFilter_VRMonitorGroup::TResFilter_VRMonitorGroup(TVideoOutputList& outputs, TListViewState& listView)
    : m_outputs(outputs), m_listView(listView) {
  bool first = true;
  for (int i = 0; i < m_listView.Count(); ++i) {
    const TListItem& row = m_listView.Item(i);
    if (row.Data == nullptr) continue;
    const TVideoOutput* output = m_outputs.Find(OutputRowId(row));
    if (output == nullptr) continue;
    if (first) {
      m_interface = static_cast<int32_t>(InterfaceIdOf(*output));
      first = false;
      continue;
    }
    // Two existing outputs settle the value: on interfaces 100 and 101 it falls back to 0, on 100
    // and 100 it stays 100. Further rows are not looked at.
    if (InterfaceIdOf(*output) != static_cast<int64_t>(m_interface)) m_interface = 0;
    break;
  }
}

bool TResFilter_VRMonitorGroup::Accept(TRessource& resource) {
  if (dynamic_cast<TVideoOutput*>(&resource) == nullptr) return false;
  if (m_interface != 0 && InterfaceIdOf(resource) != static_cast<int64_t>(m_interface)) return false;
  for (int i = 0; i < m_listView.Count(); ++i) {
    const TListItem& row = m_listView.Item(i);
    if (row.Data != nullptr && OutputRowId(row) == resource.GetGlobalID()) return false;
  }
  return true;
}
