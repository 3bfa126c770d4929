// The failover hosts by name and the media channel entries of a host.
#include "platform/dbi/registry/client_setup/failover_records.h"

#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_equal.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

void RefuseNullName(const char16_t* hostname, const char* function) {
  if (hostname == nullptr) Zantor::ThrowInvalidParameter("Hostname", function);
}

}  // namespace

TPlxSetupResult FindObsilaFailoverHost(CPlxCommonRegistry& setup, const char16_t* hostname, Guid& host) {
  RefuseNullName(hostname, "FindObsilaFailoverHost");
  const auto guard = setup.LockSetup();
  std::vector<Guid> hosts;
  if (setup.CollectSubNodeGuids(hosts, kObsilaHostsPath) < 0) return srMissing;
  for (const Guid& candidate : hosts) {
    const TPlxRegNode* node = setup.FindNode(candidate);
    if (node == nullptr) continue;
    if (Zantor::Text::EqualW(node->ReadWideStringValue("Hostname"), hostname)) {
      host = candidate;
      return srOk;
    }
  }
  host = Guid{};
  return srMissing;
}

TPlxSetupResult AddObsilaFailoverHost(CPlxCommonRegistry& setup, const char16_t* hostname, Guid& host) {
  RefuseNullName(hostname, "AddObsilaFailoverHost");
  const auto guard = setup.LockSetup();
  TPlxRegNode* hosts = setup.GetNode(kObsilaHostsPath, true);
  Guid found;
  if (FindObsilaFailoverHost(setup, hostname, found) == srOk) {
    host = found;
    return srOk;
  }
  TPlxRegNode* created = hosts->CreateSubNodeAutoName();
  host = created->NodeGuid();
  created->WriteWideString("Hostname", hostname);
  return srOk;
}

TPlxSetupResult ListObsilaFailoverMediaChannels(CPlxCommonRegistry& setup, const Guid& host,
                                                TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srMissing, host, "MediaChannels", receiver, nullptr, false);
}
