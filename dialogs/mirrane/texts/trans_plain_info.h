// The records of one kind of catalogue entry with the texts to install into
// MrvActions. The four kinds: action classes, enumeration values, actions,
// and the parameters of one action.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/mirrane/texts/catalogue_texts.h"
#include "mrv_actions.h"

namespace MrvPLC {

using MrvParameterType = int32_t;  // a parameter type code; 2147483647: every type
using MrvActionCode = int32_t;

template <class Record, class Key>
class TPlcTransPlainInfo {
 public:
  // Enumerates the records (key: the action code of parameters, 2147483647 for
  // enumeration values, 0 otherwise), loads the display name and description
  // of every record, then points each record's UTF-16 display name and
  // description at them; every other field stays as MrvActions filled it.
  explicit TPlcTransPlainInfo(Key key, TCatalogueTextLoader load = LoadCatalogueText);
  // The records point into this object.
  TPlcTransPlainInfo(const TPlcTransPlainInfo&) = delete;
  TPlcTransPlainInfo& operator=(const TPlcTransPlainInfo&) = delete;

  // Hands every record to its Set call in order; the results are not looked at.
  void Install() const;

  const std::vector<Record>& Records() const { return records_; }
  int32_t Count() const { return count_; }
  const std::vector<std::u16string>& DisplayNames() const { return displayNames_; }
  // Empty texts for enumeration values, which have no description.
  const std::vector<std::u16string>& Descriptions() const { return descriptions_; }
  Key GetKey() const { return key_; }

 private:
  std::vector<Record> records_;
  int32_t count_ = 0;
  std::vector<std::u16string> displayNames_;
  std::vector<std::u16string> descriptions_;
  Key key_;
};

using TPlcTransClassInfo = TPlcTransPlainInfo<TMrvActionClassPlainInfo, int>;
using TPlcTransEnumInfo = TPlcTransPlainInfo<TMrvEnumPlainInfo, MrvParameterType>;
using TPlcTransActionInfo = TPlcTransPlainInfo<TMrvActionPlainInfo, int>;
using TPlcTransParameterInfo = TPlcTransPlainInfo<TMrvParameterPlainInfo, MrvActionCode>;

extern template class TPlcTransPlainInfo<TMrvActionClassPlainInfo, int>;
extern template class TPlcTransPlainInfo<TMrvEnumPlainInfo, MrvParameterType>;
extern template class TPlcTransPlainInfo<TMrvActionPlainInfo, int>;
extern template class TPlcTransPlainInfo<TMrvParameterPlainInfo, MrvActionCode>;

}  // namespace MrvPLC
