/*
 * Turns a PLC operation and its arguments into one server command and hands the answer back to the
 * caller. A constant table gives each command's number, channel rule, payload shape and answer
 * shape, and the code switches on those shapes rather than on single commands. Run picks the row
 * and applies the channel rule; RunRow checks where the answer will go, takes the connection,
 * writes the payload, sends, and reads the answer by its shape. Arguments are checked before the
 * send, because a later refusal could not undo what the server has already done.
 */
#include "platform/dbi/plc/plc_commands.h"

#include "platform/dbi/plc/plc_client.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_records.h"
#include "platform/dbi/server/command_request.h"

using PlxPLC::PlxPLCException;
using Zantor::Buffer;

namespace {

using O = PLCOperation;
using C = PLCChannelRule;
using P = PLCPayload;
using A = PLCAnswer;

// Filler for record_type in rows whose answer is not kRecords; RunRow reads that field only in its
// kRecords case.
constexpr int32_t kNoRecords = kPLCNotifyNone;

// clang-format off
constexpr PLCCommandRow kRows[] = {
    {O::kSubscribeActionsAll,             false,  2, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeActionsAll"},
    {O::kSubscribeActionsByCode,          false,  3, C::kRequired, P::kInt32List,    A::kNone,        kNoRecords, "SubscribeActionsByCode"},
    {O::kCheckActionSubscription,         false,  4, C::kRequired, P::kNone,         A::kInt32List,   kNoRecords, "CheckActionSubscription"},
    {O::kSubscribeEventsAll,              false,  5, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeEventsAll"},
    {O::kSubscribeEventsByID,             false,  6, C::kRequired, P::kInt64List,    A::kNone,        kNoRecords, "SubscribeEventsByID"},
    {O::kSubscribeEventsByName,           false,  7, C::kRequired, P::kNameList,     A::kNone,        kNoRecords, "SubscribeEventsByName"},
    {O::kUnsubscribeAll,                  false,  8, C::kOptional, P::kFlags,        A::kNone,        kNoRecords, "UnsubscribeAll"},
    {O::kSendAction,                      false, 13, C::kNone,     P::kAction,       A::kNone,        kNoRecords, "SendAction"},
    {O::kSendAction,                      true,  14, C::kNone,     P::kAction,       A::kOneWay,      kNoRecords, "SendAction"},
    {O::kStartEventByTypeID,              false, 15, C::kNone,     P::kEventIDKey,   A::kEventResult, kNoRecords, "StartEventByTypeID"},
    {O::kStartEventByName,                false, 16, C::kNone,     P::kEventNameKey, A::kEventResult, kNoRecords, "StartEventByName"},
    {O::kStopEventByTypeID,               false, 17, C::kNone,     P::kEventID,      A::kEventResult, kNoRecords, "StopEventByTypeID"},
    {O::kStopEventByName,                 false, 18, C::kNone,     P::kEventName,    A::kEventResult, kNoRecords, "StopEventByName"},
    {O::kStopEventByID,                   false, 19, C::kNone,     P::kEventID,      A::kEventResult, kNoRecords, "StopEventByID"},
    {O::kEnumerateEvents,                 false, 20, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyEvent, "EnumerateEvents"},
    {O::kStoreEventDataByTypeID,          false, 21, C::kNone,     P::kEventID,      A::kEventResult, kNoRecords, "StoreEventDataByTypeID"},
    {O::kStoreEventDataByName,            false, 22, C::kNone,     P::kEventName,    A::kEventResult, kNoRecords, "StoreEventDataByName"},
    {O::kEnumerateEvents,                 true,  23, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyEvent, "EnumerateEvents"},
    {O::kUnsubscribeBlockingFilters,      false, 30, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "UnsubscribeBlockingFilters"},
    {O::kSubscribeBlockingFiltersAll,     false, 31, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeBlockingFiltersAll"},
    {O::kSubscribeBlockingFiltersByID,    false, 32, C::kRequired, P::kIdentList,    A::kNone,        kNoRecords, "SubscribeBlockingFiltersByID"},
    {O::kSubscribeBlockingFiltersByName,  false, 33, C::kRequired, P::kNameList,     A::kNone,        kNoRecords, "SubscribeBlockingFiltersByName"},
    {O::kEnumerateBlockingFilters,        true,  34, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyBlockingFilter, "EnumerateBlockingFilters"},
    {O::kEnumerateBlockingFilters,        false, 35, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyBlockingFilter, "EnumerateBlockingFilters"},
    {O::kSetBlockingFilterByID,           false, 36, C::kNone,     P::kSetterByID,   A::kNone,        kNoRecords, "SetBlockingFilterByID"},
    {O::kSetBlockingFilterByName,         false, 37, C::kNone,     P::kSetterByName, A::kNone,        kNoRecords, "SetBlockingFilterByName"},
    {O::kGetInfoW,                        false, 38, C::kNone,     P::kSelector,     A::kText,        kNoRecords, "GetInfoW"},
    {O::kStartTourByID,                   false, 39, C::kNone,     P::kNumberPair,   A::kNone,        kNoRecords, "StartTourByID"},
    {O::kStartTourByName,                 false, 40, C::kNone,     P::kNumberName,   A::kNone,        kNoRecords, "StartTourByName"},
    {O::kPauseTour,                       false, 41, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "PauseTour"},
    {O::kResumeTour,                      false, 42, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "ResumeTour"},
    {O::kPrevTourPosition,                false, 43, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "PrevTourPosition"},
    {O::kNextTourPosition,                false, 44, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "NextTourPosition"},
    {O::kStopTour,                        false, 45, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "StopTour"},
    {O::kStartCycleByID,                  false, 46, C::kNone,     P::kNumberPair,   A::kNone,        kNoRecords, "StartCycleByID"},
    {O::kStartCycleByName,                false, 47, C::kNone,     P::kNumberName,   A::kNone,        kNoRecords, "StartCycleByName"},
    {O::kPauseCycle,                      false, 48, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "PauseCycle"},
    {O::kResumeCycle,                     false, 49, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "ResumeCycle"},
    {O::kPrevCycleChannel,                false, 50, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "PrevCycleChannel"},
    {O::kNextCycleChannel,                false, 51, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "NextCycleChannel"},
    {O::kStopCycle,                       false, 52, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "StopCycle"},
    {O::kStartTimerByID,                  false, 53, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "StartTimerByID"},
    {O::kStartTimerByName,                false, 54, C::kNone,     P::kName,         A::kNone,        kNoRecords, "StartTimerByName"},
    {O::kStopTimerByID,                   false, 55, C::kNone,     P::kNumber,       A::kNone,        kNoRecords, "StopTimerByID"},
    {O::kStopTimerByName,                 false, 56, C::kNone,     P::kName,         A::kNone,        kNoRecords, "StopTimerByName"},
    {O::kEnumerateTours,                  false, 57, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyTour, "EnumerateTours"},
    {O::kEnumerateCycles,                 false, 58, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyCycle, "EnumerateCycles"},
    {O::kEnumerateTimers,                 false, 59, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyTimer, "EnumerateTimers"},
    {O::kSubscribeToursAll,               false, 60, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeToursAll"},
    {O::kSubscribeToursByID,              false, 61, C::kRequired, P::kInt32List,    A::kNone,        kNoRecords, "SubscribeToursByID"},
    {O::kSubscribeToursByName,            false, 62, C::kRequired, P::kNameList,     A::kNone,        kNoRecords, "SubscribeToursByName"},
    {O::kSubscribeCyclesAll,              false, 63, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeCyclesAll"},
    {O::kSubscribeCyclesByID,             false, 64, C::kRequired, P::kInt32List,    A::kNone,        kNoRecords, "SubscribeCyclesByID"},
    {O::kSubscribeCyclesByName,           false, 65, C::kRequired, P::kNameList,     A::kNone,        kNoRecords, "SubscribeCyclesByName"},
    {O::kSubscribeTimersAll,              false, 66, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "SubscribeTimersAll"},
    {O::kSubscribeTimersByID,             false, 67, C::kRequired, P::kInt32List,    A::kNone,        kNoRecords, "SubscribeTimersByID"},
    {O::kSubscribeTimersByName,           false, 68, C::kRequired, P::kNameList,     A::kNone,        kNoRecords, "SubscribeTimersByName"},
    {O::kUnsubscribeTours,                false, 69, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "UnsubscribeTours"},
    {O::kUnsubscribeCycles,               false, 70, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "UnsubscribeCycles"},
    {O::kUnsubscribeTimers,               false, 71, C::kRequired, P::kNone,         A::kNone,        kNoRecords, "UnsubscribeTimers"},
    {O::kCheckTourSubscriptionByID,       false, 72, C::kRequired, P::kNone,         A::kInt32List,   kNoRecords, "CheckTourSubscriptionByID"},
    {O::kEnumerateTours,                  true,  72, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyTour, "EnumerateTours"},
    {O::kCheckCycleSubscriptionByID,      false, 74, C::kRequired, P::kNone,         A::kInt32List,   kNoRecords, "CheckCycleSubscriptionByID"},
    {O::kEnumerateCycles,                 true,  74, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyCycle, "EnumerateCycles"},
    {O::kCheckTimerSubscriptionByID,      false, 76, C::kRequired, P::kNone,         A::kInt32List,   kNoRecords, "CheckTimerSubscriptionByID"},
    {O::kEnumerateTimers,                 true,  76, C::kRequired, P::kNone,         A::kRecords,     kPLCNotifyTimer, "EnumerateTimers"},
};
// clang-format on

void Refuse() { throw PlxPLCException(PlxPLC::kWrongParameter); }

// A count with its items: none or present.
void CheckList(int32_t count, const void* items) {
  // A negative count has to stop here, since WritePLCPayload casts it to size_t, where -1 would
  // become a huge loop bound. Count 0 with null items passes, count 3 with null items does not.
  if (count < 0 || (count > 0 && items == nullptr)) Refuse();
}

// The cast is unchecked: T has to be the element type that the row's payload shape promises, or
// the pointer is stepped by the wrong element size.
template <class T>
const T* Items(const PLCArguments& args) {
  return static_cast<const T*>(args.items);
}

// The null test is needed because char_traits::length reads through its pointer. A null name is
// handed on with length 0, like an empty one.
void WriteName(Buffer& request, const char16_t* name) {
  request.WriteWideString(name, name == nullptr ? 0 : std::char_traits<char16_t>::length(name));
}

// The leading byte says whether a block follows: null values give the single byte 0, others give 1
// and then the block of WritePLCEventValues, which opens with its own marker.
void WriteEventValuesBlock(Buffer& request, const TPlxPlcEventValues* values) {
  request.AppendUInt8(values != nullptr ? 1 : 0);
  if (values != nullptr) WritePLCEventValues(request, *values);
}

// The pointer makes the key optional, not its value: a key of 0 is still sent as byte 1 and an
// int64 0.
void WriteForeignKey(Buffer& request, const int64_t* key) {
  request.AppendUInt8(key != nullptr ? 1 : 0);
  if (key != nullptr) request.AppendInt64(*key);
}

// The refusals of the list shapes, so that nothing of the payload is appended before them.
void CheckPayload(const PLCCommandRow& row, const PLCArguments& args) {
  // List counts, the action size and the event data size can be negative or lack their pointer, so
  // those shapes are tested. Shapes made of numbers, flag bytes or a name fall to default, where a
  // null name is allowed.
  switch (row.payload) {
    case P::kInt32List:
    case P::kInt64List:
    case P::kIdentList:
    case P::kNameList:
    case P::kSetterByID:
    case P::kSetterByName:
      CheckList(args.count, args.items);
      break;
    case P::kAction:
      CheckList(args.size, args.data);
      break;
    case P::kEventID:
    case P::kEventIDKey:
    case P::kEventName:
    case P::kEventNameKey:
      // WritePLCEventValues makes the same test, but it runs after the ID or name and the present
      // byte have been appended. Testing here as well keeps a refused call from leaving half a
      // payload in the request.
      if (args.values != nullptr && (args.values->DataSize < 0 || (args.values->DataSize > 0 &&
                                                                    args.values->Data == nullptr))) {
        Refuse();
      }
      break;
    default:
      break;
  }
}

}  // namespace

// The rows have static storage, so the span and references to its rows stay valid for the life of
// the program.
std::span<const PLCCommandRow> PLCCommandTable() { return kRows; }

// An exact match on operation and variant wins, otherwise the operation's other row stands in.
// kEnumerateEvents gives command 20 for false and 23 for true, while kPauseTour has a single row
// and gives 41 for both.
const PLCCommandRow& PLCCommandOf(PLCOperation operation, bool variant) {
  const PLCCommandRow* found = nullptr;
  for (const PLCCommandRow& row : kRows) {
    if (row.operation != operation) continue;
    if (row.variant == variant) return row;
    found = &row;
  }
  // Refuse throws, so the dereference below is reached only with a row; an operation value absent
  // from the table ends as kWrongParameter.
  if (found == nullptr) Refuse();
  return *found;
}

// The order of appends in each case is the layout the server receives, so moving or adding one
// changes the protocol. Arguments that the row's shape does not use have no effect on the bytes.
void WritePLCPayload(const PLCCommandRow& row, const PLCArguments& args, Buffer& request) {
  CheckPayload(row, args);
  // Converted after CheckPayload, which has refused negative counts for the list and setter
  // shapes; the other cases do not use it.
  const auto count = static_cast<size_t>(args.count);
  switch (row.payload) {
    case P::kNone:
      return;
    case P::kInt32List:
      // The codes 7 and 9 are appended as 2, 7, 9. An empty list is just the count 0, and the loop
      // then never touches items, which may be null.
      request.AppendInt32(args.count);
      for (size_t i = 0; i < count; ++i) request.AppendInt32(Items<int32_t>(args)[i]);
      return;
    case P::kInt64List:
      request.AppendInt32(args.count);
      for (size_t i = 0; i < count; ++i) request.AppendInt64(Items<int64_t>(args)[i]);
      return;
    case P::kIdentList:
      request.AppendInt32(args.count);
      // Identifiers lie back to back at 16 bytes each, so one append copies them all: 3 items are
      // 48 bytes.
      if (count > 0) request.Append(args.items, count * 16);
      return;
    case P::kNameList:
      request.AppendInt32(args.count);
      // Here items is an array of pointers. A null entry is not refused but written as an empty
      // name, so the number of texts still matches the count.
      for (size_t i = 0; i < count; ++i) WriteName(request, Items<const char16_t*>(args)[i]);
      return;
    case P::kFlags:
      request.AppendUInt8(args.flag1);
      request.AppendUInt8(args.flag2);
      return;
    case P::kAction:
      request.AppendInt32(args.size);
      // Size 0 is allowed with null data, and then the size field is the whole payload.
      if (args.size > 0) request.Append(args.data, static_cast<size_t>(args.size));
      return;
    case P::kEventID:
    case P::kEventIDKey:
      request.AppendInt64(args.id);
      WriteEventValuesBlock(request, args.values);
      // The keyed shape adds a present byte even when there is no key; the plain shape adds
      // nothing at all, so the two differ in length by at least that byte.
      if (row.payload == P::kEventIDKey) WriteForeignKey(request, args.foreign_key);
      return;
    case P::kEventName:
    case P::kEventNameKey:
      WriteName(request, args.name);
      WriteEventValuesBlock(request, args.values);
      if (row.payload == P::kEventNameKey) WriteForeignKey(request, args.foreign_key);
      return;
    case P::kSetterByID:
      request.AppendInt32(args.count);
      for (size_t i = 0; i < count; ++i) {
        const TPlxPlcBlockingFilterByID& item = Items<TPlxPlcBlockingFilterByID>(args)[i];
        // ID and State are appended one by one, not as a whole struct, so padding between items
        // stays out of the request.
        request.Append(item.ID, sizeof item.ID);
        request.AppendUInt8(item.State);
      }
      return;
    case P::kSetterByName:
      request.AppendInt32(args.count);
      for (size_t i = 0; i < count; ++i) {
        const TPlxPlcBlockingFilterByName& item = Items<TPlxPlcBlockingFilterByName>(args)[i];
        WriteName(request, item.Name);
        request.AppendUInt8(item.State);
      }
      return;
    case P::kSelector:
      request.AppendUInt8(args.flag1);
      return;
    case P::kNumber:
      request.AppendInt32(args.number);
      return;
    case P::kNumberPair:
      // Both values are int32, so swapped arguments would go unnoticed here; the instance has to
      // come first.
      request.AppendInt32(args.number);
      request.AppendInt32(args.second);
      return;
    case P::kNumberName:
      request.AppendInt32(args.number);
      WriteName(request, args.name);
      return;
    case P::kName:
      WriteName(request, args.name);
      return;
  }
}

// The channel rule is settled before any argument is examined, so without a channel a kRequired
// row raises kCallbackNotInstalled even when its arguments are bad too.
void TPlxPLCClient::Run(PLCOperation operation, const PLCArguments& args) {
  // For kSendAction the client's own setting decides and args.variant is ignored: when set it
  // picks command 14, which waits for no answer, otherwise command 13.
  const bool variant = operation == PLCOperation::kSendAction ? no_response_on_send_action_ : args.variant;
  const PLCCommandRow& row = PLCCommandOf(operation, variant);
  if (row.channel == C::kRequired && !channel_) throw PlxPLCException(PlxPLC::kCallbackNotInstalled);
  // UnsubscribeAll is the one row with this rule; it can be called with no channel set up and
  // simply returns.
  if (row.channel == C::kOptional && !channel_) return;
  RunRow(row, args);
}

void TPlxPLCClient::RunRow(const PLCCommandRow& row, const PLCArguments& args) {
  if (row.answer == A::kEventResult) {
    // The null test has to come before Size is read. The caller fills in Size beforehand; a value
    // other than sizeof here means a different struct layout, whose further fields would be read
    // or written at wrong offsets. For values this also has to precede CheckPayload, which reads
    // DataSize and Data.
    if (args.result == nullptr) Refuse();
    if ((args.values != nullptr && args.values->Size != int32_t(sizeof(TPlxPlcEventValues))) ||
        args.result->Size != int32_t(sizeof(TPlxPlcEventResult))) {
      throw PlxPLCException(PlxPLC::kWrongStructureSize);
    }
  }
  // The receiver of the answer is checked before the send; if it were found missing afterwards,
  // the command would have run with its answer lost.
  if ((row.answer == A::kInt32List && args.list_callback == nullptr) ||
      (row.answer == A::kRecords && args.handle_callback == nullptr) || (row.answer == A::kText && args.text == nullptr)) {
    Refuse();
  }
  const Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection = GetConnection();
  // Second half of the kOptional rule: a channel may exist while the connection is down, and the
  // call then still counts as success. Rows with the other rules skip this test.
  if (row.channel == C::kOptional && !connection->IsConnected()) return;
  Zantor::Client::CommandRequest request(connection, kPLCCommandGroup, row.command, kRequestCapacity);
  // A refusal raised in here leaves nothing sent, as the request goes out only below.
  WritePLCPayload(row, args, request.Request());
  // Leaves before RunCommand, so no result code is read and a failure on the server cannot surface
  // through this call.
  if (row.answer == A::kOneWay) {
    request.SendOneWay();
    return;
  }
  // The readers below start directly with a count, marker or text, so the result code has to be
  // consumed by the time this returns.
  const Buffer::PtrType answer = RunCommand(request);
  switch (row.answer) {
    case A::kNone:
    case A::kOneWay:
      return;
    case A::kEventResult: {
      // Read into a copy that is stored at the end, so an exception in the reader leaves the
      // caller's struct as it was. Starting from the caller's struct keeps Size, which
      // ReadPLCEventResult does not set.
      TPlxPlcEventResult result = *args.result;
      ReadPLCEventResult(*answer, result);
      *args.result = result;
      return;
    }
    case A::kInt32List:
      // The callback gets pointers into the answer buffer, so it has to copy the values it wants
      // to keep.
      ReadPLCInt32ListAnswer(*answer, args.list_callback, args.user);
      return;
    case A::kRecords:
      // The buffer pointer itself is passed, not a reference to the buffer as in the other cases,
      // because each registered notification holds on to the answer and its record is read from
      // there later.
      ReadPLCRecordsAnswer(answer, row.record_type, notifications_, args.handle_callback, args.user);
      return;
    case A::kText:
      *args.text = ReadPLCTextAnswer(*answer);
      return;
  }
}
