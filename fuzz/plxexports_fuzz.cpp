// The action handle exports over the caller's buffers. Byte 0: bits 0-1 the
// entry (0 UTF-16 text, 1 narrow text, 2 binary form, 3 a property name and
// text split at the first 0 byte and set on a ZoomIn), bits 2-4 the reading
// kind, bit 5 a measured length (the input ends at its first 0). Every
// object read is stored in each form: a store with the reported size fits,
// one with a unit less does not; each of its parameters is decoded in every
// form of the per-action decoders; every handle is closed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <climits>
#include <string>
#include <vector>

#include "fuzz/plx_fuzz_catalogue.h"
#include "platform/actions/codecs/codec_engine.h"
#include "platform/actions/exports/export_frame.h"

using namespace PlxPLC;

namespace {

constexpr int32_t kKinds[] = {0, 1, 2, 3, 4, 0x7fffffff, 5, -1};

// A store that reports `needed`: the same store with that room succeeds, with a unit less it fails.
template <class Unit, class Store>
void CheckStore(Store&& store) {
  int32_t needed = -1;
  if (store(static_cast<Unit*>(nullptr), 0, &needed)) {
    if (needed != 0) abort();
    return;
  }
  if (needed < 0) {
    // A failure before the size was known: no entry for the options (quiet), or the form has no text.
    return;
  }
  std::vector<Unit> room(static_cast<size_t>(needed) + 1);
  int32_t again = -1;
  if (!store(room.data(), needed, &again) || again != needed) abort();
  if (needed > 0 && store(room.data(), needed - 1, &again)) abort();
}

size_t Units(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Each parameter the action holds through every decoder form, twice: the
// decode succeeds (or fails with its reason left), texts end, record names
// and DataSet rows can be read, and a pointer handed out stays the same.
void DecodeEveryForm(PlxAction* action) {
  using namespace PlxPLC::codecs;
  std::vector<std::u16string> names;
  Object(action).Parameters().ForEachEntry(
      [&](const std::u16string&, const TPlxParameter& parameter) { names.push_back(parameter.Name()); });
  const int32_t code = Object(action).GetActionCode();
  size_t read = 0;  // the lengths of what was handed out, so that every text is read
  for (const std::u16string& name : names) {
    for (int form = 0; form <= static_cast<int>(TCodecForm::DataSet); ++form) {
      const TCodecParameter parameter{name, static_cast<TCodecForm>(form), 0};
      const TCodecMember member{"Fuzz", u"Fuzz", code, {&parameter, 1}};
      union {
        uint8_t bytes[32];
        const void* pointer;
        TMediaChannelID channel;
        TEventTypeID event_type;
        TResourceID resource;
      } first{}, second{};
      int32_t count = 0;
      const TCodecOut out[] = {{&first, &count}};
      const TCodecOut again[] = {{&second, &count}};
      if (!DecodeMember(member, action, out) || !DecodeMember(member, action, again)) {
        // Only with its reason left (a date that has no text, say).
        TPlxActErrorInfo error{};
        if (!PlxAct_GetLastError(&error)) abort();
        continue;
      }
      switch (static_cast<TCodecForm>(form)) {
        case TCodecForm::Text:
          if (first.pointer != nullptr) read += Units(static_cast<const char16_t*>(first.pointer));
          break;
        case TCodecForm::AnsiText:
          if (first.pointer != nullptr) read += std::strlen(static_cast<const char*>(first.pointer));
          break;
        case TCodecForm::EventType:
          if (first.event_type.name != nullptr) read += Units(first.event_type.name);
          break;
        case TCodecForm::MediaChannel:
          if (first.channel.name != nullptr) read += Units(first.channel.name);
          break;
        case TCodecForm::Resource:
          if (first.resource.name != nullptr) read += Units(first.resource.name);
          break;
        case TCodecForm::DataSet: {
          if (count < 0 || (count > 0 && second.pointer == nullptr)) abort();
          const auto* rows = static_cast<const TPlcDataSetRecord*>(second.pointer);
          for (int32_t i = 0; i < count; ++i) {
            if (rows[i].name != nullptr) read += Units(rows[i].name);
          }
          break;
        }
        default:
          if (IsOptional(static_cast<TCodecForm>(form)) && first.pointer != second.pointer) abort();
          break;
      }
    }
  }
  if (read == SIZE_MAX) abort();
}

void Exercise(PlxAction* action) {
  CheckStore<uint8_t>([&](uint8_t* buffer, int32_t room, int32_t* needed) {
    return PlxAct_StoreToBinBuffer(action, buffer, room, needed);
  });
  for (int32_t form : {0, 1}) {
    CheckStore<char16_t>([&](char16_t* buffer, int32_t room, int32_t* needed) {
      return PlxAct_StoreToTextBufferW(action, buffer, room, form, 0, needed);
    });
    CheckStore<char>([&](char* buffer, int32_t room, int32_t* needed) {
      return PlxAct_StoreToTextBufferA(action, buffer, room, form, 1, needed);
    });
    CheckStore<char16_t>([&](char16_t* buffer, int32_t room, int32_t* needed) {
      return PlxAct_StoreToTextBufferExW(action, buffer, room, form, 0, 1, needed);
    });
  }
  // A view fails only with its reason left (a date that has no text, say).
  BSTR text = nullptr;
  TPlxActErrorInfo error{};
  if (PlxAct_GetXML(action, &text)) {
    SysFreeString(text);
  } else if (!PlxAct_GetLastError(&error)) {
    abort();
  }
  if (PlxAct_GetProperties(action, &text)) {
    SysFreeString(text);
  } else if (!PlxAct_GetLastError(&error)) {
    abort();
  }
  const char16_t* host = nullptr;
  const char16_t* account = nullptr;
  int32_t client_type = 0;
  PlxAct_GetWindowsClientInfo(action, &host, &client_type, &account);
  TPlxActionInfoResolvers resolvers{};
  resolvers.VideoInput = [](void*, TMediaChannelID* channel) -> uint8_t { return channel->number % 2 == 0; };
  resolvers.Resource = [](void*, int32_t, TResourceID*) -> uint8_t { return 1; };
  uint8_t resolved = 0;
  if (!PlxAct_UpdateActionInfo(action, nullptr, &resolvers, &resolved) && !PlxAct_GetLastError(&error)) abort();
  DecodeEveryForm(action);
}

// wcstol on the same text, with Windows' 32-bit long.
int32_t Expected(const std::u16string& text) {
  std::wstring wide(text.begin(), text.end());
  const long value = std::wcstol(wide.c_str(), nullptr, 0);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

PlxAction* SetProperty(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t name_size = split != nullptr ? static_cast<size_t>(split - data) : size;
  // Bytes as units: the names and texts of the aliases are ASCII.
  const std::u16string name(data, data + name_size);
  const std::u16string value = split != nullptr ? std::u16string(split + 1, data + size) : std::u16string();
  PlxAction* action = Plavik_Action_CreateActionByName(u"ZoomIn");
  if (!PlxAct_SetProperty(action, name.c_str(), value.c_str())) abort();
  const char16_t* read = nullptr;
  if (!PlxAct_GetProperty(action, name.c_str(), &read) || read == nullptr) abort();
  const std::u16string stored_value(value.c_str());  // the export takes the text up to its 0
  if (std::u16string(read) == stored_value) return action;
  // Only the client type is stored as a number.
  TPlxValueRecord record{};
  if (!Plavik_Action_GetParameterByName(action, u"ClientType", &record) || record.Type != pvtInt32 ||
      record.EnumType != 4136 || record.Value.Int32 != Expected(stored_value)) {
    abort();
  }
  return action;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzExports();
  // The text grammar's searches are quadratic; actions are short lines.
  if (size < 1 || size > 4096) return 0;
  const uint8_t mode = data[0];
  const int32_t kind = kKinds[(mode >> 2) & 7];
  const bool measured = (mode & 0x20) != 0;
  const uint8_t* input = data + 1;
  const size_t bytes = size - 1;
  int32_t consumed = -1;
  PlxAction* action = nullptr;
  switch (mode & 3) {
    case 0: {
      std::u16string text(bytes / 2, u'\0');
      std::memcpy(text.data(), input, text.size() * 2);
      const size_t limit = measured ? std::char_traits<char16_t>::length(text.c_str()) : text.size();
      action = PlxAct_CreateFromTextBufferW(text.c_str(), measured ? -1 : static_cast<int32_t>(text.size()), kind, 0,
                                            &consumed);
      if (action != nullptr && (consumed <= 0 || static_cast<size_t>(consumed) > limit)) abort();
      break;
    }
    case 1: {
      const std::string text(reinterpret_cast<const char*>(input), bytes);
      const size_t limit = measured ? std::strlen(text.c_str()) : text.size();
      action = Plavik_Action_CreateFromTextBufferA(text.c_str(), measured ? INT32_MAX : static_cast<int32_t>(bytes),
                                                   kind, 1, &consumed);
      if (action != nullptr && (consumed <= 0 || static_cast<size_t>(consumed) > limit)) abort();
      break;
    }
    case 2:
      // A cut image reports what its reader marked: at most one byte past the end.
      action = PlxAct_CreateFromBinBuffer(input, static_cast<int32_t>(bytes), kind, &consumed);
      if (action != nullptr && (consumed < 0 || static_cast<size_t>(consumed) > bytes + 1)) abort();
      break;
    default:
      action = SetProperty(input, bytes);
      break;
  }
  if (action != nullptr) {
    Exercise(action);
    if (!PlxAct_CloseHandle(action)) abort();
  }
  if (PlxAct_GetNumberOfOpenHandles() != 0) abort();
  return 0;
}
