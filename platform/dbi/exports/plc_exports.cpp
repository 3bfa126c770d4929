// The PLC client exports: the client on a remote server, its push and pull
// callbacks, the notification handles and their records, and the commands.
#include <cstdint>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/plc/plc_accessors.h"
#include "platform/dbi/plc/plc_client.h"
#include "platform/dbi/plc/plc_commands.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_notification.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using ClientPointer = Zantor::ReferencePointer<TPlxPLCClient>;
using O = PLCOperation;

ClientPointer FindClient(uint32_t handle) { return PLCClientHandles().FindAs<TPlxPLCClient>(handle); }

Zantor::ReferencePointer<TPlxPlcClientNotification> FindNotification(uint32_t handle) {
  return PLCNotificationHandles().FindAs<TPlxPlcClientNotification>(handle);
}

template <class T>
void Put(T* out, const T& value) {
  if (out != nullptr) *out = value;
}

bool Command(const char* export_name, uint32_t plc, O operation, const PLCArguments& args) {
  return ExportGuard(export_name, [&] { FindClient(plc)->Run(operation, args); });
}

bool Plain(const char* export_name, uint32_t plc, O operation) { return Command(export_name, plc, operation, {}); }

bool List(const char* export_name, uint32_t plc, O operation, int32_t count, const void* items) {
  PLCArguments args;
  args.count = count;
  args.items = items;
  return Command(export_name, plc, operation, args);
}

bool Number(const char* export_name, uint32_t plc, O operation, int32_t number) {
  PLCArguments args;
  args.number = number;
  return Command(export_name, plc, operation, args);
}

bool Int32List(const char* export_name, uint32_t plc, O operation, TPlxPlcInt32ListCallback callback, void* user) {
  PLCArguments args;
  args.list_callback = callback;
  args.user = user;
  return Command(export_name, plc, operation, args);
}

bool Enumeration(const char* export_name, uint32_t plc, O operation, TPlxPlcHandleListCallback callback, void* user,
                 uint8_t variant) {
  PLCArguments args;
  args.handle_callback = callback;
  args.user = user;
  args.variant = variant != 0;
  return Command(export_name, plc, operation, args);
}

// The event commands: by ID (a pointer the caller must give) or by name.
bool Event(const char* export_name, uint32_t plc, O operation, const int64_t* id, const char16_t* name,
           const TPlxPlcEventValues* values, const int64_t* foreign_key, TPlxPlcEventResult* result, bool by_name) {
  return ExportGuard(export_name, [&] {
    if (!by_name && id == nullptr) Zantor::ThrowInvalidParameter("ID", export_name);
    PLCArguments args;
    if (!by_name) args.id = *id;
    args.name = name;
    args.values = values;
    args.foreign_key = foreign_key;
    args.result = result;
    FindClient(plc)->Run(operation, args);
  });
}

bool EventByID(const char* export_name, uint32_t plc, O operation, const int64_t* id, const TPlxPlcEventValues* values,
               TPlxPlcEventResult* result, const int64_t* foreign_key = nullptr) {
  return Event(export_name, plc, operation, id, nullptr, values, foreign_key, result, false);
}

bool EventByName(const char* export_name, uint32_t plc, O operation, const char16_t* name,
                 const TPlxPlcEventValues* values, TPlxPlcEventResult* result, const int64_t* foreign_key = nullptr) {
  return Event(export_name, plc, operation, nullptr, name, values, foreign_key, result, true);
}

// Tours and cycles start with the value (the instance) first and the ID or name.
bool Start(const char* export_name, uint32_t plc, O operation, int32_t id, const char16_t* name, int32_t value) {
  PLCArguments args;
  args.number = value;
  args.second = id;
  args.name = name;
  return Command(export_name, plc, operation, args);
}

bool Named(const char* export_name, uint32_t plc, O operation, const char16_t* name) {
  PLCArguments args;
  args.name = name;
  return Command(export_name, plc, operation, args);
}

// A getter: the record of the notification; what cannot be read is code 10.
template <class Record>
bool Getter(const char* export_name, uint32_t handle, Record* record,
            void (*get)(const TPlxPlcClientNotification&, Record&)) {
  return ExportGuard(export_name, [&] {
    const auto notification = FindNotification(handle);
    if (record == nullptr) Zantor::ThrowInvalidParameter("Record", export_name);
    try {
      get(*notification, *record);
    } catch (const PlxPLC::PlxPLCException&) {
      throw;
    } catch (const Zantor::ZantorException&) {
      throw PlxPLC::PlxPLCException(PlxPLC::kWrongDataTransfered);
    }
  });
}

}  // namespace

