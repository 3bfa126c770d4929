// The lower half of the field-bus driver: the controller board reached through
// the bus library (loaded at run time from the program's folder) and the error
// object that collects one failure and becomes a SystemError for the server.
#pragma once

#include <cstdint>
#include <string>

#include "g4hliw32.h"
#include "messages/action.h"

// The library's calls, bound at run time.
struct TIbsLibrary {
  decltype(&IBS_HLI_Init) Init = nullptr;
  decltype(&IBS_HLI_GetControllerInfo) GetControllerInfo = nullptr;
  decltype(&IBS_HLI_GetBusInfo) GetBusInfo = nullptr;
  decltype(&IBS_HLI_GetDeviceInfo) GetDeviceInfo = nullptr;
  decltype(&IBS_HLI_RegisterPDO_BOOL) RegisterPDO_BOOL = nullptr;
  decltype(&IBS_HLI_StartBus) StartBus = nullptr;
  decltype(&IBS_HLI_PD_In) PD_In = nullptr;
  decltype(&IBS_HLI_PD_Out) PD_Out = nullptr;
  decltype(&IBS_HLI_Process) Process = nullptr;
  decltype(&IBS_HLI_Exit) Exit = nullptr;

  // The full path of the library file.
  static std::string Path();
  // Loads the library (it stays loaded) and binds every call; false when the
  // file is missing or lacks a call.
  bool Load();
};

// The controller id: "CID" below "...\TaviIO\IBS", 49 when missing or not 4 bytes.
uint16_t PhoenixControllerId();

struct TIbsController {
  uint16_t ControllerId = 0;
  uint16_t InitParameter = 0;
  TIbsStatusBlock Status{};
  TIbsControllerInfo ControllerInfo{};
  TIbsBusInfo BusInfo{};
};

class CPhoenix_Controller {
 public:
  CPhoenix_Controller(const TIbsLibrary& library, uint16_t controller_id);
  // Ends the library's use of the controller id.
  ~CPhoenix_Controller();
  CPhoenix_Controller(const CPhoenix_Controller&) = delete;
  CPhoenix_Controller& operator=(const CPhoenix_Controller&) = delete;

  uint16_t Initialize();
  bool IsInitialized() const { return m_initialized; }
  uint16_t State() const { return m_record.Status.BusState; }
  uint16_t Diagnostic() const { return m_record.Status.Diagnostic; }
  uint16_t DeviceCount() const { return m_record.BusInfo.DeviceCount; }
  uint16_t DeviceInfo(uint16_t device, TIbsDeviceInfo& info);
  // direction 0 input, 1 output; segment index = segment number - 1.
  uint16_t RegisterBit(uint16_t direction, uint16_t device_position, uint16_t segment_index, uint16_t byte_offset,
                       uint16_t bit_position, uint16_t* value, uint16_t* change);
  uint16_t StartBus() { return m_library.StartBus(m_id); }
  uint16_t ProcessDataIn() { return m_library.PD_In(m_id); }
  uint16_t ProcessDataOut() { return m_library.PD_Out(m_id); }
  uint16_t Process() { return m_library.Process(m_id); }

 private:
  TIbsLibrary m_library;
  TIbsController m_record;
  uint16_t m_id;
  bool m_initialized = false;
};

// Error ids; the same numbers become the SystemError's sub-code.
constexpr int32_t IBS_ERROR_NONE = 0;
constexpr int32_t IBS_ERROR_INIT = 1;
constexpr int32_t IBS_ERROR_SETUP = 2;
constexpr int32_t IBS_ERROR_START = 3;
constexpr int32_t IBS_ERROR_STOPPED = 6;

class CTIBSerrObj {
 public:
  virtual ~CTIBSerrObj() = default;

  void Clear();
  void Set(int32_t id, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool IsSet() const { return m_id != IBS_ERROR_NONE; }
  int32_t Id() const { return m_id; }
  const std::string& Text() const { return m_text; }
  // The SystemError (11000, id) of the error; null for none.
  TaviAPI_Namespace::CAction* MakeReport() const;

 private:
  int32_t m_id = IBS_ERROR_NONE;
  std::string m_text;
};
