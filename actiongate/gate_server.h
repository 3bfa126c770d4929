#pragma once

#include <cstdint>
#include <string>

// The gate's server: command set 12 and the port with the server framework.

namespace actiongate {

// HKCU "SOFTWARE\Quandrel\Halcyra\PlxMigration" "Port"; 7777 when missing or unreadable.
inline constexpr int32_t kDefaultGatePort = 7777;
int32_t ReadGatePort();
// The event log text for a port other than the default.
std::u16string PortModifiedText(int32_t port);

// Registers set 12 and the port and (re)starts the listening thread; raises
// the listener exception when another kind of connection holds the port.
void StartGateServer(int32_t port);
// Stops the listening and closes the connections; the registrations stay.
void StopGateServer();

}  // namespace actiongate