extern "C" {

// ---- Client, callbacks and notifications ----

PLXDBI_API bool PlxServer_CreatePLC(uint32_t server, uint32_t* plc) {
  return ExportGuard("PlxServer_CreatePLC", plc, [&] {
    RequireOutHandle(plc, "PlxServer_CreatePLC");
    const auto found = ServerHandles().FindAs<TPlxServer>(server);
    if (found->IsLocalServer()) RaiseNotImplemented("Remote database required.");
    const ClientPointer client(new TPlxPLCClient(found.Get(), PLCNotificationHandles()));
    return PLCClientHandles().Add(client);
  });
}

PLXDBI_API bool PlxPLC_Destroy(uint32_t plc) {
  return ExportGuard("PlxPLC_Destroy", [&] { PLCClientHandles().Remove(plc); });
}

PLXDBI_API bool PlxPLC_OpenPushCallback(uint32_t plc, TPlxPlcNotificationCallback callback, void* user) {
  return ExportGuard("PlxPLC_OpenPushCallback", [&] {
    const ClientPointer client = FindClient(plc);
    client->StopAndCloseCallback();
    client->OpenPushCallback(callback, user);
  });
}

PLXDBI_API bool PlxPLC_OpenPullCallback(uint32_t plc, int32_t* event) {
  Put(event, int32_t{-1});
  return ExportGuard("PlxPLC_OpenPullCallback", [&] {
    const ClientPointer client = FindClient(plc);
    client->StopAndCloseCallback();
    Put(event, static_cast<int32_t>(client->OpenPullCallback()));
  });
}

PLXDBI_API bool PlxPLC_GetNotification(uint32_t plc, int32_t* type, uint32_t* notification) {
  return ExportGuard("PlxPLC_GetNotification", [&] {
    int32_t taken_type = PLXDBI_PLC_NONE;
    uint32_t taken = 0;
    FindClient(plc)->GetNotification(taken_type, taken);
    Put(type, taken_type);
    Put(notification, taken);
  });
}

PLXDBI_API bool PlxPLC_CloseCallback(uint32_t plc) {
  return ExportGuard("PlxPLC_CloseCallback", [&] { FindClient(plc)->StopAndCloseCallback(); });
}

PLXDBI_API bool PlxPLC_Notification_Destroy(uint32_t notification) {
  return ExportGuard("PlxPLC_Notification_Destroy", [&] { PLCNotificationHandles().Remove(notification); });
}

PLXDBI_API bool PlxPLC_Notification_GetNotificationType(uint32_t notification, int32_t* type) {
  return ExportGuard("PlxPLC_Notification_GetNotificationType", [&] {
    Put(type, notification == 0 ? PLXDBI_PLC_NONE : FindNotification(notification)->Type());
  });
}

PLXDBI_API bool PlxPLC_Notification_GetActionData(uint32_t notification, TPlxPlcActionData* record) {
  return Getter("PlxPLC_Notification_GetActionData", notification, record, &GetActionData);
}

PLXDBI_API bool PlxPLC_Notification_GetEventData(uint32_t notification, TPlxPlcEventData* record) {
  return Getter("PlxPLC_Notification_GetEventData", notification, record, &GetEventData);
}

PLXDBI_API bool PlxPLC_Notification_GetBlockingFilterData(uint32_t notification, TPlxPlcBlockingFilterData* record) {
  return Getter("PlxPLC_Notification_GetBlockingFilterData", notification, record, &GetBlockingFilterData);
}

PLXDBI_API bool PlxPLC_Notification_GetTourData(uint32_t notification, TPlxPlcTourData* record) {
  return Getter("PlxPLC_Notification_GetTourData", notification, record, &GetTourData);
}

PLXDBI_API bool PlxPLC_Notification_GetCycleData(uint32_t notification, TPlxPlcTourData* record) {
  return Getter("PlxPLC_Notification_GetCycleData", notification, record, &GetCycleData);
}

PLXDBI_API bool PlxPLC_Notification_GetTimerData(uint32_t notification, TPlxPlcTimerData* record) {
  return Getter("PlxPLC_Notification_GetTimerData", notification, record, &GetTimerData);
}

// ---- Actions and events ----

PLXDBI_API bool PlxPLC_SubscribeActionsAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeActionsAll", plc, O::kSubscribeActionsAll);
}

PLXDBI_API bool PlxPLC_SubscribeActionsByCode(uint32_t plc, int32_t count, const int32_t* codes) {
  return List("PlxPLC_SubscribeActionsByCode", plc, O::kSubscribeActionsByCode, count, codes);
}

