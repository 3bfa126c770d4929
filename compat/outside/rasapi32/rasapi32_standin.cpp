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
#include <thread>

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
  RasDialFunc2 notifier = nullptr;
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
  const uint32_t more = c.notifier(c.callback_id, event.sub_entry, reinterpret_cast<RasConnectionHandle>(c.id),
                                   RAS_DIAL_EVENT, event.state, event.error, event.extended_error);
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
  const Entry* entry = script.Find(Text(phone_book), FieldText(params->szEntryName));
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
    connection->events = entry->EventsOf(attempt);
    connection->notifier = reinterpret_cast<RasDialFunc2>(notifier);
    connection->callback_id = params->dwCallbackId;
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
