// Steps of `plc` for the PLC commands and the notification accessors.
//
// A step per command of the table, named after its operation in lower case
// with hyphens (SubscribeActionsAll: subscribe-actions-all), and the short
// names enum-events, enum-blocking-filters, enum-tours, enum-cycles,
// enum-timers, check-actions, check-tours, check-cycles, check-timers,
// start-event-id, get-info, set-blocking-filter-id and -name. Arguments by
// payload: LIST (comma-separated numbers, 32-hex-digit identifiers or names;
// empty for none), F1:F2, HEX, ID|NAME[:VALUES[:OPTIONS]] (VALUES "-" none,
// "+" all defaults, or key=value,...; OPTIONS key=N (the foreign key),
// result=SIZE), ITEMS (HEX32=STATE,... or NAME=STATE,...), N, N:M, N:NAME,
// NAME; enumerations 0|1 (the variant). Accessors: get-action:H[:SIZE],
// get-event:H:INFOSIZE:VALUESSIZE[:SIZE], get-blocking-filter:H[:SIZE],
// get-tour, get-cycle, get-timer:H[:SIZE]; destroy:H; type:H. H is a number or #K.
//
// Lines: "ok STEP", "list null" | "list N V...", "handles null" | "handles N
// H...", "result SIZE EVENTID EVENTTYPEID", "info UTF8 UTF16HEX", "record KIND
// FIELD=VALUE..." ("null" for absent pointers; texts as LENGTH:TEXT in slots;
// "pointers=inside" when every pointer lies in the notification's data),
// "unchanged 0|1" before the error line of a failed accessor, "destroyed H", "type H TYPE".
#include "platform/dbi/probe/plc_command_steps.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/plc/plc_accessors.h"
#include "platform/dbi/plc/plc_client.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

constexpr uint8_t kPattern = 0xA5;

std::mutex handles_lock;
std::vector<uint32_t> noted_handles;

