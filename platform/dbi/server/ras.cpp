#include "platform/dbi/server/ras.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "compat/library_loader.h"
#include "compat/wait.h"
#include "framework/base/text_convert.h"
#include "framework/base/timer.h"

namespace Zantor {

namespace {

constexpr const char* kLibraryFile = "librasapi32.so";
constexpr int kWaitPollMs = 200;
constexpr int64_t kTicksPerMs = 10000;

// A text field up to its terminating zero or its end.
template <size_t N>
std::u16string FieldText(const char16_t (&field)[N]) {
  return std::u16string(field, std::find(field, field + N, u'\0'));
}

std::u16string RasErrorText(uint32_t code, const char* function) {
  const RasApi::Entry& entry = RasApi::Instance().ErrorStringEntry();
  char16_t buffer[RAS_ERROR_TEXT_CHARS] = {};
  uint32_t result = entry.Error();
  if (entry.Address() != nullptr) {
    result = reinterpret_cast<decltype(&::RasGetErrorStringW)>(entry.Address())(code, buffer, RAS_ERROR_TEXT_CHARS);
  }
  std::u16string text;
  if (result == 0) {
    text = FieldText(buffer);
    text += u" [RasError: " + AnsiToWide(std::to_string(code)) + u"] in " + AnsiToWide(function);
  } else {
    SystemErrorTextW(text, result, result == RAS_ERROR_INVALID_PARAMETER ? function : "RasGetErrorString");
  }
  return text;
}

}  // namespace

// --- RasApi ---

void* RasApi::Entry::Get() const {
  if (address_ == nullptr) ThrowSystemError(error_, ("GetProcAddress(" + name_ + ")").c_str());
  return address_;
}

const RasApi& RasApi::Instance() {
  // Never destroyed: the library's notifier threads may still call in while the process ends.
  static const RasApi* api = new RasApi;
  return *api;
}

RasApi::RasApi() {
  void* module = compat::LoadLibrary(kLibraryFile);
  const uint32_t load_error = module == nullptr ? RAS_ERROR_MOD_NOT_FOUND : 0;
  Bind(module, load_error, dial_, "RasDialW");
  Bind(module, load_error, hang_up_, "RasHangUpW");
  Bind(module, load_error, error_string_, "RasGetErrorStringW");
  Bind(module, load_error, connect_status_, "RasGetConnectStatusW");
  Bind(module, load_error, entry_properties_, "RasGetEntryPropertiesW");
  Bind(module, load_error, projection_info_, "RasGetProjectionInfoW");
}

void RasApi::Bind(void* module, uint32_t load_error, Entry& entry, const char* name) {
  entry.name_ = name;
  if (module == nullptr) {
    entry.error_ = load_error;
    return;
  }
  entry.address_ = compat::LibrarySymbol(module, name);
  entry.error_ = entry.address_ == nullptr ? RAS_ERROR_PROC_NOT_FOUND : 0;
}

// --- StructBuffer ---

void StructBuffer::WriteStruct(const void* source, uint32_t size, uint32_t allocation) {
  if (source == nullptr) return;
  if (size == 0) {
    Clear();
    RaiseSizeError();
  }
  Provide(size, allocation);
  std::memcpy(data_.get(), source, size);
}

void StructBuffer::Provide(uint32_t size, uint32_t allocation) {
  Clear();
  if (size < minimum_ || size > maximum_) RaiseSizeError();
  Allocate(size, allocation);
  used_ = size;
}

void StructBuffer::RaiseSizeError() const {
  throw ZantorException("Invalid struct size" + std::string("must be in range between: ") + std::to_string(minimum_) +
                            " and " + std::to_string(maximum_),
                        0, kClassInvalidParameter);
}

void StructBuffer::Allocate(uint32_t size, uint32_t allocation) {
  const uint32_t total = std::max(size, allocation);
  data_.reset(new (std::nothrow) uint8_t[total]());
  if (!data_) {
    allocated_ = 0;
    throw ZantorException("Internal pointer null in WriteStruct", 0, kClassInvalidParameter);
  }
  allocated_ = total;
}

void StructBuffer::Clear() {
  data_.reset();
  used_ = 0;
  allocated_ = 0;
}

// --- ERasException ---

ERasException::ERasException(uint32_t code, const char* function)
    : ZantorException(RasErrorText(code, function), static_cast<int32_t>(code), kClassSystem) {}

// --- RasConnection ---

RasConnection::RasConnection() = default;

RasConnection::~RasConnection() {
  // A link that this object dialled ends with it, as a connection it opened would.
  if (Handle() != nullptr) {
    try {
      HangUp();
    } catch (...) {
      // the library's failure leaves nothing more to do
    }
  }
  dial_params_.Clear();
  dial_extensions_.Clear();
}

RasConnectionHandle RasConnection::Handle() const {
  return std::atomic_ref<RasConnectionHandle>(const_cast<RasConnectionHandle&>(handle_)).load();
}

void RasConnection::SetHandle(RasConnectionHandle handle) {
  std::atomic_ref<RasConnectionHandle>(handle_).store(handle);
}

void RasConnection::SetSink(RasConnectionProgress* sink) {
  ScopedLock guard(progress_lock_);
  sink_ = sink;
}

void RasConnection::SetDialParams(const void* dial_params, const void* dial_extensions) {
  if (dial_params != nullptr) {
    dial_params_.Clear();
    uint32_t size;
    std::memcpy(&size, dial_params, sizeof size);
    dial_params_.WriteStruct(dial_params, size, size);
    auto* params = reinterpret_cast<RASDIALPARAMSW*>(dial_params_.Data());
    params->dwSubEntry = 0;
    params->dwCallbackId = reinterpret_cast<uintptr_t>(this);
  }
  if (dial_extensions != nullptr) {
    dial_extensions_.Clear();
    uint32_t size;
    std::memcpy(&size, dial_extensions, sizeof size);
    dial_extensions_.WriteStruct(dial_extensions, size, size);
  }
}

void RasConnection::ReadEntryProperties() {
  if (dial_params_.Used() == 0) throw ERasException(RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "RasGetEntryProperties");
  const auto get_properties = api_.GetEntryProperties();
  const std::u16string name = FieldText(reinterpret_cast<const RASDIALPARAMSW*>(dial_params_.Data())->szEntryName);
  uint32_t size = 0;
  get_properties(PhoneBookOrNone(), name.c_str(), nullptr, &size, nullptr, nullptr);
  StructBuffer buffer(0, kEntryBufferMaximum);
  buffer.Provide(size, sizeof(RASENTRYW));
  auto* entry = reinterpret_cast<RASENTRYW*>(buffer.Data());
  entry->dwSize = size;
  const uint32_t result = get_properties(PhoneBookOrNone(), name.c_str(), entry, &size, nullptr, nullptr);
  if (result != 0) throw ERasException(result, "RasGetEntryProperties");
  sub_entries_ = entry->dwSubEntries;
  dial_mode_ = entry->dwDialMode;
  if (version51_) {
    redial_count_ = entry->dwRedialCount;
    redial_pause_ = entry->dwRedialPause;
  }
}

uint32_t RasConnection::RasDialCallback(uintptr_t callback_id, uint32_t sub_entry, RasConnectionHandle handle,
                                        uint32_t /*message*/, uint32_t state, uint32_t error,
                                        uint32_t extended_error) {
  try {
    RasDebugOut() << "SubEntry: " << sub_entry << " Handle Value: " << static_cast<const void*>(handle)
                  << " Rasconstate: " << state << " Error: " << error << " Extended Error: " << extended_error;
    if (auto* connection = reinterpret_cast<RasConnection*>(callback_id)) connection->OnDialEvent(state, error);
  } catch (const std::exception& e) {
    // Nothing leaves into the library.
    RasDebugOut() << "RasDialCallback: " << e.what();
  } catch (...) {
  }
  return 1;
}

void RasConnection::OnDialEvent(uint32_t state, uint32_t error) {
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    states_.push_back(static_cast<int32_t>(state));
  }
  const uint32_t mode = dial_mode_.load();
  if (mode != 0 && mode != RAS_DIAL_MODE_DIAL_AS_NEEDED) {
    if (state == RAS_STATE_SUBENTRY_CONNECTED || state == RAS_STATE_CONNECTED) connected_event_.Set();
  } else if (IsConnected()) {
    connected_event_.Set();
    return;
  }
  if (error != 0) {
    last_error_ = error;
    error_event_.Set();
  }
}

