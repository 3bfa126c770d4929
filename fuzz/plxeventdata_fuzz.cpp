// Event-data records as the platform's database hands them back. Byte 0:
// bits 0-2 the action code (0, 1107, 1298, 500, 424242, 1000, or 4 bytes of
// input), bit 3 a binary form (the input left after the fields), bit 4 a
// wrong size word. Bytes 1-3: the fields present (20 bits, mask order).
// Then each present field in mask order: numbers of 4 or 8 bytes, texts as a
// signed length byte and that many UTF-16 units (the record keeps its
// length, the units it lacks are zeros). Every record is restored as an action
// and as a template, described, and what was restored fills a record again.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/plx_fuzz_catalogue.h"
#include "platform/actions/exports/export_frame.h"

using namespace PlxPLC;

namespace {

// Ends the run with the broken rule.
[[noreturn]] void Fail(const char* rule) {
  std::fprintf(stderr, "plxeventdata: %s\n", rule);
  abort();
}

constexpr int32_t kCodes[] = {0, 1107, 1298, 500, 424242, 1000};
constexpr int32_t kWrongSizes[] = {152, 148, 0, static_cast<int32_t>(sizeof(TPlxEventData)) + 1};

class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    T value{};
    const size_t n = at_ + sizeof value <= size_ ? sizeof value : size_ - at_;
    std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }
  const uint8_t* Rest() const { return data_ + at_; }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The texts and numbers a record points into.
struct TStorage {
  std::vector<std::u16string> texts;
  int32_t int32s[4]{};
  int64_t int64s[4]{};
  double doubles[2]{};
  TPlxDateTime times[2]{};
};

TPlxEventText TakeText(TInput& input, TStorage& storage) {
  const auto length = static_cast<int32_t>(input.Take<int8_t>());
  std::u16string& text = storage.texts.emplace_back(static_cast<size_t>(length > 0 ? length : 0), u'\0');
  for (char16_t& unit : text) unit = input.Take<char16_t>();
  return {length, text.c_str()};
}

void Build(TInput& input, uint32_t mask, TPlxEventData& record, TStorage& storage) {
  storage.texts.reserve(12);
  const int32_t** int32s[] = {&record.Int32_A, &record.Int32_B, &record.Int32_C, &record.Int32_D};
  const int64_t** int64s[] = {&record.Int64_A, &record.Int64_B, &record.Int64_C, &record.Int64_D};
  const double** doubles[] = {&record.Double_A, &record.Double_B};
  const TPlxDateTime** times[] = {&record.Time_A, &record.Time_B};
  TPlxEventText* texts[] = {&record.String_A,  &record.String_B,   &record.String_C,    &record.String_D,
                            &record.FirstUser, &record.SecondUser, &record.WindowsHost, &record.WindowsUser};
  int bit = 0;
  for (int i = 0; i < 4; ++i, ++bit) {
    if (mask & (1u << bit)) *int32s[i] = &(storage.int32s[i] = input.Take<int32_t>());
  }
  for (int i = 0; i < 4; ++i, ++bit) {
    if (mask & (1u << bit)) *int64s[i] = &(storage.int64s[i] = input.Take<int64_t>());
  }
  for (int i = 0; i < 4; ++i, ++bit) {
    if (mask & (1u << bit)) *texts[i] = TakeText(input, storage);
  }
  for (int i = 0; i < 2; ++i, ++bit) {
    if (mask & (1u << bit)) *doubles[i] = &(storage.doubles[i] = input.Take<double>());
  }
  for (int i = 0; i < 2; ++i, ++bit) {
    if (mask & (1u << bit)) *times[i] = &(storage.times[i] = input.Take<TPlxDateTime>());
  }
  for (int i = 4; i < 8; ++i, ++bit) {
    if (mask & (1u << bit)) *texts[i] = TakeText(input, storage);
  }
}

