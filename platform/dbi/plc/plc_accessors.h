#pragma once

#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/plc/plc_notification.h"

// The records of notifications, read in place into the caller's record. A
// notification of another type raises code 9 (the connection-lost one has no
// record), a Size other than sizeof code 8 (for events also Info's and
// Values'), a damaged record its reader's error (plc_records.h). The caller's
// record changes only when the read succeeded; a failure leaves it as it was.
// Notifications that share a buffer (one enumeration) are not read concurrently.

void GetActionData(const TPlxPlcClientNotification& notification, TPlxPlcActionData& record);
// Values stays as it was when the event has none.
void GetEventData(const TPlxPlcClientNotification& notification, TPlxPlcEventData& record);
void GetBlockingFilterData(const TPlxPlcClientNotification& notification, TPlxPlcBlockingFilterData& record);
void GetTourData(const TPlxPlcClientNotification& notification, TPlxPlcTourData& record);
void GetCycleData(const TPlxPlcClientNotification& notification, TPlxPlcTourData& record);
void GetTimerData(const TPlxPlcClientNotification& notification, TPlxPlcTimerData& record);