void RasConnection::DeliverStates() {
  std::deque<int32_t> taken;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    taken.swap(states_);
  }
  ScopedLock guard(progress_lock_);
  if (taken.empty()) {
    if (sink_ != nullptr) sink_->OnConnectionState(false, last_state_);
    return;
  }
  for (int32_t state : taken) {
    last_state_ = state;
    if (sink_ != nullptr) sink_->OnConnectionState(true, state);
  }
}

bool RasConnection::WaitForNormalConnect() {
  RasDebugOut() << "Waiting for normal connect";
  const int64_t start = TZantorTimer::GetCurrentTimer();
  int64_t hung_up_at = -1;
  bool result = false;
  for (;;) {
    const int index = compat::WaitAny({error_event_, connected_event_, abort_event_}, kWaitPollMs);
    if (index == 0) {
      error_event_.Reset();
      RasDebugOut() << "ERRROEVENTRECEIVED";
      DeliverStates();
      result = false;
      break;
    }
    if (index == 1) {
      RasDebugOut() << "SUBENTRYCONECTED";
      DeliverStates();
      result = true;
      break;
    }
    if (index == 2) {
      RasDebugOut() << "ABORTED";
      abort_event_.Reset();
      continue;
    }
    if (index != compat::kWaitTimeout) continue;
    DeliverStates();
    if (hung_up_at < 0) {
      if (TZantorTimer::Elapsed(start, connect_timeout_ms_ * kTicksPerMs)) {
        HangUp();
        hung_up_at = TZantorTimer::GetCurrentTimer();
      }
    } else if (TZantorTimer::Elapsed(hung_up_at, hang_up_wait_ms_ * kTicksPerMs)) {
      // Hung up after the connect time-out and the library reported nothing since.
      break;
    }
  }
  DeliverStates();
  RasDebugOut() << "Waiting for normal connect  DONE ";
  return result;
}

