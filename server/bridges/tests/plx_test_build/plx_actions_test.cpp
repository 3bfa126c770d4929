// A test build of the platform's action library: the recording product's
// stand-in under the platform's names, with the platform's codes (the
// stand-in's plus 1000) and setters that write a record back into its action.
#include <atomic>
#include <cstring>

#include "mrv_actions.h"

#define PLX_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kCodeOffset = 1000;
constexpr size_t kNumberOffset = 12;
std::atomic<int32_t> g_setterCalls{0};
std::atomic<int32_t> g_classReads{0};

bool SetRecord(bool (*get)(MRVACTIONHANDLE, void**), MRVACTIONHANDLE action, const void* record) {
  ++g_setterCalls;
  void* own = nullptr;
  if (record == nullptr || !get(action, &own) || own == nullptr) return false;
  if (own != record) {
    std::memcpy(static_cast<char*>(own) + kNumberOffset, static_cast<const char*>(record) + kNumberOffset, 4);
  }
  return true;
}

}  // namespace

PLX_API MRVACTIONHANDLE PlxAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t code, int32_t* used) {
  return MrvAct_CreateFromBinBuffer(data, available, code, used);
}
PLX_API bool PlxAct_StoreToBinBuffer(MRVACTIONHANDLE action, void* data, int32_t available, int32_t* written) {
  return MrvAct_StoreToBinBuffer(action, data, available, written);
}
PLX_API MRVACTIONHANDLE PlxAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t code, int32_t flag,
                                                     int32_t* used) {
  return MrvAct_CreateFromTextBufferA(text, available, code, flag, used);
}
PLX_API bool PlxAct_StoreToTextBufferA(MRVACTIONHANDLE action, char* buffer, int32_t capacity, int32_t format,
                                       int32_t flag, int32_t* written) {
  return MrvAct_StoreToTextBufferA(action, buffer, capacity, format, flag, written);
}
PLX_API bool PlxAct_GetActionCode(MRVACTIONHANDLE action, int32_t* code) {
  if (!MrvAct_GetActionCode(action, code)) return false;
  *code += kCodeOffset;
  return true;
}
PLX_API bool PlxAct_GetActionClass(MRVACTIONHANDLE action, int32_t* action_class) {
  ++g_classReads;
  return MrvAct_GetActionClass(action, action_class);
}
PLX_API bool PlxAct_GetVideoInput(MRVACTIONHANDLE action, void** record) { return MrvAct_GetVideoInput(action, record); }
PLX_API bool PlxAct_GetVideoOutput(MRVACTIONHANDLE action, void** record) {
  return MrvAct_GetVideoOutput(action, record);
}
PLX_API bool PlxAct_GetOutputContact(MRVACTIONHANDLE action, void** record) {
  return MrvAct_GetOutputContact(action, record);
}
PLX_API bool PlxAct_GetInputContact(MRVACTIONHANDLE action, void** record) {
  return MrvAct_GetInputContact(action, record);
}
PLX_API bool PlxAct_SetVideoInput(MRVACTIONHANDLE action, void* record) {
  return SetRecord(MrvAct_GetVideoInput, action, record);
}
PLX_API bool PlxAct_SetVideoOutput(MRVACTIONHANDLE action, void* record) {
  return SetRecord(MrvAct_GetVideoOutput, action, record);
}
PLX_API bool PlxAct_SetOutputContact(MRVACTIONHANDLE action, void* record) {
  return SetRecord(MrvAct_GetOutputContact, action, record);
}
PLX_API bool PlxAct_SetInputContact(MRVACTIONHANDLE action, void* record) {
  return SetRecord(MrvAct_GetInputContact, action, record);
}
PLX_API bool PlxAct_GetGenericInt32Parameter(MRVACTIONHANDLE action, int32_t* value) {
  return MrvAct_GetGenericInt32Parameter(action, value);
}
PLX_API bool PlxAct_CloseHandle(MRVACTIONHANDLE action) { return MrvAct_CloseHandle(action); }

#define PLX_DEFINE_DECODE(number, name, shape)                                                                     \
  PLX_API bool PlxAct_Decode##name(MRVACTIONHANDLE action, MrvActionHeader* header, MrvCameraControlValues* values) { \
    if (!MrvAct_Decode##name(action, header, values)) return false;                                             \
    header->code += kCodeOffset;                                                                                \
    return true;                                                                                                 \
  }
MRVACT_CAMERA_CONTROL_ACTIONS(PLX_DEFINE_DECODE)
#undef PLX_DEFINE_DECODE

// Test hooks: an action by its platform code, the number of setter calls and
// of class reads so far.
PLX_API MRVACTIONHANDLE PlxActTest_Create(int32_t code, const int32_t* values, int32_t count) {
  return MrvActTest_Create(code - kCodeOffset, values, count);
}
PLX_API int32_t PlxActTest_SetterCalls(void) { return g_setterCalls.load(); }
PLX_API int32_t PlxActTest_ClassReads(void) { return g_classReads.load(); }
PLX_API bool PlxAct_DecodeEventStartedEx(MRVACTIONHANDLE action, int64_t* event_id, MrvEventTypeRecord* type,
                                         int64_t* foreign_key) {
  return MrvAct_DecodeEventStartedEx(action, event_id, type, foreign_key);
}
PLX_API bool PlxAct_DecodeEventStopped(MRVACTIONHANDLE action, int64_t* event_id, MrvEventTypeRecord* type) {
  return MrvAct_DecodeEventStopped(action, event_id, type);
}
