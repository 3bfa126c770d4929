#include "platform/actions/model/catalogue.h"

#include <vector>

#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

template <class Map, class Key>
typename Map::mapped_type Lookup(const Map& map, const Key& key) {
  const auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

TPlxActionCatalogue& TPlxActionCatalogue::Instance() {
  static TPlxActionCatalogue catalogue;
  return catalogue;
}

template <class Entry>
bool TPlxActionCatalogue::File(std::map<std::u16string, TPlxBaseNameInfoRef<Entry>>& by_name,
                               std::map<int32_t, TPlxBaseNameInfoRef<Entry>>& by_code,
                               const TPlxBaseNameInfoRef<Entry>& entry) {
  if (!entry || !by_name.emplace(entry->Key(), entry).second) return false;
  by_code[entry->Code()] = entry;
  return true;
}

void TPlxActionCatalogue::AddActionClass(const TPlxActionClassRef& entry) {
  std::lock_guard lock(lock_);
  File(classes_by_name_, classes_by_code_, entry);
}

void TPlxActionCatalogue::AddAction(const TPlxActionRef& entry) {
  std::lock_guard lock(lock_);
  if (!entry || actions_by_name_.count(entry->Key()) != 0) return;
  entry->SetInternalIndex(static_cast<int32_t>(actions_by_name_.size()));
  File(actions_by_name_, actions_by_code_, entry);
}

void TPlxActionCatalogue::SetGeneralEventInfo(const TPlxActionRef& entry) {
  std::lock_guard lock(lock_);
  if (entry && !general_event_info_) general_event_info_ = entry;
}

void TPlxActionCatalogue::AddGenericParameter(const TPlxParameterRef& entry) {
  std::lock_guard lock(lock_);
  if (!entry || !generic_parameters_.emplace(entry->Key(), entry).second) return;
  generic_parameter_keys_.push_back(entry->Key());
}

void TPlxActionCatalogue::AddEnumType(std::u16string_view name, int32_t code) {
  std::lock_guard lock(lock_);
  enum_types_.emplace(MakeParameterKey(name), code);
}

void TPlxActionCatalogue::AddEnumValue(const TPlxEnumRef& entry) {
  std::lock_guard lock(lock_);
  if (entry) enum_values_.emplace(std::make_pair(entry->EnumType(), entry->Value()), entry);
}

TPlxActionRef TPlxActionCatalogue::FindAction(std::u16string_view name) const {
  const std::u16string key = MakeParameterKey(name);
  std::lock_guard lock(lock_);
  return Lookup(actions_by_name_, key);
}

TPlxActionRef TPlxActionCatalogue::FindActionByCode(int32_t code) const {
  std::lock_guard lock(lock_);
  return Lookup(actions_by_code_, code);
}

TPlxActionRef TPlxActionCatalogue::FindActionByIndex(int32_t internal_index) const {
  std::lock_guard lock(lock_);
  for (const auto& [key, entry] : actions_by_name_) {
    if (entry->InternalIndex() == internal_index) return entry;
  }
  return {};
}

TPlxActionClassRef TPlxActionCatalogue::FindActionClass(int32_t code) const {
  std::lock_guard lock(lock_);
  return Lookup(classes_by_code_, code);
}

TPlxActionClassRef TPlxActionCatalogue::FindActionClassByName(std::u16string_view name) const {
  const std::u16string key = MakeParameterKey(name);
  std::lock_guard lock(lock_);
  return Lookup(classes_by_name_, key);
}

TPlxParameterRef TPlxActionCatalogue::FindGenericParameter(std::u16string_view name) const {
  const std::u16string key = MakeParameterKey(name);
  std::lock_guard lock(lock_);
  return Lookup(generic_parameters_, key);
}

TPlxEnumRef TPlxActionCatalogue::FindEnumValue(int32_t enum_type, int32_t value) const {
  std::lock_guard lock(lock_);
  return Lookup(enum_values_, std::make_pair(enum_type, value));
}

int32_t TPlxActionCatalogue::FindEnumType(std::u16string_view name) const {
  const std::u16string key = MakeParameterKey(name);
  std::lock_guard lock(lock_);
  const auto it = enum_types_.find(key);
  return it == enum_types_.end() ? 0 : it->second | 0x1000;
}

TPlxActionRef TPlxActionCatalogue::GeneralEventInfo() const {
  std::lock_guard lock(lock_);
  return general_event_info_;
}

std::vector<std::u16string> TPlxActionCatalogue::GenericParameterKeys() const {
  std::lock_guard lock(lock_);
  return generic_parameter_keys_;
}

std::vector<TPlxActionClassRef> TPlxActionCatalogue::ActionClasses() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxActionClassRef> result;
  for (const auto& [code, entry] : classes_by_code_) result.push_back(entry);
  return result;
}

std::vector<TPlxActionRef> TPlxActionCatalogue::Actions() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxActionRef> result(actions_by_name_.size());
  for (const auto& [key, entry] : actions_by_name_) {
    const auto index = static_cast<size_t>(entry->InternalIndex());
    if (index < result.size()) result[index] = entry;
  }
  std::erase_if(result, [](const TPlxActionRef& entry) { return !entry; });
  return result;
}

std::vector<TPlxParameterRef> TPlxActionCatalogue::GenericParameters() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxParameterRef> result;
  for (const std::u16string& key : generic_parameter_keys_) result.push_back(generic_parameters_.at(key));
  return result;
}

std::vector<std::pair<std::u16string, int32_t>> TPlxActionCatalogue::EnumTypes() const {
  std::lock_guard lock(lock_);
  return {enum_types_.begin(), enum_types_.end()};
}

std::vector<TPlxEnumRef> TPlxActionCatalogue::EnumValues() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxEnumRef> result;
  for (const auto& [pair, entry] : enum_values_) result.push_back(entry);
  return result;
}

std::vector<TPlxActionClassRef> TPlxActionCatalogue::ActionClassesByName() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxActionClassRef> result;
  for (const auto& [key, entry] : classes_by_name_) result.push_back(entry);
  return result;
}

std::vector<TPlxActionRef> TPlxActionCatalogue::ActionsByName() const {
  std::lock_guard lock(lock_);
  std::vector<TPlxActionRef> result;
  for (const auto& [key, entry] : actions_by_name_) result.push_back(entry);
  return result;
}

TPlxCatalogueCounts TPlxActionCatalogue::Counts() const {
  std::lock_guard lock(lock_);
  return {classes_by_name_.size(), classes_by_code_.size(), actions_by_name_.size(), actions_by_code_.size(),
          generic_parameters_.size(), enum_types_.size(), enum_values_.size(), bool(general_event_info_)};
}

}  // namespace PlxPLC
