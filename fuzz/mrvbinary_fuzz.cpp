// The recording product's binary form of actions and match templates, read by
// its library (the stand-in). Byte 0: bit 0 a template (kind 2), else an action;
// bit 1 with a consumed count (the bytes may go on after the action). What was
// read stores, and the stored form reads back to one that stores the same bytes;
// its text form reads back to one with the same text; a template made from an
// action matches it; no handle stays open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mrv_actions.h"

namespace {

std::vector<uint8_t> Store(MRVACTIONHANDLE handle) {
  int32_t needed = 0;
  if (MrvAct_StoreToBinBuffer(handle, nullptr, 0, &needed) || needed <= 0) abort();
  std::vector<uint8_t> bytes(static_cast<size_t>(needed));
  int32_t written = 0;
  if (!MrvAct_StoreToBinBuffer(handle, bytes.data(), needed, &written) || written != needed) abort();
  if (MrvAct_StoreToBinBuffer(handle, bytes.data(), needed - 1, &written) || written != needed) abort();
  return bytes;
}

std::string Text(MRVACTIONHANDLE handle) {
  int32_t needed = 0;
  MrvAct_StoreToTextBufferA(handle, nullptr, 0, 0, 0, &needed);
  if (needed <= 0) abort();
  std::string text(static_cast<size_t>(needed), '\0');
  if (!MrvAct_StoreToTextBufferA(handle, text.data(), needed, 0, 0, &needed)) abort();
  text.resize(static_cast<size_t>(needed) - 1);
  return text;
}

void Close(MRVACTIONHANDLE handle) {
  if (!MrvAct_CloseHandle(handle)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const int32_t kind = (data[0] & 1) != 0 ? 2 : 1;
  const bool counted = (data[0] & 2) != 0;
  const auto length = static_cast<int32_t>(size - 1);
  int32_t used = -1;
  MRVACTIONHANDLE action = MrvAct_CreateFromBinBuffer(data + 1, length, kind, counted ? &used : nullptr);
  if (action == nullptr) {
    if (MrvActTest_OpenHandles() != 0) abort();
    return 0;
  }
  if (counted && (used <= 0 || used > length)) abort();
  if (!counted && used != -1) abort();

  const std::vector<uint8_t> stored = Store(action);
  MRVACTIONHANDLE again =
      MrvAct_CreateFromBinBuffer(stored.data(), static_cast<int32_t>(stored.size()), kind, nullptr);
  if (again == nullptr || Store(again) != stored) abort();
  int32_t code = 0;
  if (MrvMatchAct_GetActionCode(again, &code) != (kind == 2)) abort();
  Close(again);

  // The text form: a text the reader takes (not every one: long texts, zeros)
  // gives the same text again.
  const std::string text = Text(action);
  MRVACTIONHANDLE from_text =
      MrvAct_CreateFromTextBufferA(text.data(), static_cast<int32_t>(text.size()), kind, 0, nullptr);
  if (from_text != nullptr) {
    if (Text(from_text) != text) abort();
    Close(from_text);
  }

  if (kind == 1) {
    MRVACTIONHANDLE match = nullptr;
    bool matches = false;
    if (!MrvAct_CreateMatchActionFromTemplate(action, &match) || !MrvMatchAct_Matches(match, action, &matches) ||
        !matches) {
      abort();
    }
    MRVACTIONHANDLE made = nullptr;
    if (!MrvMatchAct_CreateActionFromTemplate(match, action, &made)) abort();
    Store(made);
    Close(made);
    Close(match);
  }
  Close(action);
  if (MrvActTest_OpenHandles() != 0) abort();
  return 0;
}
