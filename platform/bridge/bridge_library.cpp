#include "platform/bridge/bridge_library.h"

#include "platform/bridge/bridge_log.h"
#include "platform/bridge/guards.h"
#include "platform/bridge/local_host_name.h"
#include "platform/bridge/password_encoder.h"

namespace Plx {

namespace {

// The server's own limit for a platform action.
constexpr int32_t kLargestAction = 1024 * 1024;

std::shared_ptr<BridgeContext> MakeContext(const PlatformCalls& calls, const BridgeSettings& settings,
                                           const std::u16string& local_host_name) {
  auto context = std::make_shared<BridgeContext>();
  context->calls = calls;
  context->pass_interval_ms = settings.pass_interval_ms;
  context->local_host_name = local_host_name.empty() ? LocalHostName() : local_host_name;
  return context;
}

}  // namespace

BridgeLibrary::BridgeLibrary(const PlatformCalls& calls, BridgeSettings settings, const std::u16string& local_host_name)
    : context_(MakeContext(calls, settings, local_host_name)),
      connections_(std::make_unique<ConnectionList>(context_, settings.stop_wait_ms)) {}

BridgeLibrary::~BridgeLibrary() {
  // The callers' callbacks may be gone already: nothing is reported from here on.
  context_->callbacks.Clear();
  try {
    connections_->Shutdown();
  } catch (...) {
  }
}

bool BridgeLibrary::SetConnectionList(const TTaviPlavikServer* servers, int32_t count) {
  return RunExport("TaviPlavikSetConnectionList", [&] {
    if (count < 0 || (servers == nullptr && count > 0)) throw "invalid connection list";
    connections_->Merge(servers, count);
  });
}

bool BridgeLibrary::DistributeAction(const char* alias, const void* buffer, int32_t size) {
  return RunExport("TaviPlavikDistributeAction", [&] {
    if (buffer == nullptr || size <= 0 || size > kLargestAction) throw "invalid action buffer";
    connections_->Distribute(alias, buffer, size);
  });
}

bool BridgeLibrary::EncodePass(const char* plain, char* out, int32_t out_size) {
  return RunExport("TaviPlavikEncodePass", [&] { EncodePassword(context_->calls, plain, out, out_size); });
}

}  // namespace Plx
