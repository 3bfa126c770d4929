// Between the interbus target and its bus library: the library asks the
// executable for each call's result code and record.
#pragma once

#include <cstddef>
#include <cstdint>

enum class IbsCall : int32_t {
  Init,
  ControllerInfo,
  BusInfo,
  DeviceInfo,
  Register,
  StartBus,
  ProcessDataIn,
  ProcessDataOut,
  Process,
  Exit,
};

// The result code of a call (argument: the device of a device info); a
// non-null record of size bytes is filled.
extern "C" uint16_t FuzzIbsAnswer(IbsCall call, uint16_t argument, void* record, size_t size);
