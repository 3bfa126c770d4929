#include "io/serial_driver.h"

void CSerialDriver::StopInterface(int timeout_ms) {
  EndSendThread();
  TerminateAndWaitForEnd(timeout_ms);
  Release();
}

void CSerialDriver::ReportInterfaceLost() { Client()->MarkInterfaceLost(InterfaceId()); }
