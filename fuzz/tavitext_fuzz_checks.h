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

}  // namespace tavitext_fuzz
