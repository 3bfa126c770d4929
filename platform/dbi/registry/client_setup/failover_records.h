#pragma once

#include "framework/base/guid.h"
#include "platform/dbi/registry/setup/common_registry.h"

// The failover hosts of the video analytics looked up by name. Each runs
// under the setup lock for its whole search.

inline constexpr const char* kObsilaHostsPath = "/Software/Clients/Obsila";

// The hosts of "/Software/Clients/Obsila" in child order, each "Hostname"
// required (the tree's missing-value error ends the search), compared by
// Zantor::Text::EqualW: srOk and the first equal host. srMissing and the zero
// GUID when none is equal; srMissing with the GUID untouched without the list.
// A null name raises the invalid-parameter error.
TPlxSetupResult FindObsilaFailoverHost(CPlxCommonRegistry& setup, const char16_t* hostname, Zantor::Guid& host);
// The list made when absent; the host found by name, or a new entry holding
// "Hostname". srOk.
TPlxSetupResult AddObsilaFailoverHost(CPlxCommonRegistry& setup, const char16_t* hostname, Zantor::Guid& host);
// The host's "MediaChannels" in child order; srMissing without the host or
// the list.
TPlxSetupResult ListObsilaFailoverMediaChannels(CPlxCommonRegistry& setup, const Zantor::Guid& host,
                                                TPlxGuidListReceiver& receiver);
