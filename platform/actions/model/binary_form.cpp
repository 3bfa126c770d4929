#include "platform/actions/model/binary_form.h"

#include <bit>
#include <cstring>
#include <memory>

#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/model/value_texts.h"

// The binary image. All integers little-endian; nothing aligned or padded; no
// magic number, version or checksum.
//
//   message class   int32   3 action, 4 match template; 1 and 2 an image of the
//                           recording product's library (converted by it)
//   name            string  the name the object was made with
//   record count    int32   parameters, plus 1 for a template's description
//   records                 a template's description record first, then the
//                           parameters in key order
//
// A string is an int32 count n and n UTF-16LE units; the writer counts and
// writes the terminating zero ("" is 1, 0: 6 bytes).
//
// A record: name (string), value type (int32), enumeration type code (int32),
// then the value:
//   1 Bool          int32, the stored word
//   2 Int32         int32
//   3 Int64         int64
//   4 Double        8 bytes IEEE-754
//   5 WideString    string
//   6 DateTime      the 8 bytes of TZantorDateTime as held in memory
//   7 Guid          16 bytes: int32, int16, int16, 8 bytes
//   8 EventType     string name, int64 id
//   9 MediaChannel  string name, int64 id, int32 number
//  10 Resource      string name, 16-byte GUID
//  11 Rect          four int16 in stored order (left, top, right, bottom)
//  12 DataSet       string: the records' stored text
//   other           nothing (type 0, negative or above 12)