PLXDBI_API bool PlxPLC_CheckActionSubscription(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user) {
  return Int32List("PlxPLC_CheckActionSubscription", plc, O::kCheckActionSubscription, callback, user);
}

PLXDBI_API bool PlxPLC_SubscribeEventsAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeEventsAll", plc, O::kSubscribeEventsAll);
}

PLXDBI_API bool PlxPLC_SubscribeEventsByID(uint32_t plc, int32_t count, const int64_t* ids) {
  return List("PlxPLC_SubscribeEventsByID", plc, O::kSubscribeEventsByID, count, ids);
}

PLXDBI_API bool PlxPLC_SubscribeEventsByName(uint32_t plc, int32_t count, const char16_t* const* names) {
  return List("PlxPLC_SubscribeEventsByName", plc, O::kSubscribeEventsByName, count, names);
}

PLXDBI_API bool PlxPLC_UnsubscribeAll(uint32_t plc, uint8_t flag1, uint8_t flag2) {
  PLCArguments args;
  args.flag1 = flag1;
  args.flag2 = flag2;
  return Command("PlxPLC_UnsubscribeAll", plc, O::kUnsubscribeAll, args);
}

PLXDBI_API bool PlxPLC_SendAction(uint32_t plc, int32_t size, const void* action) {
  PLCArguments args;
  args.size = size;
  args.data = action;
  return Command("PlxPLC_SendAction", plc, O::kSendAction, args);
}

PLXDBI_API bool PlxPLC_StartEventByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values,
                                          TPlxPlcEventResult* result) {
  return EventByID("PlxPLC_StartEventByTypeID", plc, O::kStartEventByTypeID, type_id, values, result);
}

PLXDBI_API bool PlxPLC_StartEventByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values,
                                        TPlxPlcEventResult* result) {
  return EventByName("PlxPLC_StartEventByName", plc, O::kStartEventByName, name, values, result);
}

PLXDBI_API bool PlxPLC_StartEventByTypeIDEx(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values,
                                            TPlxPlcEventResult* result, const int64_t* foreign_key) {
  return EventByID("PlxPLC_StartEventByTypeIDEx", plc, O::kStartEventByTypeID, type_id, values, result, foreign_key);
}

PLXDBI_API bool PlxPLC_StartEventByNameEx(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values,
                                          TPlxPlcEventResult* result, const int64_t* foreign_key) {
  return EventByName("PlxPLC_StartEventByNameEx", plc, O::kStartEventByName, name, values, result, foreign_key);
}

PLXDBI_API bool PlxPLC_StopEventByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values,
                                         TPlxPlcEventResult* result) {
  return EventByID("PlxPLC_StopEventByTypeID", plc, O::kStopEventByTypeID, type_id, values, result);
}

PLXDBI_API bool PlxPLC_StopEventByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values,
                                       TPlxPlcEventResult* result) {
  return EventByName("PlxPLC_StopEventByName", plc, O::kStopEventByName, name, values, result);
}

PLXDBI_API bool PlxPLC_StopEventByID(uint32_t plc, const int64_t* event_id, const TPlxPlcEventValues* values,
                                     TPlxPlcEventResult* result) {
  return EventByID("PlxPLC_StopEventByID", plc, O::kStopEventByID, event_id, values, result);
}

PLXDBI_API bool PlxPLC_StoreEventDataByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values,
                                              TPlxPlcEventResult* result) {
  return EventByID("PlxPLC_StoreEventDataByTypeID", plc, O::kStoreEventDataByTypeID, type_id, values, result);
}

PLXDBI_API bool PlxPLC_StoreEventDataByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values,
                                            TPlxPlcEventResult* result) {
  return EventByName("PlxPLC_StoreEventDataByName", plc, O::kStoreEventDataByName, name, values, result);
}

PLXDBI_API bool PlxPLC_EnumerateEvents(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant) {
  return Enumeration("PlxPLC_EnumerateEvents", plc, O::kEnumerateEvents, callback, user, variant);
}

// ---- Blocking filters and information ----

PLXDBI_API bool PlxPLC_UnsubscribeBlockingFilters(uint32_t plc) {
  return Plain("PlxPLC_UnsubscribeBlockingFilters", plc, O::kUnsubscribeBlockingFilters);
}

PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeBlockingFiltersAll", plc, O::kSubscribeBlockingFiltersAll);
}

PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersByID(uint32_t plc, int32_t count, const uint8_t (*ids)[16]) {
  return List("PlxPLC_SubscribeBlockingFiltersByID", plc, O::kSubscribeBlockingFiltersByID, count, ids);
}

PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersByName(uint32_t plc, int32_t count, const char16_t* const* names) {
  return List("PlxPLC_SubscribeBlockingFiltersByName", plc, O::kSubscribeBlockingFiltersByName, count, names);
}

PLXDBI_API bool PlxPLC_EnumerateBlockingFilters(uint32_t plc, TPlxPlcHandleListCallback callback, void* user,
                                                uint8_t variant) {
  return Enumeration("PlxPLC_EnumerateBlockingFilters", plc, O::kEnumerateBlockingFilters, callback, user, variant);
}

PLXDBI_API bool PlxPLC_SetBlockingFilterByID(uint32_t plc, int32_t count, const TPlxPlcBlockingFilterByID* items) {
  return List("PlxPLC_SetBlockingFilterByID", plc, O::kSetBlockingFilterByID, count, items);
}

PLXDBI_API bool PlxPLC_SetBlockingFilterByName(uint32_t plc, int32_t count, const TPlxPlcBlockingFilterByName* items) {
  return List("PlxPLC_SetBlockingFilterByName", plc, O::kSetBlockingFilterByName, count, items);
}

PLXDBI_API bool PlxPLC_GetInfoW(uint32_t plc, TPlxDBIStringCallbackW callback, void* user, uint8_t selector) {
  return ExportGuard("PlxPLC_GetInfoW", [&] { DeliverString(callback, user, FindClient(plc)->GetInfoW(selector)); });
}

// ---- Tours ----

PLXDBI_API bool PlxPLC_StartTourByID(uint32_t plc, int32_t id, int32_t value) {
  return Start("PlxPLC_StartTourByID", plc, O::kStartTourByID, id, nullptr, value);
}

PLXDBI_API bool PlxPLC_StartTourByName(uint32_t plc, const char16_t* name, int32_t value) {
  return Start("PlxPLC_StartTourByName", plc, O::kStartTourByName, 0, name, value);
}

PLXDBI_API bool PlxPLC_PauseTour(uint32_t plc, int32_t value) {
  return Number("PlxPLC_PauseTour", plc, O::kPauseTour, value);
}

PLXDBI_API bool PlxPLC_ResumeTour(uint32_t plc, int32_t value) {
  return Number("PlxPLC_ResumeTour", plc, O::kResumeTour, value);
}

PLXDBI_API bool PlxPLC_PrevTourPosition(uint32_t plc, int32_t value) {
  return Number("PlxPLC_PrevTourPosition", plc, O::kPrevTourPosition, value);
}

PLXDBI_API bool PlxPLC_NextTourPosition(uint32_t plc, int32_t value) {
  return Number("PlxPLC_NextTourPosition", plc, O::kNextTourPosition, value);
}

PLXDBI_API bool PlxPLC_StopTour(uint32_t plc, int32_t value) {
  return Number("PlxPLC_StopTour", plc, O::kStopTour, value);
}

// ---- Cycles ----

PLXDBI_API bool PlxPLC_StartCycleByID(uint32_t plc, int32_t id, int32_t value) {
  return Start("PlxPLC_StartCycleByID", plc, O::kStartCycleByID, id, nullptr, value);
}

PLXDBI_API bool PlxPLC_StartCycleByName(uint32_t plc, const char16_t* name, int32_t value) {
  return Start("PlxPLC_StartCycleByName", plc, O::kStartCycleByName, 0, name, value);
}

PLXDBI_API bool PlxPLC_PauseCycle(uint32_t plc, int32_t value) {
  return Number("PlxPLC_PauseCycle", plc, O::kPauseCycle, value);
}

PLXDBI_API bool PlxPLC_ResumeCycle(uint32_t plc, int32_t value) {
  return Number("PlxPLC_ResumeCycle", plc, O::kResumeCycle, value);
}

PLXDBI_API bool PlxPLC_PrevCycleChannel(uint32_t plc, int32_t value) {
  return Number("PlxPLC_PrevCycleChannel", plc, O::kPrevCycleChannel, value);
}

PLXDBI_API bool PlxPLC_NextCycleChannel(uint32_t plc, int32_t value) {
  return Number("PlxPLC_NextCycleChannel", plc, O::kNextCycleChannel, value);
}

PLXDBI_API bool PlxPLC_StopCycle(uint32_t plc, int32_t value) {
  return Number("PlxPLC_StopCycle", plc, O::kStopCycle, value);
}

// ---- Timers ----

PLXDBI_API bool PlxPLC_StartTimerByID(uint32_t plc, int32_t id) {
  return Number("PlxPLC_StartTimerByID", plc, O::kStartTimerByID, id);
}

