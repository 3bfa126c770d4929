/*
 * Supplies the defaults of an adapter: adding is refused, editing and releasing do nothing.
 */
#include "setup/shared/list_view0_interface.h"

#include "dialogs/common/list_view_state.h"

bool TaviListView0_Interface::AddItem(TListItem&) { return false; }

void TaviListView0_Interface::EditItem(TListItem&) {}

void TaviListView0_Interface::ReleaseItem(TListItem&) {}
