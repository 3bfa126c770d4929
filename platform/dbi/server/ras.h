#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "compat/event.h"
#include "compat/outside/rasapi32/rasapi32.h"
#include "framework/base/critical_section.h"
#include "framework/base/debug_out.h"
#include "framework/base/exception.h"

// The dial-up link of a remote server connection: the remote-access library
// bound at run time ("librasapi32.so" through the library loader), a dial
// with redial and abort that waits for the sub-entries of a multilink entry,
// hang-up, and the addresses of the link's PPP IP projection.

namespace Zantor {

// The remote-access calls, bound once per process; the library stays loaded.
class RasApi {
 public:
  class Entry {
   public:
    // 0, the lookup's error (127), or 126 when the library did not load.
    uint32_t Error() const { return error_; }
    const std::string& Name() const { return name_; }
    void* Address() const { return address_; }
    // The address; a missing call raises SystemException (Error(), "GetProcAddress(<name>)").
    void* Get() const;

   private:
    friend class RasApi;
    void* address_ = nullptr;
    uint32_t error_ = 0;
    std::string name_;
  };

  // Built by the first caller.
  static const RasApi& Instance();

  decltype(&::RasDialW) Dial() const { return reinterpret_cast<decltype(&::RasDialW)>(dial_.Get()); }
  decltype(&::RasHangUpW) HangUp() const { return reinterpret_cast<decltype(&::RasHangUpW)>(hang_up_.Get()); }
  decltype(&::RasGetErrorStringW) GetErrorString() const {
    return reinterpret_cast<decltype(&::RasGetErrorStringW)>(error_string_.Get());
  }
  decltype(&::RasGetConnectStatusW) GetConnectStatus() const {
    return reinterpret_cast<decltype(&::RasGetConnectStatusW)>(connect_status_.Get());
  }
  decltype(&::RasGetEntryPropertiesW) GetEntryProperties() const {
    return reinterpret_cast<decltype(&::RasGetEntryPropertiesW)>(entry_properties_.Get());
  }
  decltype(&::RasGetProjectionInfoW) GetProjectionInfo() const {
    return reinterpret_cast<decltype(&::RasGetProjectionInfoW)>(projection_info_.Get());
  }
  const Entry& ErrorStringEntry() const { return error_string_; }

 private:
  RasApi();
  void Bind(void* module, uint32_t load_error, Entry& entry, const char* name);

  Entry dial_;
  Entry hang_up_;
  Entry error_string_;
  Entry connect_status_;
  Entry entry_properties_;
  Entry projection_info_;
};

// A heap copy of a record whose size must lie within [minimum, maximum].
class StructBuffer {
 public:
  StructBuffer(uint32_t minimum, uint32_t maximum) : maximum_(maximum), minimum_(minimum) {}

  // Nothing without a source. Otherwise the held data is replaced by a block
  // of max(size, allocation) bytes, zero beyond the size bytes copied. A size
  // outside the limits, or 0, raises ZantorException (class 1) "Invalid struct
  // sizemust be in range between: <minimum> and <maximum>" and leaves the
  // buffer empty.
  void WriteStruct(const void* source, uint32_t size, uint32_t allocation);
  // A zeroed block for a record of `size` bytes (0 allowed) of at least
  // `allocation` bytes, so that fixed fields past a short size read as 0.
  void Provide(uint32_t size, uint32_t allocation);
  void Clear();

  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  uint32_t Maximum() const { return maximum_; }
  uint32_t Minimum() const { return minimum_; }
  uint32_t Used() const { return used_; }
  uint32_t Allocated() const { return allocated_; }

 private:
  void Allocate(uint32_t size, uint32_t allocation);
  [[noreturn]] void RaiseSizeError() const;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t maximum_;
  uint32_t minimum_;
  uint32_t used_ = 0;
  uint32_t allocated_ = 0;
};

// The base of a connection: the call table and the phone book.
class RasEntryNames {
 public:
  RasEntryNames() : api_(RasApi::Instance()) {}
  virtual ~RasEntryNames() = default;

  // Empty: the system's default phone book.
  void SetPhoneBook(const std::u16string& path) { phone_book_ = path; }
  const std::u16string& PhoneBook() const { return phone_book_; }

 protected:
  const char16_t* PhoneBookOrNone() const { return phone_book_.empty() ? nullptr : phone_book_.c_str(); }

  const RasApi& api_;
  std::u16string phone_book_;
};

// The owner's view of a dial. Called on the dialling thread only.
class RasConnectionProgress {
 public:
  // from_queue: a state reported since the last call; false repeats the last one.
  virtual void OnConnectionState(bool from_queue, int32_t state) = 0;
  virtual void OnRedialCountdown(int32_t seconds) = 0;

