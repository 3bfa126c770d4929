#include "dialogs/plavik/model/trans_plain_info.h"

#include <algorithm>

#include "dialogs/plavik/model/catalogue_text_ids.h"
#include "dialogs/plavik/model/catalogue_text_source.h"
#include "dialogs/plavik/model/enum_text_ids.h"

namespace PlxPLC {

namespace {

// The key as the action library takes it (an action code or a selector).
int32_t Signed(unsigned int key) { return static_cast<int32_t>(key); }

template <class T>
void AttachBoth(T& record, const std::u16string& name, const std::u16string& description) {
  record.DisplayNameW = name.c_str();
  record.DescriptionW = description.c_str();
}

// The five operations of each kind of record.
template <class T>
struct TPlainInfoTraits;

template <>
struct TPlainInfoTraits<TPlavikActionClassPlainInfo> {
  using T = TPlavikActionClassPlainInfo;
  static int32_t GetCount(unsigned int) { return Plavik_Action_GetNumberOfActionClasses(); }
  static int32_t Enumerate(T* records, int32_t capacity, unsigned int) {
    return Plavik_Action_EnumerateActionClasses(records, capacity);
  }
  static uint32_t TextId(const T& record, uint32_t, unsigned int) { return ActionClassTextId(record.Code); }
  static void AttachTexts(T& record, const std::u16string& name, const std::u16string& description) {
    AttachBoth(record, name, description);
  }
  static void Store(const T& record, uint32_t, unsigned int) { Plavik_Action_SetActionClassPlainInfo(&record); }
};

template <>
struct TPlainInfoTraits<TPlavikActionPlainInfo> {
  using T = TPlavikActionPlainInfo;
  static int32_t GetCount(unsigned int) { return Plavik_Action_GetNumberOfActions(); }
  static int32_t Enumerate(T* records, int32_t capacity, unsigned int) {
    return Plavik_Action_EnumerateActions(records, capacity);
  }
  static uint32_t TextId(const T& record, uint32_t, unsigned int) { return ActionTextId(record.ActionCode); }
  static void AttachTexts(T& record, const std::u16string& name, const std::u16string& description) {
    AttachBoth(record, name, description);
  }
  static void Store(const T& record, uint32_t, unsigned int) { Plavik_Action_SetActionPlainInfo(&record); }
};

template <>
struct TPlainInfoTraits<TPlavikParameterPlainInfo> {
  using T = TPlavikParameterPlainInfo;
  static int32_t GetCount(unsigned int key) { return Plavik_Action_GetNumberOfActionParameters(Signed(key)); }
  static int32_t Enumerate(T* records, int32_t capacity, unsigned int key) {
    return Plavik_Action_EnumerateActionParameters(records, capacity, Signed(key));
  }
  static uint32_t TextId(const T&, uint32_t position, unsigned int key) {
    return ParameterTextId(Signed(key), position);
  }
  static void AttachTexts(T& record, const std::u16string& name, const std::u16string& description) {
    AttachBoth(record, name, description);
  }
  static void Store(const T& record, uint32_t position, unsigned int key) {
    Plavik_Action_SetActionParameterPlainInfo(&record, Signed(key), static_cast<int32_t>(position));
  }
};

template <>
struct TPlainInfoTraits<TPlavikEnumPlainInfo> {
  using T = TPlavikEnumPlainInfo;
  static int32_t GetCount(unsigned int key) { return Plavik_Action_GetNumberOfEnumValues(Signed(key), 0); }
  static int32_t Enumerate(T* records, int32_t capacity, unsigned int key) {
    return Plavik_Action_EnumerateEnumValues(records, capacity, Signed(key), 0);
  }
  static uint32_t TextId(const T& record, uint32_t, unsigned int) { return EnumTextId(record.EnumType, record.Value); }
  static void AttachTexts(T& record, const std::u16string& name, const std::u16string&) {
    record.DisplayNameW = name.c_str();
  }
  static void Store(const T& record, uint32_t, unsigned int) { Plavik_Action_SetEnumValuePlainInfo(&record); }
};

}  // namespace

template <class T, class TKey>
TPlcTransPlainInfo<T, TKey>::TPlcTransPlainInfo(TKey key) : Key(key) {
  using Traits = TPlainInfoTraits<T>;
  const int32_t n = std::max(Traits::GetCount(Key), int32_t{0});
  Records.assign(static_cast<size_t>(n), T{});
  Count = static_cast<unsigned>(std::clamp(Traits::Enumerate(Records.data(), n, Key), int32_t{0}, n));
  for (unsigned i = 0; i < Count; ++i) {
    const uint32_t id = Traits::TextId(Records[i], i, Key);
    Names.push_back(LoadCatalogueText(id));
    Descriptions.push_back(LoadCatalogueText(id + 1));
  }
  // Appending may have moved the texts: the pointers are taken after the last one.
  for (unsigned i = 0; i < Count; ++i) Traits::AttachTexts(Records[i], Names[i], Descriptions[i]);
}

template <class T, class TKey>
void TPlcTransPlainInfo<T, TKey>::Apply() const {
  for (unsigned i = 0; i < Count; ++i) TPlainInfoTraits<T>::Store(Records[i], i, Key);
}

template class TPlcTransPlainInfo<TPlavikActionClassPlainInfo, unsigned int>;
template class TPlcTransPlainInfo<TPlavikActionPlainInfo, unsigned int>;
template class TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int>;
template class TPlcTransPlainInfo<TPlavikEnumPlainInfo, unsigned int>;

}  // namespace PlxPLC
