// CTaviQLT: the contrast sensor of the QLT family (type 11). Its one input is
// fed from an output of a video matrix driven by another interface of this
// program; the driver switches each configured camera to the sensor through
// that interface, measures it and reports changes of the camera's state.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/performance_timer.h"
#include "base/thread.h"
#include "io/interface_thread.h"
#include "serial/client/serial_port.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

struct CVideoInputInfo {
  int32_t VideoInput = 0;
  int32_t PreAlarmLimit = 0;
  int32_t AlarmLimit = 0;
  int32_t LastState = 0;  // 0 ok, 1 pre-alarm, 2 alarm
  int64_t FirstMeasureTime = 0;
  int32_t Minimum = -1;
  int64_t Sum = 0;
  int32_t Count = 0;
};

class CTaviQLT : public CThread, public TInterfaceThread {
 public:
  static constexpr int32_t kAnswerSize = 127;
  static constexpr int32_t kReadTimeoutMs = 500;
  static constexpr int32_t kPassPauseMs = 100;
  // The wait for each read of the sensor's answer, kReadTimeoutMs unless set
  // (for every driver of the process, from the next read on).
  static int32_t ReceiveTimeoutMs();
  static void SetReceiveTimeoutMs(int32_t timeout_ms);

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);
  static CVideoInputInfo NewVideoInputInfo(int32_t video_input, int32_t percent, int32_t alarm_limit);
  // ESC "0 " code CR LF.
  static std::string BuildCommand(const char* code);
  // Looks from scan on for ",V" and three digits (Value, value set) or ",S"
  // and one byte (Failed, value -1 for "0" else -2, state 2); a ",V" not
  // followed by three digits is Failed with -2. NeedMore leaves scan at the
  // comma of an incomplete answer, or at held.
  enum class AnswerScan { NeedMore, Value, Failed };
  static AnswerScan ScanAnswer(const char* answer, int32_t held, int32_t& scan, int32_t& value, int32_t& state);

  CTaviQLT(CQLTInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CTaviQLT"; }
  const char* InterfaceClassName() const override { return "CTaviQLT"; }
  bool IsAttached() override;
  void StartInterface() override;
  void StopInterface(int timeout_ms) override;
  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;

  int32_t SendData(const void* bytes, int32_t count);
  int32_t ReceiveData(void* buffer, int32_t size, int32_t timeout_ms);
  // One measurement of the record: state 0, 1 or 2 and the value; the start
  // time of the measurement (ms of local time) when asked.
  int32_t MakeMessure(CVideoInputInfo& record, int32_t& value, int64_t* start_ms = nullptr);
  void RefreshAll();

  void Open();
  const std::vector<CVideoInputInfo>& VideoInputs() const { return m_inputs; }

 protected:
  ~CTaviQLT() override;
  void Execute() override;

 private:
  // One attempt: false when it ended the measurement (value and state set).
  bool Attempt(int32_t& value, int32_t& state);
  void Report(int32_t video_input, int32_t state, int32_t value);

  TPerformanceTimer m_timer;
  std::unique_ptr<SerialPort> m_port;
  std::mutex m_sendLock;
  std::mutex m_measureLock;
  std::mutex m_gateLock;
  int64_t m_matrixId;
  bool m_echo;
  std::string m_portName;
  int32_t m_sensorOutput;
  int32_t m_outputState;
  int32_t m_signalNorm;
  std::vector<CVideoInputInfo> m_inputs;
};
