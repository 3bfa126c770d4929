// What holds after any load of TaviText's settings, whatever the input: the
// sizes in their range, no list left inside an update, every text one the
// data model takes, numbers and group cells in step with their entries.
#pragma once

#include <cstdlib>

#include "tools/tavitext/io_module.h"
#include "tools/tavitext/rk_text.h"
#include "tools/tavitext/table_list.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext_fuzz {

inline void CheckDocument(const tavitext::TTextTableDocument& document, int result) {
  using namespace tavitext;
  if (result < 0) std::abort();
  if (document.InputSize < 1 || document.InputSize > kMaxInputSize) std::abort();
  if (document.OutputSize < 1 || document.OutputSize > kMaxOutputSize) std::abort();
  for (int kind = 0; kind < kTableKinds; ++kind) {
    const TTableList& list = document.List(kind);
    if (list.InUpdate() || list.ChangesOutsideUpdate() != 0) std::abort();
    if (result == 0 && list.Count() != document.ListSize(kind)) std::abort();
    for (int i = 0; i < list.Count(); ++i) {
      const TTableEntry& entry = list.Entry(i);
      if (list.IsGroupList()) {
        if (!entry.Group || entry.Cell != GroupCell(kind, entry.Group->SecondGroup)) std::abort();
      } else {
        if (!entry.Text || entry.Text->Number != i + 1) std::abort();
        if (!TextRefusal(entry.Text->Text()).empty() || entry.Cell != entry.Text->Text()) std::abort();
      }
    }
  }
}

// Whether two documents hold the same settings: sizes, special texts, every
// list entry and every position.
inline bool SameSettings(const tavitext::TTextTableDocument& a, const tavitext::TTextTableDocument& b) {
  using namespace tavitext;
  if (a.InputSize != b.InputSize || a.OutputSize != b.OutputSize || a.DateText != b.DateText ||
      a.TimeText != b.TimeText || a.VideoLossText != b.VideoLossText || a.SyncTestText != b.SyncTestText)
    return false;
  for (int kind = 0; kind < kTableKinds; ++kind) {
    const TTableList& x = a.List(kind);
    const TTableList& y = b.List(kind);
    if (x.Count() != y.Count()) return false;
    for (int i = 0; i < x.Count(); ++i) {
      const TTableEntry& e = x.Entry(i);
      const TTableEntry& f = y.Entry(i);
      if (e.Caption != f.Caption || e.Cell != f.Cell) return false;
      if (e.Text && (!f.Text || e.Text->Text() != f.Text->Text())) return false;
      if (e.Group && (!f.Group || e.Group->SecondGroup != f.Group->SecondGroup)) return false;
    }
  }
  for (int kind = 0; kind < kPositionKinds; ++kind)
    for (int combination = 0; combination < kGroupCombinations; ++combination)
      if (!a.Positions()[kind].Entry.Position(combination).Equals(b.Positions()[kind].Entry.Position(combination)))
        return false;
  return true;
}

}  // namespace tavitext_fuzz
