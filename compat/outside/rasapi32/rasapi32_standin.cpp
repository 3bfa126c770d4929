// Stand-in of the remote-access library: dial-up entries, dials and hang-ups
// as the script named by HALCYRA_RAS_SCRIPT describes them (ras_script.h; read
// at every call that needs it). A dial makes a handle and reports the events of
// its entry on a thread of its own, each after its delay, through the caller's
// notifier (those of delay 0 at the start before RasDialW returns); a
// hang-up stops that thread. HALCYRA_RAS_LOG names a file that gets
// one line per call and per report (never a password); a line repeated at once
// is written once and followed by "repeated <n>" when the next one differs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "compat/utf8.h"
#include "ras_script.h"
#include "rasapi32.h"

#define RAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ras_standin::Entry;
using ras_standin::Event;
using ras_standin::Script;

template <size_t N>
std::string FieldText(const char16_t (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != u'\0') ++length;
  return compat::Utf16ToUtf8(std::u16string_view(field, length));
}

std::string Text(const char16_t* text) {
  return text == nullptr ? std::string() : compat::Utf16ToUtf8(text);
}

template <size_t N>
void SetField(char16_t (&field)[N], const std::string& text) {
  const std::u16string wide = compat::Utf8ToUtf16(text);
  const size_t length = wide.size() < N ? wide.size() : N - 1;
  std::memcpy(field, wide.data(), length * sizeof(char16_t));
  field[length] = u'\0';
}

class CallLog {
 public:
  ~CallLog() { Flush(); }

  void Write(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    if (line == last_) {
      ++repeats_;
      return;
    }
    FlushRepeats();
    last_ = line;
    Append(line);
  }