namespace PlxPLC {

static_assert(std::endian::native == std::endian::little, "fields are copied in memory order");
static_assert(sizeof(TPlxGuid) == kBinaryGuidSize && sizeof(TPlcRect) == kBinaryRectSize);

void TPlxBinaryWriter::Field(const void* bytes, size_t size) {
  const auto length = static_cast<int64_t>(size);
  if (room_ >= length) {
    if (size > 0) std::memcpy(address_, bytes, size);
    address_ += size;
  }
  room_ -= length;
}

void TPlxBinaryWriter::String(std::u16string_view text) {
  const int64_t count = static_cast<int64_t>(text.size()) + 1;
  const int64_t length = kBinaryInt32Size + kBinaryUnitSize * count;
  if (room_ >= length) {
    const auto count32 = static_cast<int32_t>(count);
    std::memcpy(address_, &count32, sizeof count32);
    if (!text.empty()) std::memcpy(address_ + kBinaryInt32Size, text.data(), text.size() * kBinaryUnitSize);
    std::memset(address_ + length - kBinaryUnitSize, 0, kBinaryUnitSize);
    address_ += length;
  }
  room_ -= length;
}

TPlxBinaryReader::TPlxBinaryReader(const void* buffer, int64_t size)
    : at_(static_cast<const uint8_t*>(buffer)), size_(buffer ? size : 0), remaining_(size_) {}

void TPlxBinaryReader::Fail() {
  if (failed_) return;
  failed_ = true;
  mark_ = remaining_;
  remaining_ = -1;
}

bool TPlxBinaryReader::Field(void* out, int64_t size) {
  if (failed_ || remaining_ < size) {
    Fail();
    return false;
  }
  std::memcpy(out, at_, static_cast<size_t>(size));
  at_ += size;
  remaining_ -= size;
  return true;
}

bool TPlxBinaryReader::String(std::u16string& text) {
  int32_t count = 0;
  if (!Int32(count)) return false;
  // In 64 bits: 2n of a large n does not wrap, and a negative n fails.
  const int64_t bytes = int64_t{kBinaryUnitSize} * count;
  if (count < 0 || remaining_ < bytes) {
    Fail();
    return false;
  }
  const size_t units = count > 0 ? static_cast<size_t>(count) - 1 : 0;
  text.resize(units);
  if (units > 0) std::memcpy(text.data(), at_, units * kBinaryUnitSize);
  at_ += bytes;
  remaining_ -= bytes;
  return true;
}

void WriteBinaryRecord(TPlxBinaryWriter& writer, const TPlxParameter& parameter) {
  const TPlxParameterValue& value = parameter.Value();
  writer.String(parameter.Name());
  writer.Int32(value.Type());
  writer.Int32(value.EnumType());
  switch (value.Type()) {
    case pvtBool:
    case pvtInt32: {
      int32_t word = 0;
      value.AsInt32(word);
      writer.Int32(word);
      break;
    }
    case pvtInt64: {
      int64_t number = 0;
      value.AsInt64(number);
      writer.Int64(number);
      break;
    }
    case pvtDouble: {
      double number = 0.0;
      value.AsDouble(number);
      writer.Field(&number, sizeof number);
      break;
    }
    case pvtWideString:
    case pvtDataSet: {
      std::u16string text;
      value.AsText(text);
      writer.String(text);
      break;
    }
    case pvtDateTime: {
      Zantor::TZantorDateTime time;
      value.GetDateTime(time);
      writer.Field(&time, sizeof time);
      break;
    }
    case pvtGuid: {
      TPlxGuid guid{};
      value.GetGuid(guid);
      writer.Field(&guid, sizeof guid);
      break;
    }
    case pvtEventType: {
      TEventTypeID event_type{};
      value.GetEventType(event_type);
      writer.String(event_type.name);
      writer.Int64(event_type.id);
      break;
    }
    case pvtMediaChannel: {
      TMediaChannelID channel{};
      value.GetMediaChannel(channel);
      writer.String(channel.name);
      writer.Int64(channel.id);
      writer.Int32(channel.number);
      break;
    }
    case pvtResource: {
      TResourceID resource{};
      value.GetResource(resource);
      writer.String(resource.name);
      writer.Field(&resource.id, sizeof resource.id);
      break;
    }
    case pvtRect: {
      TPlcRect rect{};
      value.GetRect(rect);
      writer.Field(&rect, sizeof rect);
      break;
    }
    default:
      break;
  }
}

void WriteBinaryMessage(TPlxBinaryWriter& writer, const TPlxAction& action) {
  const TPlxParameter* description = action.DescriptionRecord();
  writer.Int32(action.MessageClass());
  writer.String(action.Name());
  writer.Int32(static_cast<int32_t>(action.Parameters().Count()) + (description ? 1 : 0));
  if (description) WriteBinaryRecord(writer, *description);
  action.Parameters().ForEachEntry(
      [&](const std::u16string&, const TPlxParameter& parameter) { WriteBinaryRecord(writer, parameter); });
}

namespace {

// One record; fields after a failed read are left empty.
TPlxParameter ReadRecord(TPlxBinaryReader& reader) {
  std::u16string name;
  int32_t type = 0;
  int32_t enum_type = 0;
  reader.String(name);
  reader.Int32(type);
  reader.Int32(enum_type);
  TPlxParameterValue value;
  switch (type) {
    case pvtBool:
    case pvtInt32: {
      int32_t word = 0;
      reader.Int32(word);
      if (type == pvtBool) {
        value.SetBoolWord(word);
      } else {
        value.SetInt32(word);
      }
      break;
    }
    case pvtInt64: {
      int64_t number = 0;
      reader.Int64(number);
      value.SetInt64(number);
      break;
    }
    case pvtDouble: {
      double number = 0.0;
      reader.Field(&number, sizeof number);
      value.SetDouble(number);
      break;
    }
    case pvtWideString:
    case pvtDataSet: {
      std::u16string text;
      reader.String(text);
      if (type == pvtDataSet) {
        value.SetDataSetText(text);
      } else {
        value.SetString(text);
      }
      break;
    }
    case pvtDateTime: {
      Zantor::TZantorDateTime time;
      reader.Field(&time, sizeof time);
      value.SetDateTime(time);
      break;
    }
    case pvtGuid: {
      TPlxGuid guid{};
      reader.Field(&guid, sizeof guid);
      value.SetGuid(guid);
      break;
    }
    case pvtEventType: {
      std::u16string event_name;
      TEventTypeID event_type{};
      reader.String(event_name);
      reader.Int64(event_type.id);
      event_type.name = event_name.c_str();
      value.SetEventType(event_type);
      break;
    }
    case pvtMediaChannel: {
      std::u16string channel_name;
      TMediaChannelID channel{};
      reader.String(channel_name);
      reader.Int64(channel.id);
      reader.Int32(channel.number);
      channel.name = channel_name.c_str();
      value.SetMediaChannel(channel);
      break;
    }
    case pvtResource: {
      std::u16string resource_name;
      TResourceID resource{};
      reader.String(resource_name);
      reader.Field(&resource.id, sizeof resource.id);
      resource.name = resource_name.c_str();
      value.SetResource(resource);
      break;
    }
    case pvtRect: {
      TPlcRect rect{};
      reader.Field(&rect, sizeof rect);
      value.SetRect(rect);
      break;
    }
    default:
      value.SetTypeOnly(type);
      break;
  }
  value.SetEnumType(enum_type);
  return TPlxParameter(std::move(name), value);
}

int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

TPlxAction* ReadBinaryMessage(const void* buffer, int32_t size, int32_t filter, bool owned, int32_t* consumed) {
  const int32_t length = buffer && size > 0 ? size : 0;
  TPlxBinaryReader reader(buffer, length);
  int32_t message_class = 0;
  std::u16string name;
  reader.Int32(message_class);
  reader.String(name);
  const auto report = [&](int64_t count) {
    if (consumed) *consumed = Clamp32(count);
  };

  if (message_class == kClassForeignAction || message_class == kClassForeignMatchAction) {
    std::u16string text;
    if (!ForeignForms().ImageToText(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length), message_class,
                                    text) ||
        text.empty()) {
      report(reader.Consumed());
      return nullptr;
    }
    int32_t text_consumed = 0;
    TPlxAction* action = ParseTextMessage(text, kClassAction, owned, &text_consumed);
    report(text_consumed);
    return action;
  }

  std::unique_ptr<TPlxAction> action;
  TPlxMatchAction* match_action = nullptr;
  // A name cut short leaves it empty; the object is still made.
  if (message_class == kClassAction && AcceptsClass(filter, kClassAction)) {
    action = std::make_unique<TPlxAction>(name, owned);
  } else if (message_class == kClassMatchAction && AcceptsClass(filter, kClassMatchAction)) {
    match_action = new TPlxMatchAction(name, owned);
    action.reset(match_action);
  }
  if (!action) {
    report(reader.Consumed());
    return nullptr;
  }
  int32_t count = 0;
  reader.Int32(count);
  for (int32_t i = 0; i < count && !reader.Failed(); ++i) {
    TPlxParameter parameter = ReadRecord(reader);
    if (reader.Failed()) break;
    if (match_action && MakeParameterKey(parameter.Name()) == kDescriptionKey) {
      match_action->SetDescriptionParameter(parameter);
    } else {
      action->Parameters().Set(parameter.Name(), parameter.Value());
    }
  }
  report(reader.Consumed());
  return action.release();
}

}  // namespace PlxPLC
