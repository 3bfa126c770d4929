#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <utility>

#include "platform/actions/catalogue/catalogue_rows.h"
#include "platform/actions/model/catalogue.h"

// The builder's pieces: the factory that makes every catalogue entry and the
// step of each entry kind, which the builder runs over the generated rows.

namespace PlxPLC {

// Makes the entries and counts them; made to fail, it raises std::bad_alloc
// at the given call (counted from 1) in place of making that entry.
class TCatalogueEntryFactory {
 public:
  TCatalogueEntryFactory() = default;
  explicit TCatalogueEntryFactory(int fail_at_call) : fail_at_call_(fail_at_call) {}

  template <class Entry, class... Args>
  TPlxBaseNameInfoRef<Entry> Make(Args&&... args) {
    if (++calls_ == fail_at_call_) throw std::bad_alloc();
    return TPlxBaseNameInfoRef<Entry>(new Entry(std::forward<Args>(args)...));
  }

  int Calls() const { return calls_; }

 private:
  int calls_ = 0;
  int fail_at_call_ = 0;
};

// An action row with its texts (null: none) and parameter rows.
struct TActionDefinition {
  catalogue_rows::TActionRow row;
  const catalogue_rows::TTextRow* texts = nullptr;
  std::span<const catalogue_rows::TParameterRow> parameters;
};

// The action step: the entry with its class (none for an unknown class code),
// its texts and its parameters, not yet filed.
TPlxActionRef MakeActionEntry(const TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory,
                              const TActionDefinition& definition);

void BuildActionCatalogue(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory);

}  // namespace PlxPLC
