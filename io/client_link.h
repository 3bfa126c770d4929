// What the drivers and the interface list use of the device-client connection.
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"

class CTaviIOClientLink {
 public:
  virtual ~CTaviIOClientLink() = default;
  // Sends an action or activity to the server; takes over the caller's reference.
  virtual bool SendMessage(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // Sends a query and waits up to timeout_ms (0 or -1: no limit); takes over
  // the query's reference. The answer (kind 4 or 8, one reference) or null.
  virtual TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t timeout_ms) = 0;
  virtual void MarkInterfaceLost(int64_t interface_id) = 0;
  // Posts to the interface's send queue (which takes its own reference).
  virtual bool PostToInterface(TaviAPI_Namespace::CTaviMessage* message, int64_t interface_id) = 0;
  virtual bool IsInterfaceAttached(int64_t interface_id) = 0;
};
