// The recording product's message buffer read from arbitrary bytes through
// the dialog library's exports: the action header, then one typed entry per
// byte pair of the input (the pair's first byte picks the kind). Every read
// result is the buffer's valid flag, which never comes back once cleared; a
// failed entry is absent; a text handed out ends in its zero inside the
// buffer. What was read whole is written again and reads back the same.
// The input as UTF-16 and as 8-bit text also goes through the date and time,
// GUID and text conversions: what they read formats and reads back alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/mirrane/mrv_actions_dlgs.h"

// The dialog library's text forms of the framework.
extern "C" __attribute__((visibility("hidden"))) const char zantor_build_deliverable[] = "MrvActionsDlgs";

namespace {

constexpr int kKinds = 11;

void Check(bool condition) {
  if (!condition) std::abort();
}

// One value as read: its numbers and its texts, copied.
struct Entry {
  int kind = 0;
  bool present = false;
  int64_t number = 0;
  int32_t small = 0;
  double real = 0;
  uint8_t raw[16] = {};
  std::string text;
  std::u16string wide;
};

struct Span {
  const uint8_t* begin;
  size_t size;
};

Span Bytes(MRVDLGSBUFFER buffer) {
  const void* data = nullptr;
  int32_t size = -1;
  Check(MrvActDlgs_GetWriteBuffer(buffer, &data, &size));
  Check(size >= 0 && (size == 0) == (data == nullptr));
  return {static_cast<const uint8_t*>(data), static_cast<size_t>(size)};
}

// A text handed out: the static empty text, or one that ends in its zero inside the buffer.
template <class Char>
std::basic_string<Char> Text(const Char* text, Span span) {
  Check(text != nullptr);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  if (p < span.begin || p >= span.begin + span.size) {
    Check(text[0] == 0);
    return {};
  }
  std::basic_string<Char> copy;
  for (size_t at = static_cast<size_t>(p - span.begin);; at += sizeof(Char)) {
    Check(at + sizeof(Char) <= span.size);
    Char unit;
    std::memcpy(&unit, span.begin + at, sizeof unit);
    if (unit == 0) return copy;
    copy += unit;
  }
}

bool Valid(MRVDLGSBUFFER buffer) {
  bool valid = false;
  Check(MrvActDlgs_IsValidBuffer(buffer, &valid));
  return valid;
}

bool ReadEntry(MRVDLGSBUFFER buffer, Span span, Entry& e) {
  bool present = true;
  bool ok = false;
  const char* text = nullptr;
  const char16_t* wide = nullptr;
  switch (e.kind) {
    case 0: {
      int32_t v = 0;
      ok = MrvActDlgs_ReadInt32(buffer, &present, &v);
      e.number = v;
      break;
    }
    case 1:
      ok = MrvActDlgs_ReadInt64(buffer, &present, &e.number);
      break;
    case 2:
      ok = MrvActDlgs_ReadDouble(buffer, &present, &e.real);
      break;
    case 3: {
      TZantorDateTimeRecord v{};
      ok = MrvActDlgs_ReadTZantorDateTime(buffer, &present, &v);
      std::memcpy(e.raw, &v, sizeof v);
      break;
    }
    case 4: {
      MrvGuid v{};
      ok = MrvActDlgs_ReadGUID(buffer, &present, &v);
      std::memcpy(e.raw, &v, sizeof v);
      break;
    }
    case 5:
      ok = MrvActDlgs_ReadString(buffer, &present, &text);
      e.text = Text(text, span);
      break;
    case 6:
      ok = MrvActDlgs_ReadWideString(buffer, &present, &wide);
      e.wide = Text(wide, span);
      break;
    case 7: {
      bool v = false;
      ok = MrvActDlgs_ReadBool(buffer, &present, &v);
      e.number = v;
      break;
    }
    case 8:
      ok = MrvActDlgs_ReadTMediaChannelID(buffer, &present, &e.number, &e.small, &wide);
      if (present) e.wide = Text(wide, span);
      break;
    case 9: {
      MrvGuid v{};
      ok = MrvActDlgs_ReadTResourceID(buffer, &present, &v, &wide);
      std::memcpy(e.raw, &v, sizeof v);
      if (present) e.wide = Text(wide, span);
      break;
    }
    default:
      ok = MrvActDlgs_ReadTEventTypeID(buffer, &present, &e.number, &wide);
      if (present) e.wide = Text(wide, span);
      break;
  }
  Check(ok == Valid(buffer));
  Check(ok || !present);
  e.present = present;
  return ok;
}

void WriteEntry(MRVDLGSBUFFER buffer, const Entry& e) {
  const bool p = e.present;
  const std::u16string& w = e.wide;
  bool ok = false;
  switch (e.kind) {
    case 0:
      ok = MrvActDlgs_WriteInt32(buffer, p, static_cast<int32_t>(e.number));
      break;
    case 1:
      ok = MrvActDlgs_WriteInt64(buffer, p, &e.number);
      break;
    case 2:
      ok = MrvActDlgs_WriteDouble(buffer, p, &e.real);
      break;
    case 3: {
      TZantorDateTimeRecord v;
      std::memcpy(&v, e.raw, sizeof v);
      ok = MrvActDlgs_WriteTZantorDateTime(buffer, p, &v);
      break;
    }
    case 4: {
      MrvGuid v;
      std::memcpy(&v, e.raw, sizeof v);
      ok = MrvActDlgs_WriteGUID(buffer, p, &v);
      break;
    }
    case 5:
      ok = MrvActDlgs_WriteString(buffer, p, e.text.c_str());
      break;
    case 6:
      ok = MrvActDlgs_WriteWideString(buffer, p, w.c_str());
      break;
    case 7:
      ok = MrvActDlgs_WriteBool(buffer, p, e.number != 0);
      break;
    case 8:
      ok = MrvActDlgs_WriteTMediaChannelID(buffer, p, &e.number, e.small, w.c_str());
      break;
    case 9: {
      MrvGuid v;
      std::memcpy(&v, e.raw, sizeof v);
      ok = MrvActDlgs_WriteTResourceID(buffer, p, &v, w.c_str());
      break;
    }
    default:
      ok = MrvActDlgs_WriteTEventTypeID(buffer, p, &e.number, w.c_str());
      break;
  }
  Check(ok);
}

bool Same(const Entry& a, const Entry& b) {
  if (a.present != b.present) return false;
  if (!a.present) return true;
  // Doubles by their bits: a NaN equals itself.
  return a.number == b.number && a.small == b.small && std::memcmp(&a.real, &b.real, sizeof a.real) == 0 &&
         std::memcmp(a.raw, b.raw, sizeof a.raw) == 0 && a.text == b.text && a.wide == b.wide;
}

struct Action {
  int32_t code = 0;
  bool commented = false;
  std::u16string comment;
  std::vector<Entry> entries;
  bool whole = false;
};

// The header and one entry per kind of `kinds`, up to the first failure.
Action ReadAction(MRVDLGSBUFFER buffer, const std::vector<int>& kinds) {
  Action action;
  const char16_t* comment = u"x";
  Check(MrvActDlgs_ReadActionInfo(buffer, &action.code, &action.commented, &comment));
  const Span span = Bytes(buffer);
  const bool valid = Valid(buffer);
  Check(valid || (action.code == MRVACTDLGS_NO_ACTION_CODE && !action.commented));
  Check((comment != nullptr) == action.commented);
  if (action.commented) action.comment = Text(comment, span);
  if (!valid) return action;
  for (int kind : kinds) {
    Entry e;
    e.kind = kind;
    if (!ReadEntry(buffer, span, e)) {
      // Failed for good.
      Check(!ReadEntry(buffer, span, e) && !Valid(buffer));
      return action;
    }
    action.entries.push_back(e);
  }
  action.whole = true;
  return action;
}

void BufferRoundTrip(const uint8_t* data, size_t size) {
  std::vector<int> kinds;
  for (size_t i = 0; i + 1 < size; i += 2) kinds.push_back(data[i] % kKinds);
  MRVDLGSBUFFER read = MrvActDlgs_CreateReadBuffer(data, static_cast<int32_t>(size));
  Check(read != nullptr);
  const Action action = ReadAction(read, kinds);
  Check(MrvActDlgs_DestroyBuffer(read));
  Check(!MrvActDlgs_DestroyBuffer(read));
  // Without a header nothing was read whole.
  if (action.code == MRVACTDLGS_NO_ACTION_CODE) return;

  MRVDLGSBUFFER write = MrvActDlgs_CreateWriteBuffer();
  Check(write != nullptr);
  Check(MrvActDlgs_WriteActionInfo(write, action.code, action.commented, action.comment.c_str()));
  for (const Entry& e : action.entries) WriteEntry(write, e);
  const Span span = Bytes(write);
  MRVDLGSBUFFER again = MrvActDlgs_CreateReadBuffer(span.begin, static_cast<int32_t>(span.size));
  Check(again != nullptr);
  std::vector<int> written_kinds;
  for (const Entry& e : action.entries) written_kinds.push_back(e.kind);
  const Action back = ReadAction(again, written_kinds);
  Check(back.whole && back.code == action.code);
  // An empty comment is not stored.
  Check(back.commented == (action.commented && !action.comment.empty()) && back.comment == action.comment);
  Check(back.entries.size() == action.entries.size());
  for (size_t i = 0; i < back.entries.size(); ++i) Check(Same(back.entries[i], action.entries[i]));
  bool flag = true;
  Check(!MrvActDlgs_ReadBool(again, &flag, nullptr) && !flag);
  Check(MrvActDlgs_DestroyBuffer(again));
  Check(MrvActDlgs_DestroyBuffer(write));
}

void Conversions(const uint8_t* data, size_t size) {
  std::u16string wide(size / 2, u'\0');
  std::memcpy(wide.data(), data, wide.size() * 2);
  const auto length = static_cast<int32_t>(wide.size());

  TZantorDateTimeRecord when{};
  if (length > 0 && MrvActDlgs_ConvertStringToTZantorDateTime(wide.c_str(), length, &when)) {
    char16_t text[64];
    if (MrvActDlgs_ConvertTZantorDateTimeToString(text, 64, &when)) {
      TZantorDateTimeRecord back{};
      Check(MrvActDlgs_ConvertStringToTZantorDateTime(text, 1, &back));
      Check(std::memcmp(&back, &when, sizeof back) == 0);
    }
  }
  MrvGuid guid{};
  if (MrvActDlgs_ConvertStringToGuid(wide.c_str(), length, &guid)) {
    char16_t text[37];
    Check(MrvActDlgs_ConvertGuidToString(text, 37, &guid) == 1);
    MrvGuid back{};
    Check(MrvActDlgs_ConvertStringToGuid(text, 36, &back) && std::memcmp(&back, &guid, sizeof back) == 0);
  }
  // 8-bit text to UTF-16 and back: well-formed UTF-8 comes back as it was.
  const std::string bytes(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  uint32_t units = 0;
  Check(MrvActDlgs_ConvertAnsiToWideString(nullptr, &units, bytes.c_str()) == 0 && units >= 1);
  std::u16string converted(units, u'\x55');
  Check(MrvActDlgs_ConvertAnsiToWideString(converted.data(), &units, bytes.c_str()) == 1);
  Check(converted[units - 1] == 0);
  int32_t room = 0;
  Check(MrvActDlgs_ConvertWideToAnsiString(nullptr, &room, converted.c_str()) == 0 && room >= 1);
  std::string again(static_cast<size_t>(room), '\x55');
  Check(MrvActDlgs_ConvertWideToAnsiString(again.data(), &room, converted.c_str()) == 1);
  Check(again[static_cast<size_t>(room) - 1] == 0);
  again.resize(static_cast<size_t>(room) - 1);
  if (converted.find(u'\xFFFD') == std::u16string::npos) Check(again == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  BufferRoundTrip(data, size);
  Conversions(data, size);
  return 0;
}
