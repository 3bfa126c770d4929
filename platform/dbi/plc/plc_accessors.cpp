#include "platform/dbi/plc/plc_accessors.h"

#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_records.h"

namespace {

template <class Record>
void CheckSize(const Record& record) {
  if (record.Size != static_cast<int32_t>(sizeof(Record))) throw PlxPLC::PlxPLCException(PlxPLC::kWrongStructureSize);
}

void CheckSize(const TPlxPlcEventData& record) {
  CheckSize<TPlxPlcEventData>(record);
  CheckSize(record.Info);
  CheckSize(record.Values);
}

// Type and size checks, then the record read into a copy that replaces the caller's on success.
template <class Record>
void Fill(const TPlxPlcClientNotification& notification, int32_t type, Record& record,
          void (*read)(Zantor::Buffer&, Record&)) {
  if (notification.Type() != type) throw PlxPLC::PlxPLCException(PlxPLC::kWrongNotificationType);
  CheckSize(record);
  Record copy = record;
  read(notification.SeekRecord(), copy);
  record = copy;
}

}  // namespace

void GetActionData(const TPlxPlcClientNotification& notification, TPlxPlcActionData& record) {
  Fill(notification, kPLCNotifyAction, record, ReadPLCActionRecord);
}

void GetEventData(const TPlxPlcClientNotification& notification, TPlxPlcEventData& record) {
  Fill(notification, kPLCNotifyEvent, record, ReadPLCEventRecord);
}

void GetBlockingFilterData(const TPlxPlcClientNotification& notification, TPlxPlcBlockingFilterData& record) {
  Fill(notification, kPLCNotifyBlockingFilter, record, ReadPLCBlockingFilterRecord);
}

void GetTourData(const TPlxPlcClientNotification& notification, TPlxPlcTourData& record) {
  Fill(notification, kPLCNotifyTour, record, ReadPLCTourRecord);
}

void GetCycleData(const TPlxPlcClientNotification& notification, TPlxPlcTourData& record) {
  Fill(notification, kPLCNotifyCycle, record, ReadPLCTourRecord);
}

void GetTimerData(const TPlxPlcClientNotification& notification, TPlxPlcTimerData& record) {
  Fill(notification, kPLCNotifyTimer, record, ReadPLCTimerRecord);
}
