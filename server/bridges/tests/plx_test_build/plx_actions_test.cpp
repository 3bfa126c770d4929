// A test build of the platform's action library: the recording product's
// stand-in under the platform's names, with the platform's codes (the
// stand-in's plus 1000), resource records of the platform's kind
// (TMediaChannelID), setters that write such a record's number back into the
// stand-in's action, and the camera control and event decoders in the
// platform's forms.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "compat/utf8.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"

#define PLX_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kCodeOffset = 1000;
// The stand-in's records hold the number in their fourth 32-bit word.
constexpr size_t kStandInNumberOffset = 12;
std::atomic<int32_t> g_setterCalls{0};
std::atomic<int32_t> g_classReads{0};

using TGetter = bool (*)(MRVACTIONHANDLE, void**);

// The platform's record of each (action, getter), made again at each call.
std::mutex g_records_lock;
std::map<std::pair<MRVACTIONHANDLE, TGetter>, TMediaChannelID> g_records;
// The decoded texts of each action as UTF-8 and its decoded foreign key.
std::mutex g_texts_lock;
std::map<MRVACTIONHANDLE, std::string> g_texts;
std::map<MRVACTIONHANDLE, int64_t> g_keys;

bool GetRecord(TGetter get, MRVACTIONHANDLE action, const TMediaChannelID** record) {
  void* own = nullptr;
  if (record == nullptr || !get(action, &own)) return false;
  *record = nullptr;
  if (own == nullptr) return true;
  std::lock_guard<std::mutex> lock(g_records_lock);
  TMediaChannelID& channel = g_records[{action, get}];
  channel = TMediaChannelID{};
  std::memcpy(&channel.number, static_cast<const char*>(own) + kStandInNumberOffset, sizeof channel.number);
  *record = &channel;
  return true;
}

bool SetRecord(TGetter get, MRVACTIONHANDLE action, const TMediaChannelID* record) {
  ++g_setterCalls;
  void* own = nullptr;
  if (record == nullptr || !get(action, &own) || own == nullptr) return false;
  std::memcpy(static_cast<char*>(own) + kStandInNumberOffset, &record->number, sizeof record->number);
  return true;
}

// The handle of the platform's declarations is the stand-in's handle.
MRVACTIONHANDLE StandIn(PlxAction* action) { return action; }
PlxAction* Platform(MRVACTIONHANDLE action) { return static_cast<PlxAction*>(action); }

}  // namespace

PLX_API PlxAction* PlxAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t kind, int32_t* used) {
  return Platform(MrvAct_CreateFromBinBuffer(data, available, kind, used));
}
PLX_API bool PlxAct_StoreToBinBuffer(PlxAction* action, void* data, int32_t available, int32_t* written) {
  return MrvAct_StoreToBinBuffer(StandIn(action), data, available, written);
}
PLX_API PlxAction* PlxAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t kind, int32_t flag,
                                                int32_t* used) {
  return Platform(MrvAct_CreateFromTextBufferA(text, available, kind, flag, used));
}
PLX_API bool PlxAct_StoreToTextBufferA(PlxAction* action, char* buffer, int32_t capacity, int32_t format,
                                       int32_t flag, int32_t* written) {
  return MrvAct_StoreToTextBufferA(StandIn(action), buffer, capacity, format, flag, written);
}
PLX_API bool PlxAct_GetActionCode(PlxAction* action, int32_t* code) {
  if (!MrvAct_GetActionCode(StandIn(action), code)) return false;
  *code += kCodeOffset;
  return true;
}
PLX_API bool PlxAct_GetActionClass(PlxAction* action, int32_t* action_class) {
  ++g_classReads;
  return MrvAct_GetActionClass(StandIn(action), action_class);
}
PLX_API bool PlxAct_GetVideoInput(PlxAction* action, const TMediaChannelID** record) {
  return GetRecord(MrvAct_GetVideoInput, StandIn(action), record);
}
PLX_API bool PlxAct_GetVideoOutput(PlxAction* action, const TMediaChannelID** record) {
  return GetRecord(MrvAct_GetVideoOutput, StandIn(action), record);
}
PLX_API bool PlxAct_GetOutputContact(PlxAction* action, const TMediaChannelID** record) {
  return GetRecord(MrvAct_GetOutputContact, StandIn(action), record);
}
PLX_API bool PlxAct_GetInputContact(PlxAction* action, const TMediaChannelID** record) {
  return GetRecord(MrvAct_GetInputContact, StandIn(action), record);
}
PLX_API bool PlxAct_SetVideoInput(PlxAction* action, const TMediaChannelID* record) {
  return SetRecord(MrvAct_GetVideoInput, StandIn(action), record);
}
PLX_API bool PlxAct_SetVideoOutput(PlxAction* action, const TMediaChannelID* record) {
  return SetRecord(MrvAct_GetVideoOutput, StandIn(action), record);
}
PLX_API bool PlxAct_SetOutputContact(PlxAction* action, const TMediaChannelID* record) {
  return SetRecord(MrvAct_GetOutputContact, StandIn(action), record);
}
PLX_API bool PlxAct_SetInputContact(PlxAction* action, const TMediaChannelID* record) {
  return SetRecord(MrvAct_GetInputContact, StandIn(action), record);
}
PLX_API bool PlxAct_GetGenericInt32Parameter(PlxAction* action, int32_t* value) {
  return MrvAct_GetGenericInt32Parameter(StandIn(action), value);
}
PLX_API bool PlxAct_CloseHandle(PlxAction* action) {
  {
    std::lock_guard<std::mutex> lock(g_texts_lock);
    g_texts.erase(StandIn(action));
    g_keys.erase(StandIn(action));
  }
  return MrvAct_CloseHandle(StandIn(action));
}

