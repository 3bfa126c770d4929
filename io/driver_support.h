// What the device drivers share: the type id and raw data of a server message,
// escape decoding into a byte string, the serial driver base and its factory.
#pragma once

#include <cstdint>
#include <string>

#include "io/client_link.h"
#include "io/interface_thread.h"
#include "io/serial_thread.h"
#include "messages/action.h"
#include "serial/client/serial_port.h"
#include "setupmodel/interface_setup.h"

// The type id of an action or activity; -1 for any other kind.
int32_t MessageTypeId(TaviAPI_Namespace::CTaviMessage* message);
// The RawData of a SendRawData action or activity; null for any other message.
const std::string* RawDataOf(TaviAPI_Namespace::CTaviMessage* message);
// The bytes of a text with its escape sequences decoded.
std::string DecodedBytes(const std::string& text);

// A driver on a serial port: its serial thread reads, its send thread writes;
// a lost port is reported to the client.
class CSerialDriver : public CSerialThread, public TInterfaceThread {
 public:
  CSerialDriver(const TComPortParams& params, int32_t read_limit, CTaviIOClientLink* client, int64_t interface_id)
      : CSerialThread(params, read_limit), TInterfaceThread(client, interface_id) {}

  void StartInterface() override { StartThread(); }
  void StopInterface(int timeout_ms) override {
    EndSendThread();
    TerminateAndWaitForEnd(timeout_ms);
    Release();
  }

 protected:
  ~CSerialDriver() override = default;
  void ReportInterfaceLost() override { Client()->MarkInterfaceLost(InterfaceId()); }
};

// Builds a driver and opens its port; a port that does not open drops both
// references of the new driver and throws the port's ClientError on.
template <class Driver, class Setup>
TInterfaceThread* CreateSerialDriver(CKC0_SO_Interface* setup, CTaviIOClientLink* client, const char* kind) {
  auto* own = dynamic_cast<Setup*>(setup);
  if (own == nullptr) throw ClientError(std::string("interface setup is no ") + kind + " interface");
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
