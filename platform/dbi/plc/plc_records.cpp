/*
 * Translates PLC records between the server's byte layout and the public structs, and delivers
 * list answers to callbacks. Reading copies plain numbers but leaves texts, optional values and
 * data blocks in the buffer and stores pointers to them, so a filled struct is usable only while
 * its buffer lives. Fields are read strictly one after another, so the order of the reads is the
 * format. A records answer becomes one registered notification per record, all sharing the answer
 * buffer.
 */
#include "platform/dbi/plc/plc_records.h"

#include <cstring>
#include <vector>

#include "framework/base/text_convert.h"

#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_notification.h"

using Zantor::Buffer;

namespace {

// A mismatch means a wrong record type or a lost read position, and is caught before the fields
// behind the marker are stored.
void ExpectMarker(Buffer& buffer, int32_t marker) {
  if (buffer.ReadRawInt32() != marker) throw PlxPLC::PlxPLCException(PlxPLC::kWrongDataTransfered);
}

template <class T>
const T* InPlace(Buffer& buffer) {
  // ReadInPlace returns an offset and moves past the value, so the pointer has to be built on
  // Data().
  return reinterpret_cast<const T*>(buffer.Data() + buffer.ReadInPlace(sizeof(T)));
}

// A present byte: false with nothing left, with 0, or with nothing after it.
bool Present(Buffer& buffer) {
  if (buffer.Remaining() == 0) return false;
  // The byte is consumed whatever it holds, so the next field starts right after it. A byte 1 that
  // is the last in the buffer counts as absent.
  return buffer.ReadRawUInt8() != 0 && buffer.Remaining() > 0;
}

template <class T>
const T* Optional(Buffer& buffer) {
  return Present(buffer) ? InPlace<T>(buffer) : nullptr;
}

// A wide text in place, its zero unit checked so that the pointer ends in the buffer.
Zantor::WideStringInPlace Text(Buffer& buffer) {
  Zantor::WideStringInPlace text;
  buffer.ReadWideStringChecked(text);
  // The length counts 16-bit units without the final zero: length 5 puts the zero at bytes 10 and
  // 11. Callers that keep just the pointer rely on it to find the end.
  const uint8_t* zero = text.units + size_t(text.length) * 2;
  if (zero[0] != 0 || zero[1] != 0) Zantor::ThrowBufferException("invalid string length in buffer");
  return text;
}

const char16_t* TextPointer(const Zantor::WideStringInPlace& text) {
  return reinterpret_cast<const char16_t*>(text.units);
}

void OptionalText(Buffer& buffer, TPlxPlcString& slot) {
  // Cleared first, so a struct used for several records does not keep the text pointer of an
  // earlier one.
  slot.Length = 0;
  slot.Text = nullptr;
  if (!Present(buffer)) return;
  const Zantor::WideStringInPlace text = Text(buffer);
  slot.Length = static_cast<int32_t>(text.length);
  slot.Text = TextPointer(text);
}

void ReadEventValues(Buffer& buffer, TPlxPlcEventValues& values) {
  ExpectMarker(buffer, kPLCMarkerEventValues);
  values.HeadValue1 = buffer.ReadRawInt64();
  values.HeadValue2 = buffer.ReadRawInt64();
  values.HeadValue3 = buffer.ReadRawInt64();
  values.EventDataKind = buffer.ReadRawInt32();
  for (const int32_t** field : {&values.EventInt32_A, &values.EventInt32_B, &values.EventInt32_C,
                                &values.EventInt32_D}) {
    *field = Optional<int32_t>(buffer);
  }
  for (const int64_t** field : {&values.EventInt64_A, &values.EventInt64_B, &values.EventInt64_C,
                                &values.EventInt64_D}) {
    *field = Optional<int64_t>(buffer);
  }
  values.EventDouble_A = Optional<double>(buffer);
  values.EventDouble_B = Optional<double>(buffer);
  values.EventTime_A = Optional<int64_t>(buffer);
  values.EventTime_B = Optional<int64_t>(buffer);
  for (TPlxPlcString* slot : {&values.EventString_A, &values.EventString_B, &values.EventString_C,
                              &values.EventString_D, &values.FirstUser, &values.SecondUser, &values.WindowsUser,
                              &values.WindowsHost}) {
    OptionalText(buffer, *slot);
  }
  values.DataSize = buffer.ReadRawInt32();
  // Tested before the cast below, which would turn -1 into 4294967295.
  if (values.DataSize < 0) Zantor::ThrowBufferUnderrun();
  const uint32_t offset = buffer.ReadInPlace(static_cast<uint32_t>(values.DataSize));
  // An empty block gives null here, while ReadPLCActionRecord stores a pointer even for size 0, so
  // users should go by the size.
  values.Data = values.DataSize == 0 ? nullptr : buffer.Data() + offset;
}

void ReadEventInfo(Buffer& buffer, TPlxPlcEventInfo& info) {
  ExpectMarker(buffer, kPLCMarkerEventInfo);
  info.EventID = buffer.ReadRawInt64();
  info.EventTypeID = buffer.ReadRawInt64();
  info.Name = Present(buffer) ? TextPointer(Text(buffer)) : nullptr;
  info.StartTime = buffer.ReadRawInt64();
  info.PrehistTime = Optional<int64_t>(buffer);
  info.StopTime = Optional<int64_t>(buffer);
  info.StopHintID = Optional<int64_t>(buffer);
}

void WriteOptional(Buffer& buffer, const void* value, size_t size) {
  buffer.AppendUInt8(value != nullptr ? 1 : 0);
  if (value != nullptr) buffer.Append(value, size);
}

void WriteOptionalText(Buffer& buffer, const char16_t* text) {
  buffer.AppendUInt8(text != nullptr ? 1 : 0);
  if (text != nullptr) buffer.WriteWideString(text, std::char_traits<char16_t>::length(text));
}

}  // namespace