 protected:
  ~RasConnectionProgress() = default;
};

// Error code: the remote-access error; class 2. The text is the library's
// text for the code + " [RasError: <code>] in <function>".
class ERasException : public ZantorException {
 public:
  ERasException(uint32_t code, const char* function);
};

// One INFO line of the debug output, source "ZantorRAS".
class RasDebugOut : public DebugOut {
 public:
  RasDebugOut() : DebugOut("ZantorRAS", kDebugOutInfo) {}
};

class RasConnection : public RasEntryNames {
 public:
  static constexpr uint32_t kDialParamsMinimum = sizeof(RASDIALPARAMSW);
  static constexpr uint32_t kRecordMaximum = 16384;
  static constexpr uint32_t kEntryBufferMaximum = 16000;
  static constexpr uint32_t kProjectionBufferMaximum = 1024;

  RasConnection();
  // Hangs up a link that is still up.
  ~RasConnection() override;
  RasConnection(const RasConnection&) = delete;
  RasConnection& operator=(const RasConnection&) = delete;

  // Each record starts with its size in bytes; null leaves that record as it
  // is. The held dial parameters are dropped first, then copied with
  // dwSubEntry 0 and dwCallbackId this connection.
  void SetDialParams(const void* dial_params, const void* dial_extensions);
  // Sub-entries, dial mode, redial count and pause of the held entry.
  void ReadEntryProperties();
  void DialWithRedial(RasConnectionProgress* sink);
  void Dial(RasConnectionProgress* sink);
  bool WaitSubentriesConnected();
  bool WaitForNormalConnect();
  void DeliverStates();
  // Any thread.
  void Abort();
  // The library's result; 6 without a handle (the library is then not called).
  uint32_t HangUp();
  bool IsConnected();
  // Unchanged texts unless the size query answers 603.
  void GetPppIpProjection(RasConnectionHandle handle, std::u16string& local, std::u16string& server);

  // The notifier handed to the library.
  static uint32_t RasDialCallback(uintptr_t callback_id, uint32_t sub_entry, RasConnectionHandle handle,
                                  uint32_t message, uint32_t state, uint32_t error, uint32_t extended_error);
  void OnDialEvent(uint32_t state, uint32_t error);

  RasConnectionHandle Handle() const;
  uint32_t LastError() const { return last_error_.load(); }
  const StructBuffer& DialParams() const { return dial_params_; }
  const StructBuffer& DialExtensions() const { return dial_extensions_; }
  uint32_t SubEntries() const { return sub_entries_; }
  uint32_t DialMode() const { return dial_mode_.load(); }
  uint32_t RedialCount() const { return redial_count_; }
  uint32_t RedialPause() const { return redial_pause_; }
  bool AbortRequested() const { return abort_flag_.load(); }

  // Tests shorten these.
  void SetConnectTimeout(int64_t ms) { connect_timeout_ms_ = ms; }
  void SetHangUpWait(int64_t ms) { hang_up_wait_ms_ = ms; }
  void SetCountdownStep(int64_t ms) { countdown_step_ms_ = ms; }

 private:
  void SetSink(RasConnectionProgress* sink);
  void SetHandle(RasConnectionHandle handle);
  // Clears the sink and hangs up, then raises ERasException (code, "RasDial").
  [[noreturn]] void FailDial(uint32_t code);
  void Countdown(RasConnectionProgress* sink);

  int64_t connect_timeout_ms_ = 120000;
  int64_t hang_up_wait_ms_ = 10000;
  const bool version51_ = true;
  std::mutex state_lock_;
  std::deque<int32_t> states_;
  int32_t last_state_ = 0;
  compat::Event error_event_{compat::EventReset::kManual};
  compat::Event connected_event_{compat::EventReset::kAuto};
  compat::Event abort_event_{compat::EventReset::kManual};
  CriticalSection progress_lock_{1000};
  RasConnectionProgress* sink_ = nullptr;
  // Written by the library through RasDialW; read and written atomically here.
  RasConnectionHandle handle_ = nullptr;
  std::atomic<uint32_t> last_error_{0};
  StructBuffer dial_params_{kDialParamsMinimum, kRecordMaximum};
  StructBuffer dial_extensions_{0, kRecordMaximum};
  uint32_t sub_entries_ = 0;
  std::atomic<uint32_t> dial_mode_{0};
  uint32_t redial_count_ = 0;
  uint32_t redial_pause_ = 0;
  std::atomic<bool> abort_flag_{false};
  int64_t countdown_step_ms_ = 1000;
};

}  // namespace Zantor