namespace {

// The camera control decoders in the platform's forms: the camera's channel
// record (number from the stand-in's header), then the number and the text as
// UTF-8, kept per action, where the shape has them.
using TMrvDecode = bool (*)(MRVACTIONHANDLE, MrvActionHeader*, MrvCameraControlValues*);

bool DecodeCameraControl(TMrvDecode decode, PlxAction* action, TMediaChannelID* camera, int32_t* value,
                         const char** text) {
  MrvActionHeader header{};
  MrvCameraControlValues values{};
  if (!decode(StandIn(action), &header, &values)) return false;
  *camera = TMediaChannelID{0, nullptr, header.video_input};
  if (value != nullptr) *value = values.value;
  if (text != nullptr) {
    std::lock_guard<std::mutex> lock(g_texts_lock);
    std::string& kept = g_texts[StandIn(action)];
    kept = values.text != nullptr ? compat::Utf16ToUtf8(values.text) : std::string();
    *text = values.text != nullptr ? kept.c_str() : nullptr;
  }
  return true;
}

}  // namespace

#define PLX_DECODE_SHAPE_0(name)                                                       \
  PLX_API bool PlxAct_Decode##name(PlxAction* action, TMediaChannelID* camera) {       \
    return DecodeCameraControl(MrvAct_Decode##name, action, camera, nullptr, nullptr); \
  }
#define PLX_DECODE_SHAPE_1(name)                                                                 \
  PLX_API bool PlxAct_Decode##name(PlxAction* action, TMediaChannelID* camera, int32_t* value) { \
    return DecodeCameraControl(MrvAct_Decode##name, action, camera, value, nullptr);             \
  }
#define PLX_DECODE_SHAPE_2(name)                                                                    \
  PLX_API bool PlxAct_Decode##name(PlxAction* action, TMediaChannelID* camera, const char** text) { \
    return DecodeCameraControl(MrvAct_Decode##name, action, camera, nullptr, text);                 \
  }
#define PLX_DECODE_SHAPE_3(name)                                                                                    \
  PLX_API bool PlxAct_Decode##name(PlxAction* action, TMediaChannelID* camera, int32_t* value, const char** text) { \
    return DecodeCameraControl(MrvAct_Decode##name, action, camera, value, text);                                   \
  }
#define PLX_DEFINE_DECODE(number, name, shape) PLX_DECODE_SHAPE_##shape(name)
MRVACT_CAMERA_CONTROL_ACTIONS(PLX_DEFINE_DECODE)
#undef PLX_DEFINE_DECODE

// Test hooks: an action by its platform code, the number of setter calls and
// of class reads so far.
PLX_API MRVACTIONHANDLE PlxActTest_Create(int32_t code, const int32_t* values, int32_t count) {
  return MrvActTest_Create(code - kCodeOffset, values, count);
}
PLX_API int32_t PlxActTest_SetterCalls(void) { return g_setterCalls.load(); }
PLX_API int32_t PlxActTest_ClassReads(void) { return g_classReads.load(); }

// The event decoders in the platform's forms: the type as TEventTypeID (name
// pointing into the stand-in's action) and the start's foreign key through a
// pointer to the number kept per action.
PLX_API bool PlxAct_DecodeEventStartedEx(PlxAction* action, int64_t* event_id, TEventTypeID* type,
                                         const int64_t** foreign_key) {
  MrvEventTypeRecord record{};
  int64_t key = 0;
  if (!MrvAct_DecodeEventStartedEx(StandIn(action), event_id, &record, &key)) return false;
  *type = TEventTypeID{record.id, record.name};
  std::lock_guard<std::mutex> lock(g_texts_lock);
  int64_t& kept = g_keys[StandIn(action)];
  kept = key;
  *foreign_key = &kept;
  return true;
}
PLX_API bool PlxAct_DecodeEventStopped(PlxAction* action, int64_t* event_id, TEventTypeID* type) {
  MrvEventTypeRecord record{};
  if (!MrvAct_DecodeEventStopped(StandIn(action), event_id, &record)) return false;
  *type = TEventTypeID{record.id, record.name};
  return true;
}