bool RasConnection::WaitSubentriesConnected() {
  uint32_t connected = 0;
  for (uint32_t sub_entry = 0; sub_entry < sub_entries_; ++sub_entry) {
    RasDebugOut() << " Waiting for Subentries to be connected  ";
    if (WaitForNormalConnect()) {
      ++connected;
      RasDebugOut() << " Subentry  connected";
    } else {
      RasDebugOut() << " A Subentry failed ";
      RasDebugOut() << " A Subentry failed -> Ignoring failed subentry ";
    }
    // The wait consumes the abort event, so the flag of Abort is asked too.
    if (abort_event_.IsSet() || abort_flag_.load()) {
      RasDebugOut() << " Abort dial process signaled";
      abort_event_.Reset();
      return false;
    }
  }
  RasDebugOut() << " End of waiting for subentries connected";
  return connected > 0;
}

void RasConnection::FailDial(uint32_t code) {
  SetSink(nullptr);
  HangUp();
  throw ERasException(code, "RasDial");
}

void RasConnection::Dial(RasConnectionProgress* sink) {
  last_state_ = 0;
  if (IsConnected()) return;
  const auto dial = api_.Dial();
  SetSink(sink);
  last_error_ = 0;
  SetHandle(nullptr);
  // Before the dial starts: a report that comes before the waits is kept, and
  // nothing of an earlier attempt is taken for this one.
  error_event_.Reset();
  connected_event_.Reset();
  abort_event_.Reset();
  RasDialFunc2 notifier = &RasDialCallback;
  const uint32_t result =
      dial(dial_extensions_.Used() != 0 ? reinterpret_cast<RASDIALEXTENSIONS*>(dial_extensions_.Data()) : nullptr,
           PhoneBookOrNone(), dial_params_.Used() != 0 ? reinterpret_cast<RASDIALPARAMSW*>(dial_params_.Data()) : nullptr,
           RAS_NOTIFIER_FUNC2, reinterpret_cast<void*>(notifier), &handle_);
  if (result != 0) {
    RasDebugOut() << "Ras Dial failed";
    FailDial(result);
  }
  bool connected = false;
  try {
    connected = WaitSubentriesConnected();
  } catch (...) {
    // A failing sink: the link is not left up behind the error.
    SetSink(nullptr);
    HangUp();
    throw;
  }
  if (!connected) {
    RasDebugOut() << " WaitSubentriesConnected failed ";
    FailDial(last_error_.load());
  }
  SetSink(nullptr);
}

