// The server exports called from this program: the calling module they hand
// to the server, and a progress callback that throws.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/base/debug_out.h"
#include "framework/base/debug_out_streamer.h"
#include "platform/dbi/exports/calling_module.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/remote_server.h"

namespace {

// A listener on 127.0.0.1 that never accepts: connects complete, requests
// are never answered.
class SilentListener {
 public:
  SilentListener() {
    descriptor_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(descriptor_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(descriptor_, 4) != 0 ||
        getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(descriptor_); }

  // "127.0.0.1:<port>"; nobody listens there once the listener is gone.
  std::u16string Address() const {
    const std::string text = "127.0.0.1:" + std::to_string(port_);
    return std::u16string(text.begin(), text.end());
  }

 private:
  int descriptor_ = -1;
  uint16_t port_ = 0;
};

uint32_t CreateServer(const std::u16string& address) {
  uint32_t handle = 0;
  EXPECT_TRUE(PlxDBI_CreateRemoteServerW(&handle, u"Zentrale"));
  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  record.Address = address.c_str();
  record.TcpCryptAlgorithm = 1;
  EXPECT_TRUE(PlxServer_SetConnectParams(handle, &record));
  return handle;
}

uintptr_t ThisProgram() {
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<const void*>(&ThisProgram), &info), 0);
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

TEST(ServerExports, TheCallingModuleIsThisProgram) {
  const uintptr_t program = ThisProgram();
  ASSERT_NE(program, 0u);
  std::u16string closed;
  {
    const SilentListener listener;
    closed = listener.Address();
  }
  const uint32_t handle = CreateServer(closed);
  const auto server = ServerHandles().FindAs<TPlxRemoteServer>(handle);
  EXPECT_EQ(server->CallingModule(), program);
  int32_t result = -1;
  EXPECT_TRUE(PlxServer_Connect(handle, &result, nullptr, nullptr));
  EXPECT_EQ(result, PLXDBI_CONNECT_TCP_FAILED);
  EXPECT_EQ(server->RemoteConnectThread().CallingModule(), program);
  EXPECT_TRUE(PlxServer_Destroy(handle));

  EXPECT_EQ(ModuleOfAddress(nullptr), 0u);
  const auto heap = std::make_unique<int>(0);
  EXPECT_EQ(ModuleOfAddress(heap.get()), 0u);
}

struct Throwing {
  int calls = 0;
};

uint8_t ThrowThreeTimesThenStop(void* user, int32_t, int32_t full) {
  auto& state = *static_cast<Throwing*>(user);
  EXPECT_EQ(full, PLXDBI_PROGRESS_FULL);
  if (++state.calls <= 3) throw std::runtime_error("progress failed");
  return 0;
}

TEST(ServerExports, AThrowingProgressCallbackCountsAsGoingOn) {
  Zantor::DebugOutStreamer::SetInstance(new Zantor::DebugOutStreamer);
  Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
  streamer->SetOutputTypes(Zantor::kOutputDebugWindow, Zantor::DebugOutStreamer::kSetTypes);
  testing::internal::CaptureStderr();

  // The login waits for an answer that never comes, so only the callback ends the attempt.
  const SilentListener listener;
  const uint32_t handle = CreateServer(listener.Address());
  Throwing state;
  int32_t result = -1;
  EXPECT_TRUE(PlxServer_Connect(handle, &result, &ThrowThreeTimesThenStop, &state));
  // Thrown three times, the attempt went on to the first false answer.
  EXPECT_EQ(result, PLXDBI_CONNECT_CANCELLED);
  EXPECT_GE(state.calls, 4);
  EXPECT_TRUE(PlxServer_Destroy(handle));
  testing::internal::GetCapturedStderr();

  int logged = 0;
  for (const auto& entry : streamer->History().Entries()) {
    if (entry.text.find(u"CallConnectProgress: (...) exception occurred.") == std::u16string::npos) continue;
    ++logged;
    EXPECT_EQ(entry.source, u"PlxDBI");
    EXPECT_EQ(entry.level, Zantor::kDebugOutError);
  }
  EXPECT_EQ(logged, 3);
  Zantor::DebugOutStreamer::SetInstance(nullptr);
}

}  // namespace