// "SubscribeActionsByCode" -> "subscribe-actions-by-code"; "ByID" -> "by-id".
std::string StepName(const char* operation) {
  std::string out;
  const size_t n = std::strlen(operation);
  for (size_t i = 0; i < n; ++i) {
    const char c = operation[i];
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const bool after_lower = i > 0 && std::islower(static_cast<unsigned char>(operation[i - 1])) != 0;
    const bool starts_word = i > 0 && i + 1 < n && std::isupper(static_cast<unsigned char>(operation[i - 1])) != 0 &&
                             std::islower(static_cast<unsigned char>(operation[i + 1])) != 0;
    if (upper && (after_lower || starts_word)) out += '-';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

const std::map<std::string, PLCOperation>& StepOperations() {
  static const std::map<std::string, PLCOperation> steps = [] {
    std::map<std::string, PLCOperation> out;
    for (const PLCCommandRow& row : PLCCommandTable()) out.emplace(StepName(row.name), row.operation);
    const std::pair<const char*, PLCOperation> shorts[] = {
        {"enum-events", PLCOperation::kEnumerateEvents},
        {"enum-blocking-filters", PLCOperation::kEnumerateBlockingFilters},
        {"enum-tours", PLCOperation::kEnumerateTours},
        {"enum-cycles", PLCOperation::kEnumerateCycles},
        {"enum-timers", PLCOperation::kEnumerateTimers},
        {"check-actions", PLCOperation::kCheckActionSubscription},
        {"check-tours", PLCOperation::kCheckTourSubscriptionByID},
        {"check-cycles", PLCOperation::kCheckCycleSubscriptionByID},
        {"check-timers", PLCOperation::kCheckTimerSubscriptionByID},
        {"start-event-id", PLCOperation::kStartEventByTypeID},
        {"get-info", PLCOperation::kGetInfoW},
        {"set-blocking-filter-id", PLCOperation::kSetBlockingFilterByID},
        {"set-blocking-filter-name", PLCOperation::kSetBlockingFilterByName},
    };
    for (const auto& [name, operation] : shorts) out.emplace(name, operation);
    return out;
  }();
  return steps;
}

Args Split(const std::string& text, char separator) {
  Args out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Everything after the step's name, split at colons.
Args StepArgs(const std::string& step) {
  const size_t colon = step.find(':');
  return colon == std::string::npos ? Args{} : Split(step.substr(colon + 1), ':');
}

const std::string& Arg(const Args& args, size_t index) {
  static const std::string empty;
  return index < args.size() ? args[index] : empty;
}

std::vector<uint8_t> Ident(const std::string& hex) {
  std::vector<uint8_t> bytes = FromHex(hex);
  if (bytes.size() != 16) throw UsageError("an identifier has 32 hex digits: " + hex);
  return bytes;
}

std::string Utf8(const char16_t* text, size_t length) { return Zantor::WideToUtf8(std::u16string_view(text, length)); }

std::string Utf8(const char16_t* text) {
  return text == nullptr ? "null" : Utf8(text, std::char_traits<char16_t>::length(text));
}

uint32_t HandleOf(const std::string& text) {
  if (!text.empty() && text[0] == '#') {
    std::lock_guard<std::mutex> guard(handles_lock);
    const auto index = static_cast<size_t>(ToInt(text.substr(1)));
    if (index >= noted_handles.size()) throw UsageError("no handle " + text);
    return noted_handles[index];
  }
  return static_cast<uint32_t>(ToUInt(text));
}

// Everything the arguments of one command point to.
struct Storage {
  std::vector<int32_t> int32s;
  std::vector<int64_t> int64s;
  std::vector<uint8_t> bytes;
  std::vector<std::u16string> texts;
  std::vector<const char16_t*> names;
  std::vector<TPlxPlcBlockingFilterByID> by_id;
  std::vector<TPlxPlcBlockingFilterByName> by_name;
  TPlxPlcEventValues values{};
  int32_t value_int32[4] = {};
  int64_t value_eight[8] = {};
  std::u16string value_texts[8];
  std::vector<uint8_t> value_data;
  int64_t foreign_key = 0;
  TPlxPlcEventResult result{};
  std::u16string info;
};

void ParseValues(const std::string& text, Storage& storage, PLCArguments& args) {
  if (text.empty() || text == "-") return;
  TPlxPlcEventValues& v = storage.values;
  v.Size = sizeof v;
  args.values = &v;
  if (text == "+") return;
  const char* const int32_names[] = {"int32_a", "int32_b", "int32_c", "int32_d"};
  const char* const eight_names[] = {"int64_a", "int64_b", "int64_c", "int64_d",
                                     "double_a", "double_b", "time_a", "time_b"};
  const char* const text_names[] = {"string_a", "string_b", "string_c", "string_d",
                                    "first_user", "second_user", "windows_user", "windows_host"};
  const int32_t** int32_fields[] = {&v.EventInt32_A, &v.EventInt32_B, &v.EventInt32_C, &v.EventInt32_D};
  const void** eight_fields[] = {
      reinterpret_cast<const void**>(&v.EventInt64_A),  reinterpret_cast<const void**>(&v.EventInt64_B),
      reinterpret_cast<const void**>(&v.EventInt64_C),  reinterpret_cast<const void**>(&v.EventInt64_D),
      reinterpret_cast<const void**>(&v.EventDouble_A), reinterpret_cast<const void**>(&v.EventDouble_B),
      reinterpret_cast<const void**>(&v.EventTime_A),   reinterpret_cast<const void**>(&v.EventTime_B)};
  TPlxPlcString* text_fields[] = {&v.EventString_A, &v.EventString_B, &v.EventString_C, &v.EventString_D,
                                  &v.FirstUser,     &v.SecondUser,    &v.WindowsUser,   &v.WindowsHost};
  for (const std::string& item : Split(text, ',')) {
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    bool known = true;
    if (key == "size") {
      v.Size = static_cast<int32_t>(ToInt(value));
    } else if (key == "kind") {
      v.EventDataKind = static_cast<int32_t>(ToInt(value));
    } else if (key == "head1" || key == "head2" || key == "head3") {
      (key == "head1" ? v.HeadValue1 : key == "head2" ? v.HeadValue2 : v.HeadValue3) = ToInt(value);
    } else if (key == "data") {
      storage.value_data = FromHex(value);
      v.DataSize = static_cast<int32_t>(storage.value_data.size());
      v.Data = storage.value_data.data();
    } else {
      known = false;
    }
    for (size_t i = 0; i < 4 && !known; ++i) {
      if (key != int32_names[i]) continue;
      storage.value_int32[i] = static_cast<int32_t>(ToInt(value));
      *int32_fields[i] = &storage.value_int32[i];
      known = true;
    }
    for (size_t i = 0; i < 8 && !known; ++i) {
      if (key != eight_names[i]) continue;
      if (key.rfind("double", 0) == 0) {
        const double d = std::stod(value);
        std::memcpy(&storage.value_eight[i], &d, sizeof d);
      } else {
        storage.value_eight[i] = ToInt(value);
      }
      *eight_fields[i] = &storage.value_eight[i];
      known = true;
    }
    for (size_t i = 0; i < 8 && !known; ++i) {
      if (key != text_names[i]) continue;
      storage.value_texts[i] = Zantor::Utf8ToWide(value);
      text_fields[i]->Text = storage.value_texts[i].c_str();
      known = true;
    }
    if (!known) throw UsageError("unknown event value: " + key);
  }
}

void ParseOptions(const std::string& text, Storage& storage, PLCArguments& args) {
  for (const std::string& item : Split(text, ',')) {
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const int64_t value = eq == std::string::npos ? 0 : ToInt(item.substr(eq + 1));
    if (key == "key") {
      storage.foreign_key = value;
      args.foreign_key = &storage.foreign_key;
    } else if (key == "result") {
      storage.result.Size = static_cast<int32_t>(value);
    } else {
      throw UsageError("unknown option: " + key);
    }
  }
}

void SetNames(const std::string& text, Storage& storage, PLCArguments& args) {
  for (const std::string& name : Split(text, ',')) storage.texts.push_back(Zantor::Utf8ToWide(name));
  for (const std::u16string& name : storage.texts) storage.names.push_back(name.c_str());
  args.count = static_cast<int32_t>(storage.names.size());
  args.items = storage.names.data();
}

// The arguments of the row's payload from the step's.
void ParseArguments(const PLCCommandRow& row, const Args& parts, Storage& storage, PLCArguments& args) {
  const std::string& first = Arg(parts, 0);
  switch (row.payload) {
    case PLCPayload::kNone:
      args.variant = row.answer == PLCAnswer::kRecords && ToInt(first.empty() ? "0" : first) != 0;
      return;
    case PLCPayload::kInt32List:
      for (const std::string& item : Split(first, ',')) storage.int32s.push_back(static_cast<int32_t>(ToInt(item)));
      args.count = static_cast<int32_t>(storage.int32s.size());
      args.items = storage.int32s.data();
      return;
    case PLCPayload::kInt64List:
      for (const std::string& item : Split(first, ',')) storage.int64s.push_back(ToInt(item));
      args.count = static_cast<int32_t>(storage.int64s.size());
      args.items = storage.int64s.data();
      return;
    case PLCPayload::kIdentList:
      for (const std::string& item : Split(first, ',')) {
        const std::vector<uint8_t> id = Ident(item);
        storage.bytes.insert(storage.bytes.end(), id.begin(), id.end());
      }
      args.count = static_cast<int32_t>(storage.bytes.size() / 16);
      args.items = storage.bytes.data();
      return;
    case PLCPayload::kNameList:
      SetNames(first, storage, args);
      return;
    case PLCPayload::kFlags:
      args.flag1 = static_cast<uint8_t>(ToInt(first.empty() ? "1" : first));
      args.flag2 = static_cast<uint8_t>(ToInt(Arg(parts, 1).empty() ? "1" : Arg(parts, 1)));
      return;
    case PLCPayload::kAction:
      storage.bytes = FromHex(first.empty() ? "-" : first);
      args.size = static_cast<int32_t>(storage.bytes.size());
      args.data = storage.bytes.data();
      return;
    case PLCPayload::kEventID:
    case PLCPayload::kEventIDKey:
    case PLCPayload::kEventName:
    case PLCPayload::kEventNameKey:
      if (row.payload == PLCPayload::kEventID || row.payload == PLCPayload::kEventIDKey) {
        args.id = ToInt(first);
      } else {
        storage.texts.push_back(Zantor::Utf8ToWide(first));
        args.name = storage.texts.back().c_str();
      }
      ParseValues(Arg(parts, 1), storage, args);
      storage.result.Size = sizeof storage.result;
      ParseOptions(Arg(parts, 2), storage, args);
      args.result = &storage.result;
      return;
    case PLCPayload::kSetterByID:
    case PLCPayload::kSetterByName:
      for (const std::string& item : Split(first, ',')) {
        const size_t eq = item.find('=');
        const auto state = static_cast<uint8_t>(ToInt(eq == std::string::npos ? "0" : item.substr(eq + 1)));
        if (row.payload == PLCPayload::kSetterByID) {
          TPlxPlcBlockingFilterByID entry{};
          const std::vector<uint8_t> id = Ident(item.substr(0, eq));
          std::memcpy(entry.ID, id.data(), 16);
          entry.State = state;
          std::memset(entry.Reserved, kPattern, sizeof entry.Reserved);
          storage.by_id.push_back(entry);
        } else {
          storage.texts.push_back(Zantor::Utf8ToWide(item.substr(0, eq)));
          TPlxPlcBlockingFilterByName entry{};
          entry.State = state;
          std::memset(entry.Reserved, kPattern, sizeof entry.Reserved);
          storage.by_name.push_back(entry);
        }
      }
      for (size_t i = 0; i < storage.by_name.size(); ++i) storage.by_name[i].Name = storage.texts[i].c_str();
      args.count = static_cast<int32_t>(row.payload == PLCPayload::kSetterByID ? storage.by_id.size()
                                                                                : storage.by_name.size());
      args.items = row.payload == PLCPayload::kSetterByID ? static_cast<const void*>(storage.by_id.data())
                                                          : static_cast<const void*>(storage.by_name.data());
      return;
    case PLCPayload::kSelector:
      args.flag1 = static_cast<uint8_t>(ToInt(first));
      return;
    case PLCPayload::kNumber:
      args.number = static_cast<int32_t>(ToInt(first));
      return;
    case PLCPayload::kNumberPair:
      args.number = static_cast<int32_t>(ToInt(first));
      args.second = static_cast<int32_t>(ToInt(Arg(parts, 1)));
      return;
    case PLCPayload::kNumberName:
      args.number = static_cast<int32_t>(ToInt(first));
      storage.texts.push_back(Zantor::Utf8ToWide(Arg(parts, 1)));
      args.name = storage.texts.back().c_str();
      return;
    case PLCPayload::kName:
      storage.texts.push_back(Zantor::Utf8ToWide(first));
      args.name = storage.texts.back().c_str();
      return;
  }
}

struct ListPrinter {
  const std::function<void(const std::string&)>* print;

  static void Int32s(void* user, const int32_t* first, const int32_t* end) {
    std::string line = "list";
    if (first == nullptr && end == nullptr) {
      line += "\tnull";
    } else {
      line += "\t" + std::to_string(end - first);
      for (const int32_t* at = first; at != end; ++at) line += "\t" + std::to_string(*at);
    }
    (*static_cast<ListPrinter*>(user)->print)(line);
  }

  static void Handles(void* user, const uint32_t* first, const uint32_t* end) {
    std::string line = "handles";
    if (first == nullptr && end == nullptr) {
      line += "\tnull";
    } else {
      line += "\t" + std::to_string(end - first);
      for (const uint32_t* at = first; at != end; ++at) {
        line += "\t" + std::to_string(*at);
        NotePlcHandle(*at);
      }
    }
    (*static_cast<ListPrinter*>(user)->print)(line);
  }
};

// The fields of a filled record, one "NAME=VALUE" after the other.
class RecordLine {
 public:
  RecordLine(const std::string& kind, const TPlxPlcClientNotification& notification) : line_("record\t" + kind) {
    if (const Zantor::Buffer::PtrType& data = notification.RecordData()) {
      begin_ = data->Data();
      end_ = data->Data() + data->DataSize();
    }
  }

  void Add(const std::string& name, const std::string& value) { line_ += "\t" + name + "=" + value; }
  void Add(const std::string& name, int64_t value) { Add(name, std::to_string(value)); }
  void Pointer(const void* pointer, size_t size) {
    const auto* at = static_cast<const uint8_t*>(pointer);
    if (at != nullptr && (at < begin_ || at + size > end_)) inside_ = false;
  }
  void Text(const std::string& name, const char16_t* text) {
    Pointer(text, 2);
    Add(name, Utf8(text));
  }
  void Slot(const std::string& name, const TPlxPlcString& slot) {
    Pointer(slot.Text, size_t(slot.Length) * 2 + 2);
    Add(name, slot.Text == nullptr ? "null" : std::to_string(slot.Length) + ":" + Utf8(slot.Text, size_t(slot.Length)));
  }
  template <class T>
  void Optional(const std::string& name, const T* value) {
    Pointer(value, sizeof(T));
    Add(name, value == nullptr ? "null" : ValueText(*value));
  }
  std::string Finish() {
    Add("pointers", inside_ ? "inside" : "outside");
    return line_;
  }

 private:
  static std::string ValueText(double value) { return std::to_string(value); }
  static std::string ValueText(int64_t value) { return std::to_string(value); }
  static std::string ValueText(int32_t value) { return std::to_string(value); }

  std::string line_;
  const uint8_t* begin_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool inside_ = true;
};

template <class Record>
bool Untouched(const Record& record, size_t from) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = from; i < sizeof record; ++i) {
    if (bytes[i] != kPattern) return false;
  }
  return true;
}

void AddValues(RecordLine& line, const TPlxPlcEventData& record) {
  const TPlxPlcEventValues& v = record.Values;
  if (record.HasValues == 0) {
    line.Add("Values.Size", v.Size);
    line.Add("Values", Untouched(v, sizeof v.Size) ? "untouched" : "changed");
    return;
  }
  line.Add("Values.Size", v.Size);
  line.Add("EventDataKind", v.EventDataKind);
  line.Add("HeadValue1", v.HeadValue1);
  line.Add("HeadValue2", v.HeadValue2);
  line.Add("HeadValue3", v.HeadValue3);
  line.Optional("EventInt32_A", v.EventInt32_A);
  line.Optional("EventInt32_B", v.EventInt32_B);
  line.Optional("EventInt32_C", v.EventInt32_C);
  line.Optional("EventInt32_D", v.EventInt32_D);
  line.Optional("EventInt64_A", v.EventInt64_A);
  line.Optional("EventInt64_B", v.EventInt64_B);
  line.Optional("EventInt64_C", v.EventInt64_C);
  line.Optional("EventInt64_D", v.EventInt64_D);
  line.Optional("EventDouble_A", v.EventDouble_A);
  line.Optional("EventDouble_B", v.EventDouble_B);
  line.Optional("EventTime_A", v.EventTime_A);
  line.Optional("EventTime_B", v.EventTime_B);
  line.Slot("EventString_A", v.EventString_A);
  line.Slot("EventString_B", v.EventString_B);
  line.Slot("EventString_C", v.EventString_C);
  line.Slot("EventString_D", v.EventString_D);
  line.Add("DataSize", v.DataSize);
  line.Pointer(v.Data, static_cast<size_t>(v.DataSize));
  line.Add("Data", v.Data == nullptr ? "null" : ToHex(static_cast<const uint8_t*>(v.Data), size_t(v.DataSize)));
  line.Slot("FirstUser", v.FirstUser);
  line.Slot("SecondUser", v.SecondUser);
  line.Slot("WindowsUser", v.WindowsUser);
  line.Slot("WindowsHost", v.WindowsHost);
}

std::string EventLine(const TPlxPlcClientNotification& notification, const TPlxPlcEventData& record) {
  RecordLine line("event", notification);
  line.Add("Size", record.Size);
  line.Add("State", record.State);
  line.Add("HasValues", record.HasValues);
  const TPlxPlcEventInfo& info = record.Info;
  line.Add("Info.Size", info.Size);
  line.Text("Name", info.Name);
  line.Add("EventID", info.EventID);
  line.Add("EventTypeID", info.EventTypeID);
  line.Add("StartTime", info.StartTime);
  line.Optional("PrehistTime", info.PrehistTime);
  line.Optional("StopTime", info.StopTime);
  line.Optional("StopHintID", info.StopHintID);
  line.Optional("ForeignKey", info.ForeignKey);
  AddValues(line, record);
  return line.Finish();
}

std::string TourLine(const std::string& kind, const TPlxPlcClientNotification& notification,
                     const TPlxPlcTourData& record) {
  RecordLine line(kind, notification);
  line.Add("Size", record.Size);
  line.Text("Name", record.Name);
  line.Add("ID", record.ID);
  line.Add("Value1", record.Value1);
  line.Add("Value2", record.Value2);
  line.Add("Value3", record.Value3);
  line.Add("Flag", record.Flag);
  return line.Finish();
}

// Fills the record (pattern bytes, then the sizes) through the accessor and
// prints it; after a failure "unchanged 0|1" comes before the error line.
template <class Record>
void Access(Record& record, const std::function<void()>& read, const std::function<std::string()>& describe,
            const std::function<void(const std::string&)>& print) {
  Record before = record;
  try {
    read();
  } catch (...) {
    print(std::string("unchanged\t") + (std::memcmp(&before, &record, sizeof record) == 0 ? "1" : "0"));
    throw;
  }
  print(describe());
}

template <class Record>
void Prefill(Record& record, const std::string& size) {
  std::memset(&record, kPattern, sizeof record);
  record.Size = static_cast<int32_t>(size.empty() ? sizeof record : ToInt(size));
}

bool RunAccessor(const std::string& name, const Args& parts, const std::function<void(const std::string&)>& print) {
  static const char* const kAccessors[] = {"get-action", "get-event", "get-blocking-filter", "get-tour",
                                           "get-cycle",  "get-timer", "destroy",   "type"};
  bool known = false;
  for (const char* accessor : kAccessors) known = known || name == accessor;
  if (!known) return false;
  const uint32_t handle = HandleOf(Arg(parts, 0));
  if (name == "destroy") {
    PLCNotificationHandles().Remove(handle);
    print("destroyed\t" + std::to_string(handle));
    return true;
  }
  const ReferencePointer<TPlxPlcClientNotification> n = PLCNotificationHandles().FindAs<TPlxPlcClientNotification>(handle);
  if (name == "type") {
    print("type\t" + std::to_string(handle) + "\t" + std::to_string(n->Type()));
    return true;
  }
  if (name == "get-action") {
    TPlxPlcActionData record;
    Prefill(record, Arg(parts, 1));
    Access(record, [&] { GetActionData(*n, record); },
           [&] {
             RecordLine line("action", *n);
             line.Add("Size", record.Size);
             line.Add("DataSize", record.DataSize);
             line.Pointer(record.Data, static_cast<size_t>(record.DataSize));
             line.Add("Data", ToHex(static_cast<const uint8_t*>(record.Data), static_cast<size_t>(record.DataSize)));
             return line.Finish();
           },
           print);
  } else if (name == "get-event") {
    TPlxPlcEventData record;
    Prefill(record, Arg(parts, 3));
    Prefill(record.Info, Arg(parts, 1));
    Prefill(record.Values, Arg(parts, 2));
    Access(record, [&] { GetEventData(*n, record); }, [&] { return EventLine(*n, record); }, print);
  } else if (name == "get-blocking-filter") {
    TPlxPlcBlockingFilterData record;
    Prefill(record, Arg(parts, 1));
    Access(record, [&] { GetBlockingFilterData(*n, record); },
           [&] {
             RecordLine line("blocking-filter", *n);
             line.Add("Size", record.Size);
             line.Text("Name", record.Name);
             line.Add("ID", ToHex(record.ID, sizeof record.ID));
             line.Add("State", record.State);
             return line.Finish();
           },
           print);
  } else if (name == "get-tour" || name == "get-cycle") {
    TPlxPlcTourData record;
    Prefill(record, Arg(parts, 1));
    const bool tour = name == "get-tour";
    Access(record, [&] { tour ? GetTourData(*n, record) : GetCycleData(*n, record); },
           [&] { return TourLine(tour ? "tour" : "cycle", *n, record); }, print);
  } else {
    TPlxPlcTimerData record;
    Prefill(record, Arg(parts, 1));
    Access(record, [&] { GetTimerData(*n, record); },
           [&] {
             RecordLine line("timer", *n);
             line.Add("Size", record.Size);
             line.Text("Name", record.Name);
             line.Add("ID", record.ID);
             line.Add("Flag", record.Flag);
             return line.Finish();
           },
           print);
  }
  return true;
}

}  // namespace

