#pragma once

#include <gtest/gtest.h>

#include "framework/base/ip_address.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"

namespace Zantor {

// A listener on a free port and a connected pair of framework sockets.
class SocketPairTest : public ::testing::Test {
 protected:
  SocketPairTest() {
    listener_.AddPort(0);
    port_ = *listener_.Ports().begin();
    EXPECT_TRUE(client_.Connect(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", port_))));
    result_ = listener_.WaitForConnection(10000);
    EXPECT_EQ(result_.kind, TCPListenerResult::kConnection);
    server_ = result_.request->GetSocket();
  }

  TCPListener listener_;
  int32_t port_ = 0;
  TCPAsyncSocket client_;
  TCPListenerResult result_;
  TCPAsyncSocket* server_ = nullptr;
};

}  // namespace Zantor