void ReadPLCActionRecord(Buffer& buffer, TPlxPlcActionData& record) {
  const int32_t size = buffer.ReadRawInt32();
  if (size < 0) Zantor::ThrowBufferUnderrun();
  const uint32_t offset = buffer.ReadInPlace(static_cast<uint32_t>(size));
  record.DataSize = size;
  record.Data = buffer.Data() + offset;
}

void ReadPLCEventRecord(Buffer& buffer, TPlxPlcEventData& record) {
  ExpectMarker(buffer, kPLCMarkerEvent);
  record.State = buffer.ReadRawInt32();
  ReadEventInfo(buffer, record.Info);
  record.HasValues = buffer.ReadRawUInt8() != 0 ? 1 : 0;
  // Without values, record.Values keeps whatever it held before, so HasValues has to be looked at
  // first.
  if (record.HasValues != 0) ReadEventValues(buffer, record.Values);
  // ForeignKey belongs to Info but stands at the end of the record, behind the values, which is
  // why ReadEventInfo leaves it unset. Read any earlier, it would take the HasValues byte for its
  // present byte.
  record.Info.ForeignKey = Optional<int64_t>(buffer);
}

void ReadPLCBlockingFilterRecord(Buffer& buffer, TPlxPlcBlockingFilterData& record) {
  ExpectMarker(buffer, kPLCMarkerBlockingFilter);
  record.Name = TextPointer(Text(buffer));
  // The ID is copied into the struct, whereas Name points into the buffer.
  buffer.Read(record.ID, sizeof record.ID);
  record.State = buffer.ReadRawUInt8();
}

void ReadPLCTourRecord(Buffer& buffer, TPlxPlcTourData& record) {
  ExpectMarker(buffer, kPLCMarkerTour);
  record.Name = TextPointer(Text(buffer));
  record.ID = buffer.ReadRawInt32();
  record.Flag = buffer.ReadRawUInt8();
  record.Value1 = buffer.ReadRawInt32();
  record.Value2 = buffer.ReadRawInt32();
  record.Value3 = buffer.ReadRawInt32();
}

void ReadPLCTimerRecord(Buffer& buffer, TPlxPlcTimerData& record) {
  ExpectMarker(buffer, kPLCMarkerTimer);
  record.Name = TextPointer(Text(buffer));
  record.ID = buffer.ReadRawInt32();
  record.Flag = buffer.ReadRawUInt8();
}

void ReadPLCEventResult(Buffer& buffer, TPlxPlcEventResult& record) {
  ExpectMarker(buffer, kPLCMarkerEventResult);
  record.EventID = buffer.ReadRawInt64();
  record.EventTypeID = buffer.ReadRawInt64();
}

