// The server side of the TaviIO driver harnesses: a client link that takes
// the messages a driver sends and answers no query.
#pragma once

#include <cstdint>

#include "io/client_link.h"

namespace fuzz_io {

class Link : public CTaviIOClientLink {
 public:
  bool SendMessage(TaviAPI_Namespace::CTaviMessage* message) override {
    message->Release();
    return true;
  }
  TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t) override {
    query->Release();
    return nullptr;
  }
  void MarkInterfaceLost(int64_t) override {}
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage*, int64_t) override { return false; }
  bool IsInterfaceAttached(int64_t) override { return false; }
};

}  // namespace fuzz_io
