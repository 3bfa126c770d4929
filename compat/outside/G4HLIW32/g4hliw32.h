// The field-bus driver library's calls as the I/O program uses them, with the
// records it hands to them. Every call returns 0 on success, else an error code.
#pragma once

#include <cstdint>

// Kept current by the library after IBS_HLI_Init.
struct TIbsStatusBlock {
  uint16_t BusState;  // 3 running; 0xF001, 0xF002 stopped
  uint16_t Diagnostic;
  uint16_t Reserved[6];
};

struct TIbsControllerInfo {
  uint16_t Words[32];
};

// First word: the number of devices on the bus.
struct TIbsBusInfo {
  uint16_t DeviceCount;
  uint16_t Words[31];
};

// Words at byte 0: position in the segment; byte 14: input points; byte 16: output points.
struct TIbsDeviceInfo {
  uint16_t Words[16];
};
static_assert(sizeof(TIbsDeviceInfo) == 32);

constexpr uint16_t kIbsBusRunning = 3;

extern "C" {
uint16_t IBS_HLI_Init(uint16_t controller, TIbsStatusBlock* status, uint16_t parameter);
uint16_t IBS_HLI_GetControllerInfo(uint16_t controller, TIbsControllerInfo* info);
uint16_t IBS_HLI_GetBusInfo(uint16_t controller, TIbsBusInfo* info);
uint16_t IBS_HLI_GetDeviceInfo(uint16_t controller, uint16_t device, TIbsDeviceInfo* info);
uint16_t IBS_HLI_RegisterPDO_BOOL(uint16_t controller, uint16_t direction, uint16_t device_position, uint16_t segment,
                                  uint16_t byte_offset, uint16_t bit_position, uint16_t* value, uint16_t* change);
uint16_t IBS_HLI_StartBus(uint16_t controller);
uint16_t IBS_HLI_PD_In(uint16_t controller);
uint16_t IBS_HLI_PD_Out(uint16_t controller);
uint16_t IBS_HLI_Process(uint16_t controller);
uint16_t IBS_HLI_Exit(uint16_t controller);
}
