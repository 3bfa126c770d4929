#include "io/serial_driver.h"

void CSerialDriver::StopInterface(int timeout_ms) {
  EndSendThread();
  TerminateAndWaitForEnd(timeout_ms);
  // A driver that was never started also gives up its thread's reference.
  ReleaseOwner();
}

void CSerialDriver::ReportInterfaceLost() { Client()->MarkInterfaceLost(InterfaceId()); }
