// CSerialDriver: what every driver on a serial port shares: the serial thread,
// the interface side, start and stop, the lost report and the factory.
#pragma once

#include <cstdint>

#include "io/interface_thread.h"
#include "io/serial_thread.h"
#include "setupmodel/interface_setup.h"

class CSerialDriver : public CSerialThread, public TInterfaceThread {
 public:
  CSerialDriver(const TComPortParams& params, int32_t read_limit, CTaviIOClientLink* client, int64_t interface_id)
      : CSerialThread(params, read_limit), TInterfaceThread(client, interface_id) {}

  void StartInterface() override { StartThread(); }
  // Stops the serial thread and gives back the owner's reference.
  void StopInterface(int timeout_ms) override;

 protected:
  ~CSerialDriver() override = default;
  void ReportInterfaceLost() override;

  // Builds a Driver from a setup of class Setup and opens its port; a port that
  // does not open gives ClientError with the failure's text and no driver.
  template <class Driver, class Setup>
  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client, const char* refusal) {
    auto* own = dynamic_cast<Setup*>(setup);
    if (own == nullptr) throw ClientError(refusal);
    auto* driver = new Driver(*own, client);
    try {
      driver->Open();
    } catch (const ClientError& error) {
      driver->Release();
      driver->Release();
      throw ClientError(error.what());
    }
    return driver;
  }
};
