// Event data. The fields of the record by event-field mask bit, in the order
// they are tried:
//   0x1 ... 0x8           Int32_A ... Int32_D    (pointer to int32)
//   0x10 ... 0x80         Int64_A ... Int64_D    (pointer to int64)
//   0x100 ... 0x800       String_A ... String_D  (length, pointer to UTF-16)
//   0x1000, 0x2000        Double_A, Double_B     (pointer to double)
//   0x4000, 0x8000        Time_A, Time_B         (pointer to the 8-byte time)
//   0x10000 ... 0x80000   FirstUser, SecondUser, WindowsHost, WindowsUser (texts)
// A GUID takes two Int64 fields: its first and its last eight bytes.
#include "platform/actions/model/event_data.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/actions/model/action.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"

namespace PlxPLC {

namespace {

std::atomic<bool> store_generic_fields{false};

// Codes up to this one are the recording product's actions.
constexpr int32_t kLastForeignCode = 1000;
constexpr std::u16string_view kGeneralEventInfoName = u"GeneralEventInfo";

enum class TKind { Int32, Int64, String, Double, Time, User };

// A field: its bit, kind and place, and the parameter it is taken from when
// nothing else filled it (a generic database field; for a user field the
// generic parameter it pairs with).
struct TField {
  int32_t bit;
  TKind kind;
  size_t offset;
  const char16_t* source;
};

constexpr TField kFields[] = {
    {0x1, TKind::Int32, offsetof(TPlxEventData, Int32_A), u"Int32FieldA"},
    {0x2, TKind::Int32, offsetof(TPlxEventData, Int32_B), u"Int32FieldB"},
    {0x4, TKind::Int32, offsetof(TPlxEventData, Int32_C), u"Int32FieldC"},
    {0x8, TKind::Int32, offsetof(TPlxEventData, Int32_D), u"Int32FieldD"},
    {0x10, TKind::Int64, offsetof(TPlxEventData, Int64_A), u"Int64FieldA"},
    {0x20, TKind::Int64, offsetof(TPlxEventData, Int64_B), u"Int64FieldB"},
    {0x40, TKind::Int64, offsetof(TPlxEventData, Int64_C), u"Int64FieldC"},
    {0x80, TKind::Int64, offsetof(TPlxEventData, Int64_D), u"Int64FieldD"},
    {0x100, TKind::String, offsetof(TPlxEventData, String_A), u"StringFieldA"},
    {0x200, TKind::String, offsetof(TPlxEventData, String_B), u"StringFieldB"},
    {0x400, TKind::String, offsetof(TPlxEventData, String_C), u"StringFieldC"},
    {0x800, TKind::String, offsetof(TPlxEventData, String_D), u"StringFieldD"},
    {0x1000, TKind::Double, offsetof(TPlxEventData, Double_A), u"DoubleFieldA"},
    {0x2000, TKind::Double, offsetof(TPlxEventData, Double_B), u"DoubleFieldB"},
    {0x4000, TKind::Time, offsetof(TPlxEventData, Time_A), u"DateFieldA"},
    {0x8000, TKind::Time, offsetof(TPlxEventData, Time_B), u"DateFieldB"},
    {0x10000, TKind::User, offsetof(TPlxEventData, FirstUser), u"User1"},
    {0x20000, TKind::User, offsetof(TPlxEventData, SecondUser), u"User2"},
    {0x40000, TKind::User, offsetof(TPlxEventData, WindowsHost), u"ClientHost"},
    {0x80000, TKind::User, offsetof(TPlxEventData, WindowsUser), u"ClientAccount"},
};

template <class T>
T& At(TPlxEventData& record, const TField& field) {
  return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&record) + field.offset);
}

template <class T>
const T& At(const TPlxEventData& record, const TField& field) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + field.offset);
}

bool Present(const TPlxEventData& record, const TField& field) {
  switch (field.kind) {
    case TKind::Int32:
      return At<const int32_t*>(record, field) != nullptr;
    case TKind::Int64:
      return At<const int64_t*>(record, field) != nullptr;
    case TKind::Double:
      return At<const double*>(record, field) != nullptr;
    case TKind::Time:
      return At<const TPlxDateTime*>(record, field) != nullptr;
    case TKind::String:
    case TKind::User: {
      const TPlxEventText& text = At<TPlxEventText>(record, field);
      return text.Text != nullptr && text.Length >= 0;
    }
  }
  return false;
}

template <class T>
bool Store(const T*& field, const T* address) {
  field = address;
  return address != nullptr;
}

