// Records of the PLC client as the server sends them: the first byte picks
// what the rest is read as, a notification's record through its accessor
// (types 1 to 6) or a command answer (enumeration records of a type, an int32
// list, an event answer, a text). Only framework exceptions escape; every
// pointer an accessor or a list hands out lies inside the data, every text
// ends with its zero unit there; an enumeration's handles are the list's and
// go with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/plc/plc_accessors.h"
#include "platform/dbi/plc/plc_notification.h"
#include "platform/dbi/plc/plc_records.h"

namespace {

const uint8_t* g_begin = nullptr;
const uint8_t* g_end = nullptr;
size_t g_handles = 0;

void Inside(const void* pointer, size_t size) {
  const auto* at = static_cast<const uint8_t*>(pointer);
  if (at != nullptr && (at < g_begin || at + size > g_end)) abort();
}

void Text(const char16_t* text) {
  if (text == nullptr) return;
  const auto* at = reinterpret_cast<const uint8_t*>(text);
  for (;; at += 2) {
    Inside(at, 2);
    if (at[0] == 0 && at[1] == 0) return;
  }
}

void Slot(const TPlxPlcString& slot) {
  if (slot.Text == nullptr) {
    if (slot.Length != 0) abort();
    return;
  }
  Inside(slot.Text, size_t(slot.Length) * 2 + 2);
  const auto* zero = reinterpret_cast<const uint8_t*>(slot.Text) + size_t(slot.Length) * 2;
  if (zero[0] != 0 || zero[1] != 0) abort();
}

void Event(const TPlxPlcEventData& record) {
  Text(record.Info.Name);
  for (const void* p : {static_cast<const void*>(record.Info.PrehistTime), static_cast<const void*>(record.Info.StopTime),
                        static_cast<const void*>(record.Info.StopHintID),
                        static_cast<const void*>(record.Info.ForeignKey)}) {
    Inside(p, 8);
  }
  if (record.HasValues == 0) return;
  const TPlxPlcEventValues& v = record.Values;
  for (const int32_t* p : {v.EventInt32_A, v.EventInt32_B, v.EventInt32_C, v.EventInt32_D}) Inside(p, 4);
  for (const void* p : {static_cast<const void*>(v.EventInt64_A), static_cast<const void*>(v.EventInt64_D),
                        static_cast<const void*>(v.EventDouble_B), static_cast<const void*>(v.EventTime_B)}) {
    Inside(p, 8);
  }
  for (const TPlxPlcString* s : {&v.EventString_A, &v.EventString_D, &v.FirstUser, &v.WindowsHost}) Slot(*s);
  if (v.DataSize < 0 || (v.DataSize == 0) != (v.Data == nullptr)) abort();
  Inside(v.Data, size_t(v.DataSize));
}

template <class Record>
Record Sized() {
  Record record{};
  record.Size = sizeof record;
  return record;
}

void Accessor(int32_t type, const TPlxPlcClientNotification& n) {
  switch (type) {
    case kPLCNotifyAction: {
      TPlxPlcActionData r = Sized<TPlxPlcActionData>();
      GetActionData(n, r);
      if (r.DataSize < 0) abort();
      Inside(r.Data, size_t(r.DataSize));
      return;
    }
    case kPLCNotifyEvent: {
      TPlxPlcEventData r = Sized<TPlxPlcEventData>();
      r.Info.Size = sizeof r.Info;
      r.Values.Size = sizeof r.Values;
      GetEventData(n, r);
      Event(r);
      return;
    }
    case kPLCNotifyBlockingFilter: {
      TPlxPlcBlockingFilterData r = Sized<TPlxPlcBlockingFilterData>();
      GetBlockingFilterData(n, r);
      Text(r.Name);
      return;
    }
    case kPLCNotifyTour:
    case kPLCNotifyCycle: {
      TPlxPlcTourData r = Sized<TPlxPlcTourData>();
      type == kPLCNotifyTour ? GetTourData(n, r) : GetCycleData(n, r);
      Text(r.Name);
      return;
    }
    default: {
      TPlxPlcTimerData r = Sized<TPlxPlcTimerData>();
      GetTimerData(n, r);
      Text(r.Name);
      return;
    }
  }
}

void Int32s(void*, const int32_t* first, const int32_t* end) {
  if ((first == nullptr) != (end == nullptr) || end < first) abort();
  Inside(first, size_t(end - first) * 4);
}

void Handles(void* user, const uint32_t* first, const uint32_t* end) {
  if ((first == nullptr) != (end == nullptr) || end < first) abort();
  auto& list = *static_cast<PLCNotificationList*>(user);
  for (const uint32_t* at = first; at != end; ++at) {
    const auto n = list.FindAs<TPlxPlcClientNotification>(*at);
    if (n->Offset() < 0 || uint32_t(n->Offset()) > uint32_t(g_end - g_begin)) abort();
    try {
      Accessor(n->Type(), *n);
    } catch (const Zantor::ZantorException&) {
    }
  }
  g_handles += size_t(end - first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int64_t live = TPlxPlcClientNotification::LiveCount();
  {
    Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size - 1));
    buffer->Append(data + 1, size - 1);
    g_begin = buffer->Data();
    g_end = buffer->Data() + buffer->DataSize();
    const uint8_t pick = data[0] % 16;
    PLCNotificationList list;
    try {
      if (pick >= 1 && pick <= 6) {
        const Zantor::ReferencePointer<TPlxPlcClientNotification> n(new TPlxPlcClientNotification(pick, buffer));
        Accessor(pick, *n);
      } else if (pick >= 8 && pick <= 12) {
        ReadPLCRecordsAnswer(buffer, pick - 6, list, Handles, &list);
      } else if (pick == 13) {
        ReadPLCInt32ListAnswer(*buffer, Int32s, nullptr);
      } else if (pick == 14) {
        TPlxPlcEventResult result = Sized<TPlxPlcEventResult>();
        ReadPLCEventResult(*buffer, result);
      } else if (pick == 15) {
        (void)ReadPLCTextAnswer(*buffer);
      }
    } catch (const Zantor::ZantorException&) {
    }
  }
  if (TPlxPlcClientNotification::LiveCount() != live) abort();
  return 0;
}
