#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "mrv_actions.h"

// The recording product's action library, bound at run time: libMrvActions.so
// in the library folder (HALCYRA_LIB_DIR, else the program's folder), loaded on
// the first foreign action. Its actions reach the platform as that library's
// action text, converted into the platform's text form. The library is never
// linked.

struct TPlxEventData;

namespace MrvPLC {

inline constexpr const char* kMrvActionsFile = "libMrvActions.so";
// Failed loads after which the library is not tried again in the process.
inline constexpr int32_t kMrvActionsLoadAttempts = 10;
// A text length the library reports beyond this is not believed.
inline constexpr int32_t kMrvActionsLongestText = 16 * 1024 * 1024;

// The five calls the wrapper binds, in their binding order.
struct TMrvActionsCalls {
  decltype(&MrvAct_CreateFromBinBuffer) CreateFromBinBuffer = nullptr;
  decltype(&MrvAct_StoreToTextBufferW) StoreToTextBufferW = nullptr;
  decltype(&MrvAct_CreateFromTextBufferW) CreateFromTextBufferW = nullptr;
  decltype(&MrvAct_CloseHandle) CloseHandle = nullptr;
  decltype(&MrvAct_RestoreActionFromEventData) RestoreActionFromEventData = nullptr;
};

class MrvActionsWrapper {
 public:
  // The process's wrapper, made on first use.
  static MrvActionsWrapper& Instance();

  MrvActionsWrapper() = default;
  // A wrapper over calls given by the caller, usable at once (the fuzz harness).
  explicit MrvActionsWrapper(const TMrvActionsCalls& calls);
  // Clears the usable flag and the failed-load count; the module stays loaded.
  ~MrvActionsWrapper();
  MrvActionsWrapper(const MrvActionsWrapper&) = delete;
  MrvActionsWrapper& operator=(const MrvActionsWrapper&) = delete;

  // Loads and binds the library when needed: false without the library file,
  // after 10 failed loads, or while a call is missing.
  bool EnsureLoaded();
  bool Usable() const { return usable_.load(); }
  int32_t FailedLoads() const { return failed_loads_.load(); }

  // Each gives the platform text of a foreign action; false when the library
  // does not accept it or it has no platform counterpart.
  // A binary image of class 1 or 2, from its first byte.
  bool ForeignImageToText(const uint8_t* image, size_t size, int32_t message_class, std::u16string& text);
  // An action text of the recording product: the library only vouches for it.
  bool ForeignTextToText(std::u16string_view text, std::u16string& platform_text);
  // The action stored in an event-data record.
  bool ForeignEventToText(const TPlxEventData& record, std::u16string& platform_text);

 private:
  bool Bind();
  // The library's text of a handle; empty when it gives none.
  std::u16string TextOf(MRVACTIONHANDLE handle);
  // The text of a handle converted into the platform's text form; the handle is closed.
  bool Converted(MRVACTIONHANDLE handle, std::u16string& platform_text);

  std::mutex lock_;
  void* module_ = nullptr;
  TMrvActionsCalls calls_;
  std::atomic<bool> usable_{false};
  std::atomic<int32_t> failed_loads_{0};
};

// Points the action model's foreign forms at the process's wrapper (the load
// sequence), and back at unload.
void InstallMrvActionsWrapper();
void RemoveMrvActionsWrapper();

}  // namespace MrvPLC