// Points the field into the value, converted to the field's kind; false when it does not convert.
bool Point(TPlxEventData& record, const TField& field, TPlxParameterValue& value) {
  switch (field.kind) {
    case TKind::Int32:
      return Store(At<const int32_t*>(record, field), value.Int32Field());
    case TKind::Int64:
      return Store(At<const int64_t*>(record, field), value.Int64Field());
    case TKind::Double:
      return Store(At<const double*>(record, field), value.DoubleField());
    case TKind::Time:
      return Store(At<const TPlxDateTime*>(record, field), value.TimeField());
    case TKind::String:
    case TKind::User: {
      TPlxEventText text{};
      if (!value.TextField(text.Text, text.Length)) return false;
      At<TPlxEventText>(record, field) = text;
      return true;
    }
  }
  return false;
}

// The mask's first field of the kind, or null.
const TField* First(int32_t mask, TKind kind) {
  for (const TField& field : kFields) {
    if ((mask & field.bit) != 0 && field.kind == kind) return &field;
  }
  return nullptr;
}

void PointFirst(TPlxEventData& record, int32_t mask, TKind kind, TPlxParameterValue& value) {
  if (const TField* field = First(mask, kind)) Point(record, *field, value);
}

// The mask's first two Int64 fields take the GUID's halves.
void PointGuid(TPlxEventData& record, int32_t mask, const TPlxParameterValue& value) {
  int half = 0;
  for (const TField& field : kFields) {
    if ((mask & field.bit) == 0 || field.kind != TKind::Int64) continue;
    At<const int64_t*>(record, field) = value.GuidHalf(half);
    if (++half == 2) return;
  }
}

void FillFromValue(TPlxEventData& record, int32_t mask, TPlxParameterValue& value) {
  switch (value.Type()) {
    case pvtGuid:
      PointGuid(record, mask, value);
      return;
    case pvtEventType:
      PointFirst(record, mask, TKind::Int64, value);
      PointFirst(record, mask, TKind::String, value);
      return;
    case pvtMediaChannel: {
      // Channel number 0 is no number.
      int32_t number = 0;
      if (value.AsInt32(number) && number != 0) PointFirst(record, mask, TKind::Int32, value);
      PointFirst(record, mask, TKind::Int64, value);
      PointFirst(record, mask, TKind::String, value);
      return;
    }
    case pvtResource:
      PointFirst(record, mask, TKind::String, value);
      PointGuid(record, mask, value);
      return;
    default:
      for (const TField& field : kFields) {
        if ((mask & field.bit) != 0 && Point(record, field, value)) return;
      }
  }
}

template <class T>
T Read(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

std::u16string TextOf(const TPlxEventData& record, const TField& field) {
  const TPlxEventText& text = At<TPlxEventText>(record, field);
  return std::u16string(text.Text, static_cast<size_t>(text.Length));
}

// A value's parts from the mask's fields in bit order, each field setting its
// own part. The GUID of a Guid or Resource comes from its first two Int64
// fields, where a fill puts it.
TPlxValueParts PartsOf(const TPlxEventData& record, int32_t mask, int32_t type) {
  TPlxValueParts parts;
  int halves = type == pvtGuid || type == pvtResource ? 0 : 2;
  for (const TField& field : kFields) {
    if ((mask & field.bit) == 0) continue;
    switch (field.kind) {
      case TKind::Int32:
        parts.int32 = Read<int32_t>(At<const int32_t*>(record, field));
        break;
      case TKind::Int64:
        if (halves < 2) {
          std::memcpy(reinterpret_cast<uint8_t*>(&parts.guid) + sizeof(int64_t) * halves++,
                      At<const int64_t*>(record, field), sizeof(int64_t));
        } else {
          parts.int64 = Read<int64_t>(At<const int64_t*>(record, field));
        }
        break;
      case TKind::Double:
        parts.number = Read<double>(At<const double*>(record, field));
        break;
      case TKind::Time:
        parts.int64 = Read<int64_t>(At<const TPlxDateTime*>(record, field));
        break;
      case TKind::String:
      case TKind::User:
        parts.text = TextOf(record, field);
        break;
    }
  }
  return parts;
}

// Gives the object's reference back at the end of the scope.
struct TReleasing {
  TPlxAction* object;
  ~TReleasing() {
    if (object != nullptr) object->Release();
  }
};

TPlxAction* FromBinaryForm(const TPlxEventData& record) {
  if (!HasBinaryForm(record)) return nullptr;
  if (record.ActionCode > kLastForeignCode) {
    return ReadBinaryMessage(record.Binary, record.BinarySize, kClassAction, true, nullptr);
  }
  std::u16string text;
  if (!ForeignForms().EventToText(record, text)) return nullptr;
  return ParseTextMessage(text, kClassAction, true, nullptr);
}

TPlxAction* FromFields(const TPlxEventData& record) {
  const TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
  const TPlxActionRef fallback = catalogue.GeneralEventInfo();
  TPlxActionRef entry = catalogue.FindActionByCode(record.ActionCode);
  if (!entry) entry = fallback;
  if (!entry) return nullptr;
  TReleasing made{new TPlxAction(entry->NameW(), true)};
  TPlxAction& action = *made.object;
  if (action.Entry() == nullptr && entry->NameW() == kGeneralEventInfoName) action.AttachEntry(fallback);
  for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
    const int32_t mask = listed.EventFields();
    if (mask == 0 || !AllFieldsPresent(mask, record)) continue;
    TPlxParameterValue value;
    value.SetParts(PartsOf(record, mask, listed.ValueType()), listed.ValueType(), listed.EnumType());
    action.Parameters().Set(listed.NameW(), value);
  }
  if (entry.Get() != fallback.Get()) {
    for (const TField& field : kFields) {
      if (field.kind != TKind::User || !Present(record, field)) continue;
      TPlxParameterValue value;
      value.SetString(std::u16string_view(TextOf(record, field)));
      action.Parameters().Set(field.source, value);
    }
  }
  made.object = nullptr;
  return &action;
}

}  // namespace