void NotePlcHandle(uint32_t handle) {
  std::lock_guard<std::mutex> guard(handles_lock);
  noted_handles.push_back(handle);
}

bool RunPlcCommandStep(TPlxPLCClient& client, const std::string& name, const std::string& step,
                       const std::function<void(const std::string&)>& print) {
  const Args parts = StepArgs(step);
  if (RunAccessor(name, parts, print)) return true;
  const auto found = StepOperations().find(name);
  if (found == StepOperations().end()) return false;
  const PLCCommandRow& row = PLCCommandOf(found->second);
  Storage storage;
  PLCArguments args;
  ParseArguments(row, parts, storage, args);
  ListPrinter printer{&print};
  args.user = &printer;
  args.list_callback = &ListPrinter::Int32s;
  args.handle_callback = &ListPrinter::Handles;
  args.text = &storage.info;
  client.Run(found->second, args);
  if (row.answer == PLCAnswer::kEventResult) {
    print("result\t" + std::to_string(storage.result.Size) + "\t" + std::to_string(storage.result.EventID) + "\t" +
          std::to_string(storage.result.EventTypeID));
  } else if (row.answer == PLCAnswer::kText) {
    std::string units;
    for (const char16_t unit : storage.info) {
      const uint8_t pair[2] = {uint8_t(unit), uint8_t(unit >> 8)};
      units += ToHex(pair, 2);
    }
    print("info\t" + Zantor::WideToUtf8(storage.info) + "\t" + units);
  }
  print("ok\t" + name);
  return true;
}

}  // namespace zantor_probe
