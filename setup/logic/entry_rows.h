// Rows of the ordered resource lists of the logic dialogs (cameras of an
// alarm, monitors and divert groups of a monitor group): global id and name,
// the entry as the row's data, moved with the arrow buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/common/list_view_state.h"

class TFormPresenter;

// Appends a row with the id, the name and the entry.
TListItem& AddEntryRow(TListViewState& rows, int32_t globalId, const std::string& name, void* entry);
// The first selected row swaps its content with the row above (up) or below;
// the selection follows it and it is scrolled into view. False at the first
// (last) row or without a selection.
bool MoveSelectedRow(TListViewState& rows, bool up);
// The up and down arrows' state: a selected row that is not the first (last).
// single: only while exactly one row is selected.
bool CanMoveSelectedRow(const TListViewState& rows, bool up, bool single);
// An arrow button's click: the selected row moves, update runs, and the
// button keeps the focus while it stays enabled, else the list takes it.
void MoveSelectedRowByButton(TFormPresenter& form, const char* list, const char* button, bool up,
                             const std::function<void()>& update);
// Deletes the selected rows, each after take(entry) for its entry and the
// release of the row's reference to it.
void DeleteSelectedEntryRows(TListViewState& rows, const std::function<void(void* entry)>& take);
// Every row lets go of the reference it holds to its entry (a CReferenceObject); the rows are cleared.
void ReleaseEntryRows(TListViewState& rows);
// Insert (45) adds and Delete (46) removes on key-down of the list; the key is consumed.
void BindInsertDeleteKeys(TFormPresenter& form, const std::string& list, std::function<void()> add,
                          std::function<void()> remove);
