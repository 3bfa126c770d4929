#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "actiongate/HalcyraActionGateTravo.h"
#include "textserver/TRAVO.h"

// The binding of the action gate: its library, opened from this library's own
// folder, its three entry points and, once created, its interface. Actions
// that did not come in through this library go to the gate; texts the gate
// receives go to the server's action callback.

namespace travo {

inline constexpr const char* kGateLibraryName = "libHalcyraActionGateTravo.so";

class HalcyraActionGateTravoWrapper {
 public:
  // Loads the gate library from the folder of the module holding `address`,
  // binds what it exports and registers GateActionCallback with it.
  HalcyraActionGateTravoWrapper(const void* address, const std::string& file_name = kGateLibraryName);
  // Deinitializes the gate, releases its interface and frees the library.
  virtual ~HalcyraActionGateTravoWrapper();
  HalcyraActionGateTravoWrapper(const HalcyraActionGateTravoWrapper&) = delete;
  HalcyraActionGateTravoWrapper& operator=(const HalcyraActionGateTravoWrapper&) = delete;

  // Creates the gate and starts it; only with the library and all entry points.
  void Start();
  // Sends the text (system code page) to a created gate; nothing for no text.
  void DistributeAction(const char* text, int32_t length);

  bool Loaded() const { return module_ != nullptr; }
  bool HasInterface();
  // Without a lock: a created gate would do something with a text now (it
  // has a session, or writes the line of its debug level). A gate library
  // that cannot tell takes every text.
  bool TakesTexts() const {
    return has_gate_.load(std::memory_order_acquire) && (takes_texts_ == nullptr || takes_texts_());
  }

 private:
  IHalcyraActionGateTravo* Interface();

  void* module_ = nullptr;
  HalcyraActionGateTravo_InitializeFn initialize_ = nullptr;
  HalcyraActionGateTravo_DeinitializeFn deinitialize_ = nullptr;
  HalcyraActionGateTravo_CreateFn create_ = nullptr;
  halcyra_gate_takes_texts_fn takes_texts_ = nullptr;
  std::mutex lock_;
  IHalcyraActionGateTravo* gate_ = nullptr;
  std::atomic<bool> has_gate_{false};  // gate_ is set
};

// The target of gate texts, written by every TRAVO_Initialize and never cleared.
void SetGateTarget(void* user, ActionCallback callback);
// Hands a gate text to the target's callback (dropped while there is none).
void GateActionCallback(BSTR text);

// The library's binding; null where none was made (the unit tests).
HalcyraActionGateTravoWrapper* GateWrapper();
void SetGateWrapper(HalcyraActionGateTravoWrapper* wrapper);

}  // namespace travo
