// TPlcTransPlainInfo<T, unsigned int>: the catalogue texts of every entry of
// one kind, loaded for the records that the action library enumerates and
// installed with its set-plain-info calls. T is one of the action library's
// plain-info records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

template <class T, class TKey>
class TPlcTransPlainInfo {
 public:
  // Enumerates the records of the key, loads the display name (at the
  // record's id) and the description (at the next id) of each with
  // LoadCatalogueText, and only then points the records at them.
  explicit TPlcTransPlainInfo(TKey key);
  // The records point into the object's own texts.
  TPlcTransPlainInfo(const TPlcTransPlainInfo&) = delete;
  TPlcTransPlainInfo& operator=(const TPlcTransPlainInfo&) = delete;

  // Hands each record to the action library in order; the results are not looked at.
  void Apply() const;

  std::vector<T> Records;
  unsigned Count = 0;
  std::vector<std::u16string> Names;
  std::vector<std::u16string> Descriptions;
  TKey Key;
};

// The kinds of entries: action classes (key 0), actions (key 0), the
// parameters of the action whose code is the key (0: the generic parameters)
// and enumeration values (key 0: all of them, Bool included; only the display
// name is attached, the record's description stays as the enumeration left it).
extern template class TPlcTransPlainInfo<TPlavikActionClassPlainInfo, unsigned int>;
extern template class TPlcTransPlainInfo<TPlavikActionPlainInfo, unsigned int>;
extern template class TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int>;
extern template class TPlcTransPlainInfo<TPlavikEnumPlainInfo, unsigned int>;

}  // namespace PlxPLC
