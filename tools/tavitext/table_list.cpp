/*
 * Keeps the entries of one table numbered, captioned and filled with the right kind of object
 * while the list grows, shrinks or is reset. Adding and deleting pass through Changed, which
 * counts them unless an update is running.
 */
#include "tools/tavitext/table_list.h"

#include <cstdio>

#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

std::string EntryCaption(int tableKind, int number) {
  char text[16];
  // Number 7 gives "0007", or "007" for a macro; larger numbers simply get wider.
  std::snprintf(text, sizeof text, tableKind == TableMacroText ? "%03d" : "%04d", number);
  return text;
}

std::string GroupCell(int tableKind, bool secondGroup) {
  if (tableKind == TableInputGroup)
    return TaviTextString(secondGroup ? TaviTextText::CellInputGroup2 : TaviTextText::CellInputGroup1);
  return TaviTextString(secondGroup ? TaviTextText::CellOutputGroupB : TaviTextText::CellOutputGroupA);
}

bool TTableList::IsGroupList() const {
  return m_kind == TableInputGroup || m_kind == TableOutputGroup;
}

TTableEntry& TTableList::AddNew() {
  auto entry = std::make_unique<TTableEntry>();
  // Taken before the entry is appended, so the first one gets number 1.
  const int number = Count() + 1;
  entry->Caption = EntryCaption(m_kind, number);
  if (IsGroupList()) {
    entry->Group = CreateGroupObject(m_kind);
    entry->Cell = GroupCell(m_kind, false);
  } else {
    entry->Text = CreateTextObject(m_kind);
    entry->Text->Number = number;
  }
  Changed();
  return *m_entries.emplace_back(std::move(entry));
}

// Works on the entry in place and does not count as an addition or deletion. An index outside the
// list throws.
void TTableList::Reset(int index) {
  TTableEntry& entry = Entry(index);
  entry.Caption = EntryCaption(m_kind, index + 1);
  if (entry.Group) {
    entry.Group->SecondGroup = false;
    entry.Cell = GroupCell(m_kind, false);
  } else {
    if (entry.Text) entry.Text->SetText("");
    entry.Cell.clear();
  }
}

void TTableList::Resize(int count) {
  while (Count() < count) AddNew();
  // A negative count leaves the list as it is.
  while (Count() > count && count >= 0) {
    m_entries.pop_back();
    Changed();
  }
}

void TTableList::Clear() {
  if (m_entries.empty()) return;
  m_entries.clear();
  // Counts as one change however many entries go, whereas Resize(0) counts each.
  Changed();
}

void TTableList::EndUpdate() {
  // An end without a beginning is ignored, so the depth cannot drop below 0.
  if (m_updateDepth == 0) return;
  if (--m_updateDepth == 0) {
    ++m_updates;
    // The depth is already 0 here, so entries the handler adds or deletes count as outside an
    // update.
    if (OnEndUpdate) OnEndUpdate(*this);
  }
}

}  // namespace tavitext