void RasConnection::Countdown(RasConnectionProgress* sink) {
  for (uint32_t seconds = redial_pause_; seconds >= 1 && !abort_flag_.load(); --seconds) {
    try {
      SetSink(sink);
      ScopedLock guard(progress_lock_);
      if (sink_ != nullptr) sink_->OnRedialCountdown(static_cast<int32_t>(seconds));
    } catch (...) {
      // The countdown goes on without the sink's view.
    }
    SetSink(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(countdown_step_ms_));
  }
}

void RasConnection::DialWithRedial(RasConnectionProgress* sink) {
  ReadEntryProperties();
  if (!version51_) {
    Dial(sink);
    return;
  }
  abort_flag_ = false;
  const uint64_t attempts = uint64_t{redial_count_} + 1;
  for (uint64_t attempt = 1; attempt <= attempts; ++attempt) {
    try {
      Dial(sink);
      break;
    } catch (const ERasException&) {
      HangUp();
      if (attempt == attempts || abort_flag_.load()) {
        SetSink(nullptr);
        throw;
      }
    }
    Countdown(sink);
    if (abort_flag_.load()) break;
  }
  SetSink(nullptr);
}

void RasConnection::Abort() {
  abort_flag_ = true;
  HangUp();
}

uint32_t RasConnection::HangUp() {
  abort_event_.Set();
  const RasConnectionHandle handle = Handle();
  if (handle == nullptr) return RAS_ERROR_INVALID_HANDLE;
  const auto hang_up = api_.HangUp();
  const auto get_status = api_.GetConnectStatus();
  const uint32_t result = hang_up(handle);
  if (result == 0) {
    const int64_t start = TZantorTimer::GetCurrentTimer();
    for (;;) {
      RASCONNSTATUSW status{};
      status.dwSize = sizeof status;
      const uint32_t answer = get_status(handle, &status);
      if (answer == RAS_ERROR_INVALID_HANDLE || (answer == 0 && status.rasconnstate != RAS_STATE_OPEN_PORT)) break;
      if (TZantorTimer::Elapsed(start, hang_up_wait_ms_ * kTicksPerMs)) break;
      std::this_thread::yield();
    }
  }
  // A dial that began meanwhile (Abort from another thread) keeps its handle.
  RasConnectionHandle expected = handle;
  std::atomic_ref<RasConnectionHandle>(handle_).compare_exchange_strong(expected, nullptr);
  return result;
}

bool RasConnection::IsConnected() {
  const auto get_status = api_.GetConnectStatus();
  RASCONNSTATUSW status{};
  status.dwSize = sizeof status;
  return get_status(Handle(), &status) == 0 && status.rasconnstate == RAS_STATE_CONNECTED;
}

void RasConnection::GetPppIpProjection(RasConnectionHandle handle, std::u16string& local, std::u16string& server) {
  const auto get_projection = api_.GetProjectionInfo();
  uint32_t size = 0;
  if (get_projection(handle, RAS_PROJECTION_PPP_IP, nullptr, &size) != RAS_ERROR_BUFFER_TOO_SMALL) return;
  StructBuffer buffer(0, kProjectionBufferMaximum);
  buffer.Provide(size, sizeof(RASPPPIPW));
  auto* projection = reinterpret_cast<RASPPPIPW*>(buffer.Data());
  projection->dwSize = size;
  const uint32_t result = get_projection(handle, RAS_PROJECTION_PPP_IP, projection, &size);
  if (result != 0) throw ERasException(result, "RasGetProjectionInfo");
  local = FieldText(projection->szIpAddress);
  server = FieldText(projection->szServerIpAddress);
}

}  // namespace Zantor