void WritePLCEventValues(Buffer& buffer, const TPlxPlcEventValues& values) {
  // Tested before the marker goes in, so a refused call appends nothing.
  if (values.DataSize < 0 || (values.DataSize > 0 && values.Data == nullptr)) {
    throw PlxPLC::PlxPLCException(PlxPLC::kWrongParameter);
  }
  buffer.AppendInt32(kPLCMarkerEventValues);
  buffer.AppendInt64(values.HeadValue1);
  buffer.AppendInt64(values.HeadValue2);
  buffer.AppendInt64(values.HeadValue3);
  buffer.AppendInt32(values.EventDataKind);
  for (const int32_t* value : {values.EventInt32_A, values.EventInt32_B, values.EventInt32_C, values.EventInt32_D}) {
    // sizeof does not evaluate *value, so a null pointer does no harm here and is written as the
    // byte 0.
    WriteOptional(buffer, value, sizeof *value);
  }
  for (const void* value : {static_cast<const void*>(values.EventInt64_A), static_cast<const void*>(values.EventInt64_B),
                            static_cast<const void*>(values.EventInt64_C), static_cast<const void*>(values.EventInt64_D),
                            static_cast<const void*>(values.EventDouble_A),
                            static_cast<const void*>(values.EventDouble_B),
                            static_cast<const void*>(values.EventTime_A), static_cast<const void*>(values.EventTime_B)}) {
    // Int64, double and time values all take 8 bytes, so one loop serves them; their order has to
    // stay that of ReadEventValues.
    WriteOptional(buffer, value, 8);
  }
  for (const TPlxPlcString* slot : {&values.EventString_A, &values.EventString_B, &values.EventString_C,
                                    &values.EventString_D, &values.FirstUser, &values.SecondUser,
                                    &values.WindowsUser, &values.WindowsHost}) {
    // The length is found from the zero unit and slot->Length is ignored, so Text has to be
    // zero-terminated.
    WriteOptionalText(buffer, slot->Text);
  }
  buffer.AppendInt32(values.DataSize);
  if (values.DataSize > 0) buffer.Append(values.Data, static_cast<size_t>(values.DataSize));
}

// Skips by reading into a scratch struct, since the size of a record shows only while it is read;
// what counts is where the read offset ends. Actions and the connection-lost type have no case and
// raise kWrongNotificationType.
void SkipPLCRecord(Buffer& buffer, int32_t type) {
  switch (type) {
    case kPLCNotifyEvent: {
      TPlxPlcEventData scratch{};
      ReadPLCEventRecord(buffer, scratch);
      return;
    }
    case kPLCNotifyBlockingFilter: {
      TPlxPlcBlockingFilterData scratch{};
      ReadPLCBlockingFilterRecord(buffer, scratch);
      return;
    }
    case kPLCNotifyTour:
    case kPLCNotifyCycle: {
      TPlxPlcTourData scratch{};
      ReadPLCTourRecord(buffer, scratch);
      return;
    }
    case kPLCNotifyTimer: {
      TPlxPlcTimerData scratch{};
      ReadPLCTimerRecord(buffer, scratch);
      return;
    }
    default:
      throw PlxPLC::PlxPLCException(PlxPLC::kWrongNotificationType);
  }
}

void ReadPLCInt32ListAnswer(Buffer& answer, TPlxPlcInt32ListCallback callback, void* user) {
  const int32_t count = answer.ReadRawInt32();
  if (count == 0) {
    callback(user, nullptr, nullptr);
    return;
  }
  // Multiplied in 64 bits: a count of 1073741824 times 4 would wrap to 0 in 32 bits and pass the
  // test.
  if (count < 0 || uint64_t(count) * 4 > answer.Remaining()) Zantor::ThrowBufferUnderrun();
  const auto* first = reinterpret_cast<const int32_t*>(answer.Data() + answer.ReadInPlace(uint32_t(count) * 4));
  callback(user, first, first + count);
}

void ReadPLCRecordsAnswer(const Buffer::PtrType& answer, int32_t type, PLCNotificationList& notifications,
                          TPlxPlcHandleListCallback callback, void* user) {
  const int32_t count = answer->ReadRawInt32();
  if (count == 0) {
    callback(user, nullptr, nullptr);
    return;
  }
  // Bounds the count by the data at hand, so a damaged answer cannot make reserve ask for memory
  // out of all proportion.
  if (count < 0 || uint64_t(count) * kPLCMinimumRecordSize > answer->Remaining()) Zantor::ThrowBufferUnderrun();
  std::vector<uint32_t> handles;
  handles.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Repeated for each record, since the first bound assumes minimum sizes and longer records may
    // have used up the bytes.
    if (answer->Remaining() < kPLCMinimumRecordSize) Zantor::ThrowBufferUnderrun();
    // The constructor notes the current read offset, so it has to run before the skip moves on to
    // the next record.
    const Zantor::ReferencePointer<TPlxPlcClientNotification> notification(new TPlxPlcClientNotification(type, answer));
    handles.push_back(RegisterNotification(notifications, notification));
    try {
      SkipPLCRecord(*answer, type);
    } catch (const Zantor::ZantorException&) {
      // a damaged record shows when its notification is read
    }
  }
  // The handle array lives only until the callback returns, while the notifications behind the
  // handles are held by the list. The range is half-open: the end pointer is one past the last
  // handle.
  callback(user, handles.data(), handles.data() + handles.size());
}

std::u16string ReadPLCTextAnswer(Buffer& answer) {
  std::string text;
  answer.ReadString(text);
  // The result is a string of its own, so unlike the record texts it does not depend on the answer
  // buffer.
  return Zantor::Utf8ToWide(text);
}
