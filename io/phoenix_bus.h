// CPhoenix_Bus: digital inputs and outputs on a field bus (type 6). Every contact
// of the setup is one bit of the bus's process data; a worker thread polls the
// bus every 10 ms, reports input changes and drives set and blinking outputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/thread.h"
#include "io/interface_thread.h"
#include "io/phoenix_controller.h"
#include "setupmodel/phoenix_interface.h"

struct CTIBS_Input {
  int32_t OperationType = 0;  // 0 every change, 1 only to 0, 2 only to 1
  int16_t SegmentNr = 0;
  int16_t LocalId = 0;
  bool ReactionSetup = false;
  bool ReactionRescann = false;
  uint16_t Value = 0;   // bound to the bus bit
  uint16_t Change = 0;  // bound to the bus: non-zero after a change
  bool Registered = false;
};

struct CTIBS_Output {
  int16_t SegmentNr = 0;
  int16_t LocalId = 0;
  uint16_t Value = 0;  // bound to the bus bit
  bool Started = false;
  int32_t StartState = 1;  // 1 unchanged, 2 off, 3 on, 4 blink
  uint32_t BlinkTick = 100;
  uint32_t StartBlinkPeriod = 0;
  uint32_t StartBlinkOnTime = 0;
  CPhoenix_Controller* Controller = nullptr;
  uint16_t DevicePosition = 0;
  uint16_t ByteOffset = 0;
  uint16_t BitPosition = 0;
  bool Registered = false;
  bool Blinking = false;
  uint32_t OnTicks = 0;
  uint32_t OffTicks = 0;
  uint32_t Countdown = 0;
};

// The server-message side of the bus drivers.
class TInterfaceThread_Phoenix0 : public TInterfaceThread {
 public:
  using TInterfaceThread::TInterfaceThread;
  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  virtual void SetOutput(int32_t segment, int32_t local_id, int32_t state) = 0;
  virtual void SetOutputBlinkRegister(int32_t segment, int32_t local_id, int32_t period_ms, int32_t on_time_ms) = 0;
  virtual void ReportRescan() = 0;
  void SendSystemError(const CTIBSerrObj& error);
};

class CThread_Phoenix0 : public TInterfaceThread_Phoenix0, public CThread {
 public:
  CThread_Phoenix0(CTaviIOClientLink* client, int64_t interface_id);
  const char* GetTypeName() const override { return "TaviIO-Phoenix-Interbus"; }
  const char* InterfaceClassName() const override { return "TaviIO-Phoenix-Interbus"; }
  void StartInterface() override;
  void StopInterface(int timeout_ms) override;

 protected:
  ~CThread_Phoenix0() override = default;

  std::mutex m_inputLock;
  std::mutex m_outputLock;
};

class CPhoenix_Bus : public CThread_Phoenix0 {
 public:
  static constexpr uint32_t kBlinkTickMs = 100;
  static constexpr uint32_t kPollIntervalMs = 10;
  static constexpr uint16_t kBusRunning = 3;

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CPhoenix_Bus(CPhoenixInterface& setup, CTaviIOClientLink* client);

  void SetOutput(int32_t segment, int32_t local_id, int32_t state) override;
  void SetOutputBlinkRegister(int32_t segment, int32_t local_id, int32_t period_ms, int32_t on_time_ms) override;
  void ReportRescan() override;

  bool IsReady();
  const std::vector<std::unique_ptr<CTIBS_Input>>& Inputs() const { return m_inputs; }
  const std::vector<std::unique_ptr<CTIBS_Output>>& Outputs() const { return m_outputs; }
  // The wait before the next cycle after one that took duration_ms.
  static uint32_t NextWait(uint32_t poll_interval, uint32_t duration_ms);
  // Elapsed ms between two readings of the 32-bit tick counter.
  static uint32_t Elapsed(uint32_t start, uint32_t now);
  // Blink phase lengths in ticks of a period and on-time in ms.
  static void BlinkTicks(uint32_t tick, uint32_t period_ms, uint32_t on_time_ms, uint32_t& on, uint32_t& off);

 protected:
  ~CPhoenix_Bus() override;
  void Execute() override;
  // The worker thread's steps: the bus's setup, then one poll cycle.
  void StartBus();
  void Handle();

 private:
  enum class Rule { Cyclic, Setup, Rescan };

  void BuildTables(CPhoenixInterface& setup);
  void ReportError() { SendSystemError(m_error); }
  uint16_t CheckHliResult(const char* step, uint16_t code);
  bool GetRegisterInfos4Bit(int32_t segment, int32_t local_id, int direction, uint16_t& position, uint16_t& offset,
                            uint16_t& bit);
  // Walks a table for registration: check sets the entry's error, which is
  // reported once per group of 16 local ids of a segment.
  template <class Entry, class Check>
  void CheckTable(std::vector<std::unique_ptr<Entry>>& table, Check check);
  void RegisterInputs();
  void StartOutouts();
  void HandleBlink();
  // The input's report under the rule; false when it does not qualify.
  bool TestInput(CTIBS_Input& input, Rule rule, bool& state);
  void ReportInputs(Rule rule);
  // Under the output lock.
  uint16_t RegisterOutput(CTIBS_Output& output, const char* step);
  void StartBlink(CTIBS_Output& output, uint32_t period_ms, uint32_t on_time_ms);
  CTIBS_Output* FindOutput(int32_t segment, int32_t local_id);

  // Set by the driver thread once the bus runs; IsReady reads it from others.
  std::atomic<bool> m_started{false};
  // The bus state of the status block, which the library writes during the
  // driver thread's calls: copied there for the other threads.
  std::atomic<uint16_t> m_busState{0};
  CTIBSerrObj m_error;
  std::vector<std::unique_ptr<CTIBS_Input>> m_inputs;
  std::vector<std::unique_ptr<CTIBS_Output>> m_outputs;
  uint32_t m_blinkTick = kBlinkTickMs;
  uint32_t m_periodStart = 0;
  uint32_t m_deadline = 0;
  uint32_t m_lastSeen = 0;
  bool m_outputsChanged = false;
  uint32_t m_pollInterval = kPollIntervalMs;
  uint16_t m_lastState = 0;
  uint16_t m_lastDiagnostic = 0;
  bool m_stopReported = false;
  int16_t m_scanSegment = -1;
  TIbsDeviceInfo m_deviceInfo{};
  uint16_t m_deviceCounter = 0;
  uint16_t m_first = 0;
  uint16_t m_last = 0;
  bool m_scanNew = false;
  TIbsLibrary m_library;
  std::unique_ptr<CPhoenix_Controller> m_controller;
};