 private:
  void Flush() {
    std::lock_guard<std::mutex> guard(lock_);
    FlushRepeats();
  }
  void FlushRepeats() {
    if (repeats_ > 0) Append("repeated " + std::to_string(repeats_));
    repeats_ = 0;
  }
  static void Append(const std::string& line) {
    const char* path = std::getenv("HALCYRA_RAS_LOG");
    if (path == nullptr || *path == '\0') return;
    if (FILE* file = std::fopen(path, "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }

  std::mutex lock_;
  std::string last_;
  uint64_t repeats_ = 0;
};

CallLog& Log() {
  static CallLog log;
  return log;
}

struct Connection {
  uintptr_t id = 0;
  Entry entry;
  std::vector<Event> events;
  uint32_t notifier_type = RAS_NOTIFIER_FUNC2;
  void* notifier = nullptr;
  uintptr_t callback_id = 0;
  uint32_t state = RAS_STATE_OPEN_PORT;
  uint32_t error = 0;
  bool hung_up = false;
  int64_t polls_left = 0;
  bool stop = false;
  std::condition_variable stop_signal;
  // The events of delay 0 at the start are reported before RasDialW returns.
  bool started = false;
  std::condition_variable started_signal;
  std::thread reporter;
};

class Library {
 public:
  // The log outlives the library's threads.
  Library() { Log(); }
  ~Library() {
    std::map<uintptr_t, std::shared_ptr<Connection>> all;
    {
      std::lock_guard<std::mutex> guard(lock);
      all.swap(handles);
    }
    for (auto& [id, connection] : all) Stop(*connection);
  }

  std::shared_ptr<Connection> Find(RasConnectionHandle handle) {
    const auto at = handles.find(reinterpret_cast<uintptr_t>(handle));
    return at == handles.end() ? nullptr : at->second;
  }

  // Ends the reporting thread; the caller does not hold the lock.
  void Stop(Connection& connection) {
    std::thread reporter;
    {
      std::lock_guard<std::mutex> guard(lock);
      connection.stop = true;
      connection.stop_signal.notify_all();
      reporter.swap(connection.reporter);
    }
    if (!reporter.joinable()) return;
    if (reporter.get_id() == std::this_thread::get_id()) {
      reporter.detach();
    } else {
      reporter.join();
    }
  }

  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<Connection>> handles;
  std::map<std::string, uint32_t> dials;  // per phone book and entry
  uintptr_t next_id = 1;
  // The ANSI calls' phone-book changes: entries of the default phone book that
  // are up from the start, dial parameters set, entries added and renamed.
  std::set<std::string> activated;
  std::map<std::string, RASDIALPARAMSA> dial_params;
  std::vector<std::string> added;
  std::map<std::string, std::string> renamed;  // script name -> shown name
};

Library& Lib() {
  static Library library;
  return library;
}

void Report(const std::shared_ptr<Connection>& connection, const Event& event, std::unique_lock<std::mutex>& held) {
  Connection& c = *connection;
  c.state = event.state;
  if (event.error != 0) c.error = event.error;
  Log().Write("report handle=" + std::to_string(c.id) + " subentry=" + std::to_string(event.sub_entry) +
              " state=" + std::to_string(event.state) + " error=" + std::to_string(event.error));
  held.unlock();
  const auto handle = reinterpret_cast<RasConnectionHandle>(c.id);
  uint32_t more = 1;
  if (c.notifier_type == RAS_NOTIFIER_FUNC1) {
    reinterpret_cast<RasDialFunc1>(c.notifier)(handle, RAS_DIAL_EVENT, event.state, event.error,
                                               event.extended_error);
  } else {
    more = reinterpret_cast<RasDialFunc2>(c.notifier)(c.callback_id, event.sub_entry, handle, RAS_DIAL_EVENT,
                                                      event.state, event.error, event.extended_error);
  }
  held.lock();
  if (more == 0) c.stop = true;
}

void ReportEvents(std::shared_ptr<Connection> connection) {
  Library& lib = Lib();
  Connection& c = *connection;
  std::unique_lock<std::mutex> held(lib.lock);
  size_t next = 0;
  while (next < c.events.size() && !c.stop) {
    const Event event = c.events[next];
    if (event.delay_ms != 0 && !c.started) {
      c.started = true;
      c.started_signal.notify_all();
    }
    if (c.stop_signal.wait_for(held, std::chrono::milliseconds(event.delay_ms), [&] { return c.stop; })) break;
    Report(connection, event, held);
    ++next;
  }
  c.started = true;
  c.started_signal.notify_all();
  if (next == c.events.size() && c.entry.drop_delay_ms &&
      !c.stop_signal.wait_for(held, std::chrono::milliseconds(*c.entry.drop_delay_ms), [&] { return c.stop; })) {
    Event drop;
    drop.state = RAS_STATE_DISCONNECTED;
    Report(connection, drop, held);
    return;
  }
  if (next < c.events.size() && c.hung_up && c.entry.hangup_error != 0) {
    Event last;
    last.state = c.state;
    last.error = c.entry.hangup_error;
    Report(connection, last, held);
  }
}

std::string Result(uint32_t result) {
  return " -> " + std::to_string(result);
}

// Starts a dial of the entry; the caller has checked the parameters.
uint32_t Dial(const Entry* entry, const std::string& entry_name, std::string line, uint32_t notifier_type,
              void* notifier, uintptr_t callback_id, RasConnectionHandle* handle) {
  if (entry == nullptr) {
    Log().Write(line + Result(RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    return RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  }
  Library& lib = Lib();
  auto connection = std::make_shared<Connection>();
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    const uint32_t attempt = ++lib.dials[entry->phone_book + "\n" + entry->name];
    connection->id = lib.next_id++;
    connection->entry = *entry;
    connection->entry.name = entry_name;
    connection->events = entry->EventsOf(attempt);
    connection->notifier_type = notifier_type;
    connection->notifier = notifier;
    connection->callback_id = callback_id;
    lib.handles[connection->id] = connection;
    *handle = reinterpret_cast<RasConnectionHandle>(connection->id);
    line += " attempt=" + std::to_string(attempt) + " handle=" + std::to_string(connection->id);
    Log().Write(line + Result(entry->dial_result));
    if (entry->dial_result == 0) connection->reporter = std::thread(ReportEvents, connection);
  }
  if (entry->dial_result == 0) {
    std::unique_lock<std::mutex> held(lib.lock);
    connection->started_signal.wait(held, [&] { return connection->started; });
  }
  return entry->dial_result;
}

}  // namespace

RAS_EXPORT uint32_t RasDialW(RASDIALEXTENSIONS* extensions, const char16_t* phone_book, RASDIALPARAMSW* params,
                             uint32_t notifier_type, void* notifier, RasConnectionHandle* handle) {
  std::string line = "RasDialW phonebook=" + (phone_book ? Text(phone_book) : "-");
  if (params == nullptr || handle == nullptr || notifier == nullptr || notifier_type != RAS_NOTIFIER_FUNC2) {
    Log().Write(line + Result(RAS_ERROR_INVALID_PARAMETER));
    return RAS_ERROR_INVALID_PARAMETER;
  }
  line += " entry=" + FieldText(params->szEntryName) + " size=" + std::to_string(params->dwSize) +
          " extensions=" + (extensions ? std::to_string(extensions->dwSize) : "-");
  if (params->dwSize != sizeof(RASDIALPARAMSW) || (extensions && extensions->dwSize != sizeof(RASDIALEXTENSIONS))) {
    Log().Write(line + Result(RAS_ERROR_INVALID_SIZE));
    return RAS_ERROR_INVALID_SIZE;
  }
  line += " subentry=" + std::to_string(params->dwSubEntry) + " callback=" + (params->dwCallbackId ? "set" : "0");
  const Script script = ras_standin::LoadScript();
  const std::string name = FieldText(params->szEntryName);
  return Dial(script.Find(Text(phone_book), name), name, line, notifier_type, notifier, params->dwCallbackId,
              handle);
}

RAS_EXPORT uint32_t RasHangUpW(RasConnectionHandle handle) {
  Library& lib = Lib();
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    connection = lib.Find(handle);
    const std::string line = "RasHangUpW handle=" + std::to_string(reinterpret_cast<uintptr_t>(handle));
    if (connection == nullptr || connection->hung_up) {
      Log().Write(line + Result(RAS_ERROR_INVALID_HANDLE));
      return RAS_ERROR_INVALID_HANDLE;
    }
    connection->hung_up = true;
    connection->polls_left = connection->entry.hangup_polls;
    Log().Write(line + Result(0));
  }
  lib.Stop(*connection);
  return 0;
}

RAS_EXPORT uint32_t RasGetErrorStringW(uint32_t code, char16_t* buffer, uint32_t characters) {
  const std::string line = "RasGetErrorStringW code=" + std::to_string(code) + " size=" + std::to_string(characters);
  const Script script = ras_standin::LoadScript();
  const auto text = script.texts.find(code);
  uint32_t result = 0;
  if (buffer == nullptr || text == script.texts.end()) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else {
    const std::u16string wide = compat::Utf8ToUtf16(text->second);
    if (wide.size() + 1 > characters) {
      result = RAS_ERROR_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    }
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasGetConnectStatusW(RasConnectionHandle handle, RASCONNSTATUSW* status) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> guard(lib.lock);
  std::string line = "RasGetConnectStatusW handle=" + std::to_string(reinterpret_cast<uintptr_t>(handle));
  const std::shared_ptr<Connection> connection = lib.Find(handle);
  uint32_t result = 0;
  if (connection == nullptr) {
    result = RAS_ERROR_INVALID_HANDLE;
  } else if (status == nullptr) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (status->dwSize != sizeof(RASCONNSTATUSW)) {
    result = RAS_ERROR_INVALID_SIZE;
  } else if (connection->hung_up && connection->polls_left == 0) {
    lib.handles.erase(connection->id);
    result = RAS_ERROR_INVALID_HANDLE;
  } else {
    if (connection->hung_up && connection->polls_left > 0) --connection->polls_left;
    const uint32_t state = connection->hung_up ? RAS_STATE_OPEN_PORT : connection->state;
    const uint32_t error = connection->hung_up ? 0 : connection->error;
    status->rasconnstate = state;
    status->dwError = error;
    SetField(status->szDeviceType, "modem");
    SetField(status->szDeviceName, "Stand-in modem");
    line += " state=" + std::to_string(state) + " error=" + std::to_string(error);
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasGetEntryPropertiesW(const char16_t* phone_book, const char16_t* entry_name, RASENTRYW* record,
                                           uint32_t* entry_size, uint8_t* /*device_info*/,
                                           uint32_t* /*device_info_size*/) {
  std::string line = "RasGetEntryPropertiesW phonebook=" + (phone_book ? Text(phone_book) : "-") +
                     " entry=" + Text(entry_name) + " record=" + (record ? std::to_string(record->dwSize) : "-") +
                     " size=" + (entry_size ? std::to_string(*entry_size) : "-");
  const Script script = ras_standin::LoadScript();
  for (const std::string& error : script.errors) Log().Write("script " + error);
  const Entry* entry = entry_name ? script.Find(Text(phone_book), Text(entry_name)) : nullptr;
  uint32_t result = 0;
  if (entry_size == nullptr) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (entry == nullptr) {
    result = RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  } else {
    const uint32_t needed = entry->entry_size.value_or(sizeof(RASENTRYW));
    if (record == nullptr || *entry_size < needed) {
      *entry_size = needed;
      result = RAS_ERROR_BUFFER_TOO_SMALL;
    } else {
      RASENTRYW properties{};
      properties.dwSize = record->dwSize;
      properties.dwSubEntries = entry->sub_entries;
      properties.dwDialMode = entry->dial_mode;
      properties.dwRedialCount = entry->redial_count;
      properties.dwRedialPause = entry->redial_pause;
      SetField(properties.szDeviceType, "modem");
      SetField(properties.szDeviceName, "Stand-in modem");
      std::memcpy(record, &properties, *entry_size < sizeof properties ? *entry_size : sizeof properties);
    }
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasGetProjectionInfoW(RasConnectionHandle handle, uint32_t projection, void* buffer,
                                          uint32_t* size) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> guard(lib.lock);
  const std::string line = "RasGetProjectionInfoW handle=" + std::to_string(reinterpret_cast<uintptr_t>(handle)) +
                           " projection=" + std::to_string(projection) + " buffer=" + (buffer ? "set" : "-") +
                           " size=" + (size ? std::to_string(*size) : "-");
  const std::shared_ptr<Connection> connection = lib.Find(handle);
  uint32_t result = 0;
  if (connection == nullptr || connection->hung_up) {
    result = RAS_ERROR_INVALID_HANDLE;
  } else if (size == nullptr || projection != RAS_PROJECTION_PPP_IP) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else {
    const Entry& entry = connection->entry;
    const uint32_t needed = entry.projection_size.value_or(sizeof(RASPPPIPW));
    if (buffer == nullptr && entry.projection_first) {
      result = *entry.projection_first;
    } else if (buffer != nullptr && entry.projection_second) {
      result = *entry.projection_second;
    } else if (buffer == nullptr || *size < needed) {
      *size = needed;
      result = RAS_ERROR_BUFFER_TOO_SMALL;
    } else {
      RASPPPIPW record{};
      std::memcpy(&record.dwSize, buffer, sizeof record.dwSize);
      SetField(record.szIpAddress, entry.local_address);
      SetField(record.szServerIpAddress, entry.server_address);
      std::memcpy(buffer, &record, *size < sizeof record ? *size : sizeof record);
    }
  }
  Log().Write(line + Result(result));
  return result;
}

// --- The ANSI calls, on the default phone book ---

namespace {

template <size_t N>
std::string AnsiField(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

template <size_t N>
void SetAnsiField(char (&field)[N], const std::string& text) {
  const size_t length = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

std::string AnsiText(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// An entry of the default phone book as the ANSI calls see it: its shown
// name and the script's entry behind it (null for one added by a call).
struct ShownEntry {
  std::string name;
  const Entry* entry = nullptr;
};

// The caller holds the library's lock.
std::vector<ShownEntry> ShownEntries(const Library& lib, const Script& script) {
  std::vector<ShownEntry> shown;
  for (const Entry& entry : script.entries) {
    if (!entry.phone_book.empty()) continue;
    const auto renamed = lib.renamed.find(entry.name);
    shown.push_back({renamed == lib.renamed.end() ? entry.name : renamed->second, &entry});
  }
  for (const std::string& name : lib.added) shown.push_back({name, nullptr});
  return shown;
}

const ShownEntry* FindShown(const std::vector<ShownEntry>& shown, const std::string& name) {
  for (const ShownEntry& entry : shown) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The links of active entries are made at the first call that lists links.
void ActivateLinks(Library& lib, const Script& script) {
  for (const Entry& entry : script.entries) {
    if (!entry.active_state || !entry.phone_book.empty() || !lib.activated.insert(entry.name).second) continue;
    auto connection = std::make_shared<Connection>();
    connection->id = lib.next_id++;
    connection->entry = entry;
    connection->state = *entry.active_state;
    connection->started = true;
    lib.handles[connection->id] = connection;
    Log().Write("active handle=" + std::to_string(connection->id) + " entry=" + entry.name +
                " state=" + std::to_string(connection->state));
  }
}

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

RAS_EXPORT uint32_t RasDialA(RASDIALEXTENSIONS* extensions, const char* phone_book, RASDIALPARAMSA* params,
                             uint32_t notifier_type, void* notifier, RasConnectionHandle* handle) {
  std::string line = "RasDialA phonebook=" + (phone_book ? AnsiText(phone_book) : "-");
  if (params == nullptr || handle == nullptr || notifier == nullptr || notifier_type != RAS_NOTIFIER_FUNC1) {
    Log().Write(line + Result(RAS_ERROR_INVALID_PARAMETER));
    return RAS_ERROR_INVALID_PARAMETER;
  }
  const std::string name = AnsiField(params->szEntryName);
  line += " entry=" + name + " size=" + std::to_string(params->dwSize) +
          " user=" + AnsiField(params->szUserName) + " extensions=" + (extensions ? "set" : "-");
  if (params->dwSize != sizeof(RASDIALPARAMSA)) {
    Log().Write(line + Result(RAS_ERROR_INVALID_SIZE));
    return RAS_ERROR_INVALID_SIZE;
  }
  const Script script = ras_standin::LoadScript();
  const Entry* entry = nullptr;
  if (phone_book == nullptr) {
    std::lock_guard<std::mutex> guard(Lib().lock);
    const std::vector<ShownEntry> shown = ShownEntries(Lib(), script);
    if (const ShownEntry* found = FindShown(shown, name)) entry = found->entry;
  }
  return Dial(entry, name, line, notifier_type, notifier, 0, handle);
}

RAS_EXPORT uint32_t RasHangUpA(RasConnectionHandle handle) {
  Log().Write("RasHangUpA handle=" + std::to_string(reinterpret_cast<uintptr_t>(handle)));
  return RasHangUpW(handle);
}

RAS_EXPORT uint32_t RasGetErrorStringA(uint32_t code, char* buffer, uint32_t characters) {
  const std::string line = "RasGetErrorStringA code=" + std::to_string(code) + " size=" + std::to_string(characters);
  const Script script = ras_standin::LoadScript();
  const auto text = script.texts.find(code);
  uint32_t result = 0;
  if (buffer == nullptr || text == script.texts.end()) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (text->second.size() + 1 > characters) {
    result = RAS_ERROR_BUFFER_TOO_SMALL;
  } else {
    std::memcpy(buffer, text->second.c_str(), text->second.size() + 1);
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasGetConnectStatusA(RasConnectionHandle handle, RASCONNSTATUSA* status) {
  if (status == nullptr || status->dwSize != sizeof(RASCONNSTATUSA)) {
    Log().Write("RasGetConnectStatusA handle=" + std::to_string(reinterpret_cast<uintptr_t>(handle)) +
                Result(status == nullptr ? RAS_ERROR_INVALID_PARAMETER : RAS_ERROR_INVALID_SIZE));
    return status == nullptr ? RAS_ERROR_INVALID_PARAMETER : RAS_ERROR_INVALID_SIZE;
  }
  RASCONNSTATUSW wide{};
  wide.dwSize = sizeof wide;
  const uint32_t result = RasGetConnectStatusW(handle, &wide);
  if (result == 0) {
    status->rasconnstate = wide.rasconnstate;
    status->dwError = wide.dwError;
    SetAnsiField(status->szDeviceType, FieldText(wide.szDeviceType));
    SetAnsiField(status->szDeviceName, FieldText(wide.szDeviceName));
  }
  return result;
}

RAS_EXPORT uint32_t RasEnumConnectionsA(RASCONNA* connections, uint32_t* size, uint32_t* count) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  ActivateLinks(lib, script);
  std::string line = "RasEnumConnectionsA size=" + (size ? std::to_string(*size) : "-");
  uint32_t result = 0;
  std::vector<std::shared_ptr<Connection>> up;
  for (const auto& [id, connection] : lib.handles) {
    if (!connection->hung_up) up.push_back(connection);
  }
  if (size == nullptr || count == nullptr || (connections != nullptr && connections->dwSize != sizeof(RASCONNA))) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (connections == nullptr || *size < up.size() * sizeof(RASCONNA)) {
    *size = static_cast<uint32_t>(up.size() * sizeof(RASCONNA));
    *count = static_cast<uint32_t>(up.size());
    result = RAS_ERROR_BUFFER_TOO_SMALL;
  } else {
    for (size_t i = 0; i < up.size(); ++i) {
      RASCONNA& record = connections[i];
      record.dwSize = sizeof record;
      record.hrasconn = reinterpret_cast<RasConnectionHandle>(up[i]->id);
      SetAnsiField(record.szEntryName, up[i]->entry.name);
      SetAnsiField(record.szDeviceType, "modem");
      SetAnsiField(record.szDeviceName, "Stand-in modem");
    }
    *count = static_cast<uint32_t>(up.size());
    line += " count=" + std::to_string(up.size());
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasEnumEntriesA(const char* /*reserved*/, const char* phone_book, RASENTRYNAMEA* entries,
                                    uint32_t* size, uint32_t* count) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  std::string line = "RasEnumEntriesA phonebook=" + (phone_book ? AnsiText(phone_book) : "-") +
                     " size=" + (size ? std::to_string(*size) : "-");
  const std::vector<ShownEntry> shown = ShownEntries(lib, script);
  uint32_t result = 0;
  if (size == nullptr || count == nullptr || entries == nullptr || entries->dwSize != sizeof(RASENTRYNAMEA)) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (phone_book != nullptr) {
    result = RAS_ERROR_CANNOT_OPEN_PHONEBOOK;
  } else if (*size < shown.size() * sizeof(RASENTRYNAMEA)) {
    *size = static_cast<uint32_t>(shown.size() * sizeof(RASENTRYNAMEA));
    result = RAS_ERROR_BUFFER_TOO_SMALL;
  } else {
    for (size_t i = 0; i < shown.size(); ++i) {
      entries[i].dwSize = sizeof(RASENTRYNAMEA);
      SetAnsiField(entries[i].szEntryName, shown[i].name);
    }
    *count = static_cast<uint32_t>(shown.size());
    line += " count=" + std::to_string(shown.size());
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasGetEntryDialParamsA(const char* phone_book, RASDIALPARAMSA* params, int32_t* has_password) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  std::string line = "RasGetEntryDialParamsA phonebook=" + (phone_book ? AnsiText(phone_book) : "-");
  uint32_t result = 0;
  if (params == nullptr || has_password == nullptr) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (params->dwSize != sizeof(RASDIALPARAMSA)) {
    result = RAS_ERROR_BUFFER_INVALID;
  } else {
    const std::string name = AnsiField(params->szEntryName);
    line += " entry=" + name;
    const std::vector<ShownEntry> shown = ShownEntries(lib, script);
    const ShownEntry* found = phone_book == nullptr ? FindShown(shown, name) : nullptr;
    if (found == nullptr) {
      result = RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    } else {
      const auto set = lib.dial_params.find(name);
      if (set != lib.dial_params.end()) {
        *params = set->second;
      } else {
        RASDIALPARAMSA read{};
        read.dwSize = sizeof read;
        SetAnsiField(read.szEntryName, name);
        if (found->entry != nullptr) {
          SetAnsiField(read.szUserName, found->entry->user_name);
          SetAnsiField(read.szPassword, found->entry->password);
          SetAnsiField(read.szDomain, found->entry->domain);
          SetAnsiField(read.szCallbackNumber, found->entry->callback);
        }
        *params = read;
      }
      *has_password = params->szPassword[0] != '\0' ? 1 : 0;
    }
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasSetEntryDialParamsA(const char* phone_book, RASDIALPARAMSA* params, int32_t remove_password) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  std::string line = "RasSetEntryDialParamsA phonebook=" + (phone_book ? AnsiText(phone_book) : "-");
  uint32_t result = 0;
  if (params == nullptr) {
    result = RAS_ERROR_INVALID_PARAMETER;
  } else if (params->dwSize != sizeof(RASDIALPARAMSA)) {
    result = RAS_ERROR_BUFFER_INVALID;
  } else {
    const std::string name = AnsiField(params->szEntryName);
    line += " entry=" + name + " phone=" + AnsiField(params->szPhoneNumber) +
            " callback=" + AnsiField(params->szCallbackNumber) + " user=" + AnsiField(params->szUserName) +
            " password=" + (params->szPassword[0] ? "set" : "empty") + " domain=" + AnsiField(params->szDomain) +
            " remove-password=" + Flag(remove_password != 0);
    const std::vector<ShownEntry> shown = ShownEntries(lib, script);
    if (phone_book != nullptr || FindShown(shown, name) == nullptr) {
      result = RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    } else {
      RASDIALPARAMSA kept = *params;
      if (remove_password != 0) kept.szPassword[0] = '\0';
      lib.dial_params[name] = kept;
    }
  }
  Log().Write(line + Result(result));
  return result;
}

RAS_EXPORT uint32_t RasCreatePhonebookEntryA(void* window, const char* phone_book) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  const std::string line = "RasCreatePhonebookEntryA window=" + Flag(window != nullptr) +
                           " phonebook=" + (phone_book ? AnsiText(phone_book) : "-");
  if (script.create_result == 0 && !script.create_name.empty()) lib.added.push_back(script.create_name);
  Log().Write(line + Result(script.create_result));
  return script.create_result;
}

RAS_EXPORT uint32_t RasEditPhonebookEntryA(void* window, const char* phone_book, const char* entry) {
  Library& lib = Lib();
  const Script script = ras_standin::LoadScript();
  std::lock_guard<std::mutex> guard(lib.lock);
  const std::string name = AnsiText(entry);
  const std::string line = "RasEditPhonebookEntryA window=" + Flag(window != nullptr) +
                           " phonebook=" + (phone_book ? AnsiText(phone_book) : "-") + " entry=" + name;
  uint32_t result = script.edit_result;
  const std::vector<ShownEntry> shown = ShownEntries(lib, script);
  const ShownEntry* found = FindShown(shown, name);
  if (found == nullptr) {
    result = RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  } else if (result == 0 && !script.edit_name.empty()) {
    if (found->entry != nullptr) {
      lib.renamed[found->entry->name] = script.edit_name;
    } else {
      for (std::string& added : lib.added) {
        if (added == name) added = script.edit_name;
      }
    }
  }
  Log().Write(line + Result(result));
  return result;
}
