/*
 * Shows the users that pass both an optional filter and the current category, and hands back the
 * id of the chosen one. FillList asks UpdateCategory to read the category once, then tests each
 * user with InCategory, so a derived form narrows the list by overriding those two. The base
 * versions let everyone through. TDlgBrowseUserList_Kind uses this to add a box of kinds, whose
 * entries carry the kind as their Object. Rows point at the CGeneralUser objects, so the user list
 * must outlive the form.
 */
#include "setup/toolkit/browse/browse_user_list.h"

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/user_list.h"

TDlgBrowseUserList::TDlgBrowseUserList(TFormPresenter* /*owner*/, uint32_t titleId, TBrowseFilter_User0* filter,
                                       CUserList& users, int64_t preselectedId, bool twoColumns, bool showNone,
                                       uint32_t categoryCaptionId)
    : m_filter(filter), m_users(users), m_preselectedId(preselectedId) {
  Init(titleId, twoColumns, false, showNone, categoryCaptionId);
}

void TDlgBrowseUserList::FillList(TListViewState& listView, bool first) {
  // Has to come before the loop: InCategory compares with the kind stored here, and would
  // otherwise use the previous choice.
  UpdateCategory();
  m_users.ForEachUser([&](CGeneralUser& user) {
    // The return leaves the lambda only, so the walk goes on with the next user. A null filter
    // accepts everyone.
    if (!InCategory(user) || (m_filter != nullptr && !m_filter->Accept(user))) return;
    TListItem& item = listView.Add();
    if (TwoColumns()) {
      item.Caption = std::to_string(user.GetUserID());
      item.SubItems = {user.GetName()};
    } else {
      item.Caption = user.GetName();
    }
    item.Data = &user;
    // The first fill looks for the caller's id; later ones, as after a change of category, look
    // for the remembered names. If two users share a name, the first listed gets the selection.
    const bool chosen = first ? user.GetUserID() == m_preselectedId : m_rememberedNames.count(user.GetName()) != 0;
    if (chosen && listView.Selected() == nullptr) {
      item.Selected = true;
      item.Focused = true;
    }
  });
}

void TDlgBrowseUserList::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  // Each row got a user in FillList, so Data needs no null test here; no selection gives 0.
  m_selectedId = item != nullptr ? static_cast<CGeneralUser*>(item->Data)->GetUserID() : 0;
}

// Passes no filter, since the box of kinds does the narrowing.
TDlgBrowseUserList_Kind::TDlgBrowseUserList_Kind(TFormPresenter* owner, uint32_t titleId, CUserList& users,
                                                 int64_t preselectedId, bool twoColumns, bool showNone)
    : TDlgBrowseUserList(owner, titleId, nullptr, users, preselectedId, twoColumns, showNone, BrowseText::UserKind) {}

void TDlgBrowseUserList_Kind::FillCategories(TComboBoxState& comboBox) {
  comboBox.Clear();
  comboBox.AddItem(TaviSetString(BrowseText::All), 0);
  comboBox.AddItem(TaviSetString(BrowseText::Users), UserKind::User);
  comboBox.AddItem(TaviSetString(BrowseText::Clients), UserKind::Client);
  comboBox.AddItem(TaviSetString(BrowseText::Interfaces), UserKind::Interface);
  comboBox.Select(0);
}

void TDlgBrowseUserList_Kind::UpdateCategory() {
  TComboBoxState& box = Categories();
  // With nothing chosen ItemIndex is out of range, and the kind falls back to 0, which lists
  // everyone.
  m_kind = box.ItemIndex >= 0 && box.ItemIndex < static_cast<int>(box.Items.size())
               ? box.Items[static_cast<size_t>(box.ItemIndex)].Object
               : 0;
}

bool TDlgBrowseUserList_Kind::InCategory(CGeneralUser& user) {
  switch (m_kind) {
    case UserKind::User:
      // Administrators have a kind of their own but no entry in the box, so they are listed under
      // Users.
      return user.GetKind() == UserKind::User || user.GetKind() == UserKind::SysAdmin;
    case 0:
      return true;
    default:
      return user.GetKind() == m_kind;
  }
}
