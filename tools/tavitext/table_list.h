// TTableList: one of the six lists of the document (input, alarm, output and
// macro texts, input and output groups). Each entry has its caption (the
// number), the text of its cell (the text, or the group's cell text) and the
// object it shows: a text object in the text lists, a group object in the
// group lists. Entries keep their address while the list grows or shrinks at
// its end.
//
// Changes of many entries run inside BeginUpdate/EndUpdate; whoever shows the
// list repaints at the end (OnEndUpdate), and the list counts its updates and
// the entries added or deleted outside one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/tavitext/io_group.h"
#include "tools/tavitext/rk_text.h"

namespace tavitext {

struct TTableEntry {
  std::string Caption;
  std::string Cell;
  std::unique_ptr<TRKText> Text;    // text lists
  std::unique_ptr<TIOGroup> Group;  // group lists
};

class TTableList {
 public:
  explicit TTableList(int tableKind) : m_kind(tableKind) {}

  int Kind() const { return m_kind; }
  bool IsGroupList() const;
  int Count() const { return static_cast<int>(m_entries.size()); }
  TTableEntry& Entry(int index) { return *m_entries.at(static_cast<size_t>(index)); }
  const TTableEntry& Entry(int index) const { return *m_entries.at(static_cast<size_t>(index)); }

  // A new entry at the end with the caption of its number ("0001"; "001" in
  // the macro list), an empty cell (the first group's cell in group lists) and
  // a new object of the list's kind (a text object numbered like the entry).
  TTableEntry& AddNew();
  // Puts the entry back to its new state: the caption of its number, empty
  // text or first group.
  void Reset(int index);
  // Adds new entries or deletes from the end until the list has count entries.
  void Resize(int count);
  void Clear();

  void BeginUpdate() { ++m_updateDepth; }
  void EndUpdate();
  bool InUpdate() const { return m_updateDepth > 0; }
  // Updates ended (the outermost ones) since the list was made.
  int Updates() const { return m_updates; }
  // Entries added or deleted while no update ran.
  int ChangesOutsideUpdate() const { return m_changesOutside; }
  // Runs at the end of every outermost update.
  std::function<void(TTableList&)> OnEndUpdate;

 private:
  void Changed() {
    if (m_updateDepth == 0) ++m_changesOutside;
  }

  int m_kind;
  std::vector<std::unique_ptr<TTableEntry>> m_entries;
  int m_updateDepth = 0;
  int m_updates = 0;
  int m_changesOutside = 0;
};

// The caption of the entry number: 4 digits with leading zeros, 3 in the macro list.
std::string EntryCaption(int tableKind, int number);
// The cell text of a group list's entry in the first or second group.
std::string GroupCell(int tableKind, bool secondGroup);

}  // namespace tavitext
