/*
 * Holds the constants, records and class through which the driver keeps what a setup says and what
 * notifications change. A code's high half names the resource kind and its low half the field, so
 * code and number together lead to one value. Records sit in vectors and are found by number
 * through maps that point into them. Setup, notifications and queries lock inside; the Find
 * methods and list getters leave that to the caller.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/critical_section.h"
#include "opc/include/taviopc.h"
#include "opc/opc_item_value.h"

// What the last setup record says about the server's resources, their live
// states from the server's notifications, and the server's callbacks.

namespace opc {

// Resource kinds (high half of a code).
inline constexpr uint32_t kKindSystem = 0x0001;
inline constexpr uint32_t kKindCamera = 0x0002;
inline constexpr uint32_t kKindMonitor = 0x0004;
inline constexpr uint32_t kKindInput = 0x0010;
inline constexpr uint32_t kKindOutput = 0x0020;

// Codes.
inline constexpr uint32_t kCodeVersion = 0x00010001;
inline constexpr uint32_t kCodeCommand = 0x00010002;
inline constexpr uint32_t kCodeLastSetup = 0x00010008;
// For this code and the next the resource number is not used; NewCommand takes the interface
// identity from the value pair.
inline constexpr uint32_t kCodeInterfaceConnected = 0x00010010;
inline constexpr uint32_t kCodeInterfaceDisconnected = 0x00010020;
// Derived in QueryValue from the other camera fields, so NewCommand rejects it.
inline constexpr uint32_t kCodeCameraState = 0x00020001;
inline constexpr uint32_t kCodeCameraSync = 0x00020011;
inline constexpr uint32_t kCodeCameraContrast = 0x00020021;
inline constexpr uint32_t kCodeCameraSensor = 0x00020041;
inline constexpr uint32_t kCodeCameraPosition = 0x00020100;
inline constexpr uint32_t kCodeCameraTour = 0x00020200;
inline constexpr uint32_t kCodeCameraName = 0x00020400;
inline constexpr uint32_t kCodeMonitorState = 0x00040001;
inline constexpr uint32_t kCodeMonitorCamera = 0x00040011;
inline constexpr uint32_t kCodeMonitorCycle = 0x00040100;
inline constexpr uint32_t kCodeMonitorName = 0x00040400;
inline constexpr uint32_t kCodeInputState = 0x00100001;
inline constexpr uint32_t kCodeInputName = 0x00100400;
inline constexpr uint32_t kCodeOutputState = 0x00200001;
inline constexpr uint32_t kCodeOutputName = 0x00200400;

// OPC qualities.
inline constexpr uint16_t kQualityGood = 0xC0;
inline constexpr uint16_t kQualityNotConnected = 0x08;
inline constexpr uint16_t kQualityWaitingForInitialData = 0x20;

// Marks a field that has no value yet; camera position uses -2, and tour, cycle and monitor camera
// use -1 instead.
inline constexpr int32_t kNoValue = 0x7FFFFFFF;

// The records with wide names (the driver's form of the plain records).
template <class TName>
struct TTaviOPCCameraTemplate {
  uint32_t Number = 0;
  TName Name;
  // Interface identities that NewCommand matches; the three connection flags below follow them one
  // to one.
  uint64_t Interface = 0, PtzInterface = 0, SensorInterface = 0;
  int32_t Sync = 0, Contrast = 0, VideoSensor = 0, Position = 0, Tour = 0;
  uint8_t Connected = 0, PtzConnected = 0, SensorConnected = 0;
};
template <class TName>
struct TTaviOPCMonitorTemplate {
  uint32_t Number = 0;
  TName Name;
  uint64_t Interface = 0;
  int32_t State = 0, Camera = 0, Cycle = 0;
  uint8_t Connected = 0;
};
// One layout for inputs and outputs, which lets the same code and pointer type handle both.
template <class TName>
struct TTaviOPCContactTemplate {
  uint32_t Number = 0;
  TName Name;
  uint64_t Interface = 0;
  int32_t State = 0;
  uint8_t Connected = 0;
};
using TTaviOPCCamera = TTaviOPCCameraTemplate<std::u16string>;
using TTaviOPCMonitor = TTaviOPCMonitorTemplate<std::u16string>;
using TTaviOPCInput = TTaviOPCContactTemplate<std::u16string>;
using TTaviOPCOutput = TTaviOPCContactTemplate<std::u16string>;


class TTaviOPCDriverData {
 public:
  TTaviOPCDriverData();
  ~TTaviOPCDriverData();
  // Copying is off because the indexes point into this object's own vectors and eu_texts_ holds
  // arrays the destructor frees.
  TTaviOPCDriverData(const TTaviOPCDriverData&) = delete;
  TTaviOPCDriverData& operator=(const TTaviOPCDriverData&) = delete;

  // Replaces the whole content by the record's.
  void SetSetupData(const TTaviOPCSetupPlain& setup);
  // Applies one notification; true when the stored state changed. `out_key`
  // is the key the groups must see.
  bool NewCommand(const TTaviOPCServerMatchMask& key, const int32_t value[2], TTaviOPCServerMatchMask& out_key);
  bool QueryValue(const TTaviOPCServerMatchMask& key, TTaviOPCItemValue& value);
  int32_t GetEUType(uint32_t code) const;
  // Fills `out` with a fresh copy the caller must release, or leaves it empty for a code without
  // texts.
  void GetEUInfo(uint32_t code, VARIANT* out) const;

  // These settings are atomics and can be read without the lock. Relaxed order gives no guarantee
  // that the vectors of the same setup are visible along with them.
  int32_t Active() const { return active_.load(std::memory_order_relaxed); }
  int32_t GeneralReadAccess() const { return read_access_.load(std::memory_order_relaxed); }
  int32_t GeneralWriteAccess() const { return write_access_.load(std::memory_order_relaxed); }

  // Walked by the tree rebuild on the thread that called SetSetupData.
  const std::vector<TTaviOPCCamera>& Cameras() const { return cameras_; }
  const std::vector<TTaviOPCMonitor>& Monitors() const { return monitors_; }
  const std::vector<TTaviOPCInput>& Inputs() const { return inputs_; }
  const std::vector<TTaviOPCOutput>& Outputs() const { return outputs_; }

  const TTaviOPCCamera* FindCamera(uint32_t number) const;
  const TTaviOPCMonitor* FindMonitor(uint32_t number) const;
  const TTaviOPCInput* FindInput(uint32_t number) const;
  const TTaviOPCOutput* FindOutput(uint32_t number) const;

  // For callers that keep a Find result or a list in use while another thread may call
  // SetSetupData or NewCommand.
  Zantor::CriticalSection& Lock() { return lock_; }

  // The server's callbacks: process-wide, refusing until set, never reset.
  static void SetServerCallbacks(const OPCServerCallbacks& callbacks);
  static bool CallItemWrite(const OPCUserId* user, const uint32_t* key, const int32_t* value);
  static bool CallActionText(const OPCUserId* user, const char* text);
  static bool CallCheckUser(OPCUserId* user, const char* name, const char* password);

 private:
  SAFEARRAY* EUTexts(uint32_t code) const;

  std::atomic<int32_t> active_{0};
  std::atomic<int32_t> read_access_{0};
  std::atomic<int32_t> write_access_{0};
  std::vector<TTaviOPCCamera> cameras_;
  std::vector<TTaviOPCMonitor> monitors_;
  std::vector<TTaviOPCInput> inputs_;
  std::vector<TTaviOPCOutput> outputs_;
  // Pointers into the vectors above; anything that resizes a vector must rebuild its index.
  std::map<uint32_t, TTaviOPCCamera*> camera_index_;
  std::map<uint32_t, TTaviOPCMonitor*> monitor_index_;
  std::map<uint32_t, TTaviOPCInput*> input_index_;
  std::map<uint32_t, TTaviOPCOutput*> output_index_;
  std::u16string version_text_;
  std::u16string last_setup_text_;
  // Owned arrays in the order of kEUCodes, null where creation failed. They don't change between
  // constructor and destructor, so they are read without the lock.
  SAFEARRAY* eu_texts_[7] = {};
  mutable Zantor::CriticalSection lock_;
};

}  // namespace opc
