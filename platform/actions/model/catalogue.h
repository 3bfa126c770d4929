#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/actions/model/catalogue_entries.h"

// The catalogue of action classes, actions, generic parameters and
// enumeration values. Every operation holds the catalogue's one lock for its
// own duration; lookups hand out new references (empty when nothing is found).
// The first entry filed under a key stays; entries are never removed.

namespace PlxPLC {

using TPlxActionClassRef = TPlxBaseNameInfoRef<TPlxActionClassInternalInfo>;
using TPlxActionRef = TPlxBaseNameInfoRef<TPlxActionInternalInfo>;
using TPlxParameterRef = TPlxBaseNameInfoRef<TPlxParameterInternalInfo>;
using TPlxEnumRef = TPlxBaseNameInfoRef<TPlxEnumInternalInfo>;

// The number of entries each index holds.
struct TPlxCatalogueCounts {
  size_t classes_by_name = 0;
  size_t classes_by_code = 0;
  size_t actions_by_name = 0;
  size_t actions_by_code = 0;
  size_t generic_parameters = 0;
  size_t enum_types = 0;
  size_t enum_values = 0;
  bool general_event_info = false;

  friend bool operator==(const TPlxCatalogueCounts&, const TPlxCatalogueCounts&) = default;
};

class TPlxActionCatalogue {
 public:
  // The process's catalogue, made on first use.
  static TPlxActionCatalogue& Instance();

  TPlxActionCatalogue() = default;
  TPlxActionCatalogue(const TPlxActionCatalogue&) = delete;
  TPlxActionCatalogue& operator=(const TPlxActionCatalogue&) = delete;

  // A class or action under a new name takes the code index over from an
  // entry filed under the same code, which stays filed by name.
  void AddActionClass(const TPlxActionClassRef& entry);
  // Sets the internal index to the number of actions filed so far.
  void AddAction(const TPlxActionRef& entry);
  // The first non-empty entry stays.
  void SetGeneralEventInfo(const TPlxActionRef& entry);
  void AddGenericParameter(const TPlxParameterRef& entry);
  // Filed under the name's key.
  void AddEnumType(std::u16string_view name, int32_t code);
  // Filed under (enumeration type code, value).
  void AddEnumValue(const TPlxEnumRef& entry);

  TPlxActionRef FindAction(std::u16string_view name) const;
  TPlxActionRef FindActionByCode(int32_t code) const;
  TPlxActionRef FindActionByIndex(int32_t internal_index) const;
  TPlxActionClassRef FindActionClass(int32_t code) const;
  TPlxActionClassRef FindActionClassByName(std::u16string_view name) const;
  TPlxParameterRef FindGenericParameter(std::u16string_view name) const;
  TPlxEnumRef FindEnumValue(int32_t enum_type, int32_t value) const;
  // The code with bit 0x1000 set; 0 for an unknown name.
  int32_t FindEnumType(std::u16string_view name) const;
  TPlxActionRef GeneralEventInfo() const;
  // Keys of the generic parameters in the order they were filed.
  std::vector<std::u16string> GenericParameterKeys() const;

  // Listings of the indexes: classes by code, actions by internal index,
  // generic parameters in filing order, enumeration types by key, enumeration
  // values by (type code, value).
  std::vector<TPlxActionClassRef> ActionClasses() const;
  std::vector<TPlxActionRef> Actions() const;
  std::vector<TPlxParameterRef> GenericParameters() const;
  std::vector<std::pair<std::u16string, int32_t>> EnumTypes() const;
  std::vector<TPlxEnumRef> EnumValues() const;
  TPlxCatalogueCounts Counts() const;
  // Classes and actions in the order of their name keys.
  std::vector<TPlxActionClassRef> ActionClassesByName() const;
  std::vector<TPlxActionRef> ActionsByName() const;

  // The catalogue's one lock, for callers that must hold it across several
  // operations (the same thread may take it again).
  std::recursive_mutex& Lock() const { return lock_; }

 private:
  // Files `entry` under its key and code unless the key is filed already.
  template <class Entry>
  static bool File(std::map<std::u16string, TPlxBaseNameInfoRef<Entry>>& by_name,
                   std::map<int32_t, TPlxBaseNameInfoRef<Entry>>& by_code, const TPlxBaseNameInfoRef<Entry>& entry);

  mutable std::recursive_mutex lock_;
  std::map<std::u16string, TPlxActionClassRef> classes_by_name_;
  std::map<int32_t, TPlxActionClassRef> classes_by_code_;
  std::map<std::u16string, TPlxActionRef> actions_by_name_;
  std::map<int32_t, TPlxActionRef> actions_by_code_;
  TPlxActionRef general_event_info_;
  std::map<std::u16string, TPlxParameterRef> generic_parameters_;
  std::vector<std::u16string> generic_parameter_keys_;
  std::map<std::pair<int32_t, int32_t>, TPlxEnumRef> enum_values_;
  std::map<std::u16string, int32_t> enum_types_;
};

}  // namespace PlxPLC