bool StoreGenericParamsToDBFields() { return store_generic_fields.load(std::memory_order_relaxed); }

void SetStoreGenericParamsToDBFields(bool on) { store_generic_fields.store(on, std::memory_order_relaxed); }

bool AllFieldsEmpty(int32_t mask, const TPlxEventData& record) {
  for (const TField& field : kFields) {
    if ((mask & field.bit) != 0 && Present(record, field)) return false;
  }
  return true;
}

bool AllFieldsPresent(int32_t mask, const TPlxEventData& record) {
  for (const TField& field : kFields) {
    if ((mask & field.bit) != 0 && !Present(record, field)) return false;
  }
  return true;
}

bool HasBinaryForm(const TPlxEventData& record) { return record.Binary != nullptr && record.BinarySize > 0; }

void GetEventData(TPlxAction& action, TPlxEventData& record) {
  TPlxEventData cleared{};
  cleared.Size = record.Size;
  std::memcpy(cleared.CallerData, record.CallerData, sizeof cleared.CallerData);
  record = cleared;
  const TPlxActionInternalInfo* entry = action.Entry();
  if (entry == nullptr) return;
  record.ActionCode = entry->Code();
  TPlxParameterMap& parameters = action.Parameters();
  for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
    const int32_t mask = listed.EventFields();
    if (mask == 0 || !AllFieldsEmpty(mask, record)) continue;
    if (TPlxParameter* parameter = parameters.Find(listed.NameW())) FillFromValue(record, mask, parameter->Value());
  }
  // The generic database fields with the switch on; the user fields always.
  const bool generic = StoreGenericParamsToDBFields();
  for (const TField& field : kFields) {
    if ((field.kind != TKind::User && !generic) || Present(record, field)) continue;
    if (TPlxParameter* parameter = parameters.Find(field.source)) Point(record, field, parameter->Value());
  }
}

TPlxAction* RestoreActionFromEventData(const TPlxEventData& record) {
  if (TPlxAction* action = FromBinaryForm(record)) return action;
  return FromFields(record);
}

TPlxMatchAction* RestoreMatchActionFromEventData(const TPlxEventData& record) {
  TReleasing action{RestoreActionFromEventData(record)};
  return action.object != nullptr ? action.object->CreateMatchTemplate() : nullptr;
}

void EnumerateEventDescription(const TPlxEventData& record, TPlxEventDescriptionCallback callback, void* user) {
  TReleasing action{RestoreActionFromEventData(record)};
  if (action.object == nullptr || callback == nullptr) return;
  struct TLines {
    TPlxEventDescriptionCallback callback;
    void* user;
    int32_t index;
  } lines{callback, user, 0};
  TPlxDisplayWriter writer;
  writer.context = &lines;
  writer.catalogue_record = [](const TPlxDisplayWriter& line, void* context) {
    auto& each = *static_cast<TLines*>(context);
    each.callback(each.user, each.index++, line.shown_name.c_str(), line.shown_value.c_str());
  };
  action.object->StoreToDisplayText(writer);
  // The header without its ";", the rest without its first blank.
  const size_t header_end = writer.header_end;
  const std::u16string header = writer.text.substr(0, header_end > 0 ? header_end - 1 : 0);
  std::u16string rest = writer.text.substr(header_end);
  if (!rest.empty() && rest.front() == u' ') rest.erase(0, 1);
  callback(user, -1, header.c_str(), rest.c_str());
}

}  // namespace PlxPLC
