// Small helpers shared by the device drivers: the type id of a server message,
// escape decoding into a byte string and the serial-driver factory pattern.
#pragma once

#include <cstdint>
#include <string>

#include "io/client_link.h"
#include "messages/action.h"
#include "serial/client/serial_port.h"
#include "setupmodel/interface_setup.h"

class TInterfaceThread;

// The type id of an action or activity; -1 for any other kind.
int32_t MessageTypeId(TaviAPI_Namespace::CTaviMessage* message);
// The bytes of a text with its escape sequences decoded.
std::string DecodedBytes(const std::string& text);

// Builds a serial driver and opens its port; a port that does not open drops
// both references of the new driver and throws the port's ClientError on.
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