void ExpectWrongSize() {
  TPlxActErrorInfo error{};
  if (!PlxAct_GetLastError(&error) || error.ErrorClass != 1008 || error.ErrorCode != 8) Fail("wrong size refused");
}

// A filled record: each text is absent (no address, length 0) or an address with a length of 0 or more.
void CheckFilled(PlxAction* object) {
  TPlxEventData record{};
  record.Size = sizeof record;
  uint8_t flag = 1;
  if (!PlxAct_GetActionEventData(object, &record, &flag) || flag != 0) Fail("fill");
  for (const TPlxEventText* text : {&record.String_A, &record.String_B, &record.String_C, &record.String_D,
                                    &record.FirstUser, &record.SecondUser, &record.WindowsHost,
                                    &record.WindowsUser}) {
    if (text->Text == nullptr ? text->Length != 0 : text->Length < 0) Fail("filled text");
  }
  if (record.Binary != nullptr || record.BinarySize != 0) Fail("filled binary form");
}

// Lines 0, 1, ... and then one line -1, every text given.
struct TLines {
  int32_t next = 0;
  bool closed = false;
};

void Line(void* user, int32_t index, const char16_t* first, const char16_t* second) {
  auto& lines = *static_cast<TLines*>(user);
  if (lines.closed || first == nullptr || second == nullptr) Fail("description line");
  if (index == -1) {
    lines.closed = true;
  } else if (index != lines.next++) {
    Fail("description index");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzExports();
  if (size < 1 || size > 8192) return 0;
  TInput input(data, size);
  const auto mode = input.Take<uint8_t>();
  const uint32_t mask = (input.Take<uint8_t>() | input.Take<uint8_t>() << 8 | input.Take<uint8_t>() << 16) & 0xFFFFF;
  TPlxEventData record{};
  record.Size = (mode & 0x10) ? kWrongSizes[(mode >> 5) & 3] : static_cast<int32_t>(sizeof record);
  record.ActionCode = (mode & 7) < 6 ? kCodes[mode & 7] : input.Take<int32_t>();
  TStorage storage;
  Build(input, mask, record, storage);
  if (mode & 8) {
    record.Binary = input.Rest();
    record.BinarySize = static_cast<int32_t>(input.Left());
  }

  if (mode & 0x10) {
    PlxAction* refused = nullptr;
    uint8_t flag = 1;
    if (PlxAct_GetActionEventDescription(&record, nullptr, Line, 0)) Fail("description of a wrong size");
    ExpectWrongSize();
    if (PlxAct_RestoreActionFromEventData(&record) || PlxMatchAct_RestoreActionFromEventData(&record)) {
      Fail("restore of a wrong size");
    }
    ExpectWrongSize();
    refused = Plavik_Action_CreateActionByName(u"ZoomIn");
    if (PlxAct_GetActionEventData(refused, &record, &flag) || flag != 1) Fail("fill of a wrong size");
    ExpectWrongSize();
    PlxAct_CloseHandle(refused);
  } else {
    if (PlxAction* action = PlxAct_RestoreActionFromEventData(&record)) {
      CheckFilled(action);
      PlxAct_CloseHandle(action);
    }
    if (PlxAction* match_action = PlxMatchAct_RestoreActionFromEventData(&record)) {
      CheckFilled(match_action);
      PlxAction* made = nullptr;
      if (!PlxMatchAct_CreateActionFromTemplate(match_action, nullptr, &made) || made == nullptr) {
        Fail("action from the template");
      }
      PlxAct_CloseHandle(made);
      PlxAct_CloseHandle(match_action);
    }
    TLines lines;
    // A description fails only with its reason left (a date that has no text, say).
    TPlxActErrorInfo error{};
    if (PlxAct_GetActionEventDescription(&record, &lines, Line, 0) ? !lines.closed : !PlxAct_GetLastError(&error)) {
      Fail("description");
    }
  }
  if (PlxAct_GetNumberOfOpenHandles() != 0) Fail("open handles");
  return 0;
}
