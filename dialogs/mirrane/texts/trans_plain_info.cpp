#include "dialogs/mirrane/texts/trans_plain_info.h"

#include "dialogs/mirrane/model/plain_records.h"

namespace MrvPLC {
namespace {

// Per kind: the count and enumeration calls, the display name's id of a
// record (as a 64-bit number: ids outside 32 bits have no text) and the Set call.
template <class Record>
struct TKind;

template <>
struct TKind<TMrvActionClassPlainInfo> {
  static constexpr bool kDescribed = true;
  static int32_t Number(int) { return MrvAct_GetNumberOfActionClasses(); }
  static int32_t Enumerate(TMrvActionClassPlainInfo* records, uint32_t capacity, int) {
    return MrvAct_EnumerateActionClasses(records, capacity);
  }
  static int64_t DisplayId(const TMrvActionClassPlainInfo& record, size_t, int) {
    return kFirstClassTextId + 2 * static_cast<int64_t>(record.ClassCode);
  }
  static void Set(const TMrvActionClassPlainInfo& record, size_t, int) { MrvAct_SetActionClassPlainInfo(&record); }
};

template <>
struct TKind<TMrvEnumPlainInfo> {
  static constexpr bool kDescribed = false;
  static int32_t Number(MrvParameterType type) { return MrvAct_GetNumberOfEnumValues(type); }
  static int32_t Enumerate(TMrvEnumPlainInfo* records, uint32_t capacity, MrvParameterType type) {
    return MrvAct_EnumerateEnumValues(records, capacity, type);
  }
  static int64_t DisplayId(const TMrvEnumPlainInfo& record, size_t, MrvParameterType) {
    return EnumValueTextId(record.ParameterType, record.Value);
  }
  static void Set(const TMrvEnumPlainInfo& record, size_t, MrvParameterType) { MrvAct_SetEnumValuePlainInfo(&record); }
};

template <>
struct TKind<TMrvActionPlainInfo> {
  static constexpr bool kDescribed = true;
  static int32_t Number(int) { return MrvAct_GetNumberOfActions(); }
  static int32_t Enumerate(TMrvActionPlainInfo* records, uint32_t capacity, int) {
    return MrvAct_EnumerateActions(records, capacity);
  }
  static int64_t DisplayId(const TMrvActionPlainInfo& record, size_t, int) {
    return kFirstActionTextId + int64_t{kActionTextIds} * record.ActionCode;
  }
  static void Set(const TMrvActionPlainInfo& record, size_t, int) { MrvAct_SetActionPlainInfo(&record); }
};

template <>
struct TKind<TMrvParameterPlainInfo> {
  static constexpr bool kDescribed = true;
  static int32_t Number(MrvActionCode code) { return MrvAct_GetNumberOfActionParameters(code); }
  static int32_t Enumerate(TMrvParameterPlainInfo* records, uint32_t capacity, MrvActionCode code) {
    return MrvAct_EnumerateActionParameters(records, capacity, code);
  }
  static int64_t DisplayId(const TMrvParameterPlainInfo&, size_t index, MrvActionCode code) {
    return kFirstActionTextId + 2 + int64_t{kActionTextIds} * code + 2 * static_cast<int64_t>(index);
  }
  static void Set(const TMrvParameterPlainInfo& record, size_t index, MrvActionCode code) {
    MrvAct_SetActionParameterPlainInfo(&record, code, static_cast<int32_t>(index));
  }
};

std::u16string TextOf(TCatalogueTextLoader load, int64_t id) {
  return id >= 0 && id <= int64_t{UINT32_MAX} ? load(static_cast<uint32_t>(id)) : std::u16string();
}

}  // namespace

template <class Record, class Key>
TPlcTransPlainInfo<Record, Key>::TPlcTransPlainInfo(Key key, TCatalogueTextLoader load) : key_(key) {
  using Kind = TKind<Record>;
  records_ = EnumeratedRecords<Record>(Kind::Number(key), [key](Record* records, uint32_t capacity) {
    return Kind::Enumerate(records, capacity, key);
  });
  count_ = static_cast<int32_t>(records_.size());
  displayNames_.resize(records_.size());
  descriptions_.resize(records_.size());
  for (size_t i = 0; i < records_.size(); ++i) {
    const int64_t id = Kind::DisplayId(records_[i], i, key);
    displayNames_[i] = TextOf(load, id);
    if constexpr (Kind::kDescribed) descriptions_[i] = TextOf(load, id + 1);
  }
  for (size_t i = 0; i < records_.size(); ++i) {
    records_[i].DisplayNameW = displayNames_[i].c_str();
    if constexpr (Kind::kDescribed) records_[i].DescriptionW = descriptions_[i].c_str();
  }
}

template <class Record, class Key>
void TPlcTransPlainInfo<Record, Key>::Install() const {
  for (size_t i = 0; i < records_.size(); ++i) TKind<Record>::Set(records_[i], i, key_);
}

template class TPlcTransPlainInfo<TMrvActionClassPlainInfo, int>;
template class TPlcTransPlainInfo<TMrvEnumPlainInfo, MrvParameterType>;
template class TPlcTransPlainInfo<TMrvActionPlainInfo, int>;
template class TPlcTransPlainInfo<TMrvParameterPlainInfo, MrvActionCode>;

}  // namespace MrvPLC