PLXDBI_API bool PlxPLC_StartTimerByName(uint32_t plc, const char16_t* name) {
  return Named("PlxPLC_StartTimerByName", plc, O::kStartTimerByName, name);
}

PLXDBI_API bool PlxPLC_StopTimerByID(uint32_t plc, int32_t id) {
  return Number("PlxPLC_StopTimerByID", plc, O::kStopTimerByID, id);
}

PLXDBI_API bool PlxPLC_StopTimerByName(uint32_t plc, const char16_t* name) {
  return Named("PlxPLC_StopTimerByName", plc, O::kStopTimerByName, name);
}

// ---- Tour, cycle and timer lists and subscriptions ----

PLXDBI_API bool PlxPLC_EnumerateTours(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant) {
  return Enumeration("PlxPLC_EnumerateTours", plc, O::kEnumerateTours, callback, user, variant);
}

PLXDBI_API bool PlxPLC_EnumerateCycles(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant) {
  return Enumeration("PlxPLC_EnumerateCycles", plc, O::kEnumerateCycles, callback, user, variant);
}

PLXDBI_API bool PlxPLC_EnumerateTimers(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant) {
  return Enumeration("PlxPLC_EnumerateTimers", plc, O::kEnumerateTimers, callback, user, variant);
}

PLXDBI_API bool PlxPLC_SubscribeToursAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeToursAll", plc, O::kSubscribeToursAll);
}

PLXDBI_API bool PlxPLC_SubscribeCyclesAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeCyclesAll", plc, O::kSubscribeCyclesAll);
}

PLXDBI_API bool PlxPLC_SubscribeTimersAll(uint32_t plc) {
  return Plain("PlxPLC_SubscribeTimersAll", plc, O::kSubscribeTimersAll);
}

PLXDBI_API bool PlxPLC_SubscribeToursByID(uint32_t plc, int32_t count, const int32_t* ids) {
  return List("PlxPLC_SubscribeToursByID", plc, O::kSubscribeToursByID, count, ids);
}

PLXDBI_API bool PlxPLC_SubscribeCyclesByID(uint32_t plc, int32_t count, const int32_t* ids) {
  return List("PlxPLC_SubscribeCyclesByID", plc, O::kSubscribeCyclesByID, count, ids);
}

PLXDBI_API bool PlxPLC_SubscribeTimersByID(uint32_t plc, int32_t count, const int32_t* ids) {
  return List("PlxPLC_SubscribeTimersByID", plc, O::kSubscribeTimersByID, count, ids);
}

PLXDBI_API bool PlxPLC_SubscribeToursByName(uint32_t plc, int32_t count, const char16_t* const* names) {
  return List("PlxPLC_SubscribeToursByName", plc, O::kSubscribeToursByName, count, names);
}

PLXDBI_API bool PlxPLC_SubscribeCyclesByName(uint32_t plc, int32_t count, const char16_t* const* names) {
  return List("PlxPLC_SubscribeCyclesByName", plc, O::kSubscribeCyclesByName, count, names);
}

PLXDBI_API bool PlxPLC_SubscribeTimersByName(uint32_t plc, int32_t count, const char16_t* const* names) {
  return List("PlxPLC_SubscribeTimersByName", plc, O::kSubscribeTimersByName, count, names);
}

PLXDBI_API bool PlxPLC_UnsubscribeTours(uint32_t plc) {
  return Plain("PlxPLC_UnsubscribeTours", plc, O::kUnsubscribeTours);
}

PLXDBI_API bool PlxPLC_UnsubscribeCycles(uint32_t plc) {
  return Plain("PlxPLC_UnsubscribeCycles", plc, O::kUnsubscribeCycles);
}

PLXDBI_API bool PlxPLC_UnsubscribeTimers(uint32_t plc) {
  return Plain("PlxPLC_UnsubscribeTimers", plc, O::kUnsubscribeTimers);
}

PLXDBI_API bool PlxPLC_CheckTourSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user) {
  return Int32List("PlxPLC_CheckTourSubscriptionByID", plc, O::kCheckTourSubscriptionByID, callback, user);
}

PLXDBI_API bool PlxPLC_CheckCycleSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user) {
  return Int32List("PlxPLC_CheckCycleSubscriptionByID", plc, O::kCheckCycleSubscriptionByID, callback, user);
}

PLXDBI_API bool PlxPLC_CheckTimerSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user) {
  return Int32List("PlxPLC_CheckTimerSubscriptionByID", plc, O::kCheckTimerSubscriptionByID, callback, user);
}

}  // extern "C"
