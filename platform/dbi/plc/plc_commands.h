#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/base/buffer.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/plc/plc_notification.h"

// The commands of the PLC client: group 6 on the server's main connection,
// the payload after the command id, the answer an int32 result (0 success,
// else raised as PlxPLCException) and the command's answer data. One table
// row per command; a handful of payload and answer shapes serve them all.

enum class PLCOperation : uint8_t {
  kSubscribeActionsAll,
  kSubscribeActionsByCode,
  kCheckActionSubscription,
  kSubscribeEventsAll,
  kSubscribeEventsByID,
  kSubscribeEventsByName,
  kUnsubscribeAll,
  kSendAction,
  kStartEventByTypeID,
  kStartEventByName,
  kStopEventByTypeID,
  kStopEventByName,
  kStopEventByID,
  kEnumerateEvents,
  kStoreEventDataByTypeID,
  kStoreEventDataByName,
  kUnsubscribeBlockingFilters,
  kSubscribeBlockingFiltersAll,
  kSubscribeBlockingFiltersByID,
  kSubscribeBlockingFiltersByName,
  kEnumerateBlockingFilters,
  kSetBlockingFilterByID,
  kSetBlockingFilterByName,
  kGetInfoW,
  kStartTourByID,
  kStartTourByName,
  kPauseTour,
  kResumeTour,
  kPrevTourPosition,
  kNextTourPosition,
  kStopTour,
  kStartCycleByID,
  kStartCycleByName,
  kPauseCycle,
  kResumeCycle,
  kPrevCycleChannel,
  kNextCycleChannel,
  kStopCycle,
  kStartTimerByID,
  kStartTimerByName,
  kStopTimerByID,
  kStopTimerByName,
  kEnumerateTours,
  kEnumerateCycles,
  kEnumerateTimers,
  kSubscribeToursAll,
  kSubscribeToursByID,
  kSubscribeToursByName,
  kSubscribeCyclesAll,
  kSubscribeCyclesByID,
  kSubscribeCyclesByName,
  kSubscribeTimersAll,
  kSubscribeTimersByID,
  kSubscribeTimersByName,
  kUnsubscribeTours,
  kUnsubscribeCycles,
  kUnsubscribeTimers,
  kCheckTourSubscriptionByID,
  kCheckCycleSubscriptionByID,
  kCheckTimerSubscriptionByID,
};

enum class PLCChannelRule : uint8_t {
  kNone,      // no notification channel needed
  kRequired,  // code 6 without one, nothing sent
  kOptional,  // nothing (and success) without one; sent only while the main connection is connected
};

// What the request carries after the command id.
enum class PLCPayload : uint8_t {
  kNone,
  kInt32List,     // int32 count; count int32 (codes or IDs)
  kInt64List,     // int32 count; count int64 IDs
  kIdentList,     // int32 count; count identifier16
  kNameList,      // int32 count; count wide texts
  kFlags,         // byte flag1; byte flag2
  kAction,        // int32 size; size bytes
  kEventID,       // int64 type or event ID; event-values block
  kEventIDKey,    // as kEventID, then optional int64 ForeignKey
  kEventName,     // wide name; event-values block
  kEventNameKey,  // as kEventName, then optional int64 ForeignKey
  kSetterByID,    // int32 count; per item identifier16 and byte state
  kSetterByName,  // int32 count; per item wide name and byte state
  kSelector,      // byte selector
  kNumber,        // int32 instance or timer ID
  kNumberPair,    // int32 instance; int32 tour or cycle ID
  kNumberName,    // int32 instance; wide name
  kName,          // wide name
};

// What follows the result (kOneWay: no answer is read at all).
enum class PLCAnswer : uint8_t {
  kNone,
  kOneWay,
  kEventResult,  // the event answer record into the caller's result
  kInt32List,    // int32 count; count int32, handed to the list callback
  kRecords,      // int32 count; count records of the row's notification type
  kText,         // one ANSI text value, read as UTF-8
};

struct PLCCommandRow {
  PLCOperation operation;
  bool variant;  // the enumerations' flag; for kSendAction NoResponseOnSendAction
  uint32_t command;
  PLCChannelRule channel;
  PLCPayload payload;
  PLCAnswer answer;
  int32_t record_type;  // kRecords: the notification type of the records
  const char* name;
};

// The rows in command order.
std::span<const PLCCommandRow> PLCCommandTable();
// The row of an operation and variant (the variant counts only where the table has both).
const PLCCommandRow& PLCCommandOf(PLCOperation operation, bool variant = false);

// The arguments of one command; each payload and answer shape reads its own.
struct PLCArguments {
  bool variant = false;                   // enumerations
  int32_t count = 0;                      // lists and setters
  const void* items = nullptr;            // int32, int64, identifier16, name pointers, setter items
  int32_t number = 0;                     // instance or timer ID
  int32_t second = 0;                     // tour or cycle ID
  int64_t id = 0;                         // event type or event ID
  const char16_t* name = nullptr;         // null: empty
  int32_t size = 0;                       // action bytes
  const void* data = nullptr;
  uint8_t flag1 = 0;                      // also the selector
  uint8_t flag2 = 0;
  const TPlxPlcEventValues* values = nullptr;  // null: the block's present byte 0
  const int64_t* foreign_key = nullptr;   // null: absent
  TPlxPlcEventResult* result = nullptr;
  TPlxPlcInt32ListCallback list_callback = nullptr;
  TPlxPlcHandleListCallback handle_callback = nullptr;
  void* user = nullptr;
  std::u16string* text = nullptr;         // kText
};

// The payload of a row from the arguments, appended to the request.
// Refusals (code 2 for a negative count or missing items or data) come
// before anything is appended.
void WritePLCPayload(const PLCCommandRow& row, const PLCArguments& args, Zantor::Buffer& request);
