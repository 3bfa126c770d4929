#pragma once

#include <cstdint>

#include <string>

#include "framework/base/buffer.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/plc/plc_notification.h"

// The records of the PLC client's wire, read in place into the caller records
// of PlxDBI.h (texts and optional values become pointers into the buffer) and,
// for the event values, written from them. All integers little-endian.
//
//   int32, int64, byte, bool (0 or 1), identifier16 (16 raw bytes)
//   wide text      tag 12, int32 byte count with the zero unit, UTF-16LE units, 0
//   ANSI text      tag 11, int32 byte count with the zero, the bytes
//   optional X     a present byte (0 absent; 1 written), then X when present.
//                  With no byte left, or a present byte and nothing after it,
//                  the value reads as absent.
//
//   action         int32 DataSize, the bytes (no marker)
//   event          194, int32 State, event info, bool HasValues, the event
//                  values when HasValues, optional int64 ForeignKey (into Info)
//   event info     48, int64 EventID, int64 EventTypeID, optional wide Name,
//                  int64 StartTime, optional int64 PrehistTime, StopTime, StopHintID
//   event values   130, int64 HeadValue1..3, int32 EventDataKind, 4 optional
//                  int32 (A..D), 8 optional 8-byte values (Int64 A..D, Double
//                  A, B, Time A, B), 8 optional wide texts (EventString A..D,
//                  FirstUser, SecondUser, WindowsUser, WindowsHost), int32
//                  DataSize and the bytes
//   blocking filter 32, wide Name, identifier16 ID, byte State
//   tour or cycle  36, wide Name, int32 ID, byte Flag, int32 Value1..3
//   timer          28, wide Name, int32 ID, byte Flag
//   event answer   24, int64 EventID, int64 EventTypeID
//
// A marker that differs raises PlxPLCException code 10; a cut record raises
// "read failed - not enough bytes in buffer"; a name of another tag "ReadString
// (WStringPtr) failed - type mismatch"; a text whose last unit is not zero
// "invalid string length in buffer". The readers fill only the record's fields
// (not Size) and leave it partly filled when they fail.

inline constexpr int32_t kPLCMarkerEvent = 194;
inline constexpr int32_t kPLCMarkerEventInfo = 48;
inline constexpr int32_t kPLCMarkerEventValues = 130;
inline constexpr int32_t kPLCMarkerBlockingFilter = 32;
inline constexpr int32_t kPLCMarkerTour = 36;
inline constexpr int32_t kPLCMarkerTimer = 28;
inline constexpr int32_t kPLCMarkerEventResult = 24;
// The smallest record with a marker: the marker.
inline constexpr uint32_t kPLCMinimumRecordSize = 4;

void ReadPLCActionRecord(Zantor::Buffer& buffer, TPlxPlcActionData& record);
// Values are filled only when the record says HasValues.
void ReadPLCEventRecord(Zantor::Buffer& buffer, TPlxPlcEventData& record);
void ReadPLCBlockingFilterRecord(Zantor::Buffer& buffer, TPlxPlcBlockingFilterData& record);
void ReadPLCTourRecord(Zantor::Buffer& buffer, TPlxPlcTourData& record);
void ReadPLCTimerRecord(Zantor::Buffer& buffer, TPlxPlcTimerData& record);
void ReadPLCEventResult(Zantor::Buffer& buffer, TPlxPlcEventResult& record);

// The event values from the caller's record: the present pointers' values and
// texts up to their zero. A negative DataSize, or data missing for a positive
// one, raises code 2.
void WritePLCEventValues(Zantor::Buffer& buffer, const TPlxPlcEventValues& values);

// Reads one record of a notification type (2 to 6) into a scratch record.
void SkipPLCRecord(Zantor::Buffer& buffer, int32_t type);

// Answer readers over the answer buffer after its result.
// int32 count; count × 4 bytes handed to the callback, (user, null, null) for 0.
void ReadPLCInt32ListAnswer(Zantor::Buffer& answer, TPlxPlcInt32ListCallback callback, void* user);
// int32 count; per record a registered notification of the type at the read
// position, the record read once to pass it; the callback gets the handles,
// (user, null, null) for 0. A count the answer cannot hold (a record takes
// at least its marker) raises "read failed - not enough bytes in buffer"; the
// handles made so far stay registered.
void ReadPLCRecordsAnswer(const Zantor::Buffer::PtrType& answer, int32_t type, PLCNotificationList& notifications,
                          TPlxPlcHandleListCallback callback, void* user);
// One ANSI text value (another tag converted to text), as UTF-8.
std::u16string ReadPLCTextAnswer(Zantor::Buffer& answer);
