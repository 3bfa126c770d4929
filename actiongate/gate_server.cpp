#include "actiongate/gate_server.h"

#include "actiongate/gate_listener.h"
#include "actiongate/server/server_framework.h"
#include "framework/base/debug_out.h"
#include "framework/base/registry.h"
#include "framework/base/text_convert.h"

namespace actiongate {

int32_t ReadGatePort() {
  return Zantor::ReadRegistryInteger(Zantor::kCurrentUser, "SOFTWARE\\Quandrel\\Halcyra\\PlxMigration",
                                     Zantor::kKeyRead | Zantor::kKeyWow64_64Key, "Port", kDefaultGatePort);
}

std::u16string PortModifiedText(int32_t port) {
  const std::string text = "The port was modified!\r\n\r\nDefault port: " + std::to_string(kDefaultGatePort) +
                           "\r\n\r\nCurrent listening port: " + std::to_string(port);
  return std::u16string(text.begin(), text.end());
}

void StartGateServer(int32_t port) {
  Zantor::ReferencePointer<Zantor::Server::ServerFramework> framework = Zantor::Server::GetServerFramework();
  framework->RegisterCommandSet(
      new Zantor::Server::OnlySessionWithAutoCreatedSessionInstance<HalcyraActionGateTravoListener>,
      "HalcyraActionGateTravoListener");
  Zantor::ScopedLock lock(framework->CommandSetLock());
  framework->Listener().RegisterPort(port);
  framework->Listener().RestartListening();
  Zantor::DebugOut("HalcyraActionGateTravo", Zantor::kDebugOutInfo) << "Server started";
}

void StopGateServer() { Zantor::Server::GetServerFramework()->StopServer(); }

}  // namespace actiongate
