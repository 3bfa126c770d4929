// The setup program's helpers for new interfaces of device clients: the COM
// port proposed for a new interface, the interface made for a chosen type and
// the check for a Phoenix interface.
#pragma once

#include <cstdint>
#include <string>

class CKC0_SO_Client;
class CKC0_SO_Interface;
class CTIO_SO_Client;
class CTK_SO_Client;

// The COM ports a new client may use.
inline constexpr int kNewClientComPorts = 128;

// The smallest COM port 1..255 that no enabled interface of the client uses,
// or 0 when none is free, it exceeds maxComPorts or maxComPorts is 0.
int ProposePortNumber(CKC0_SO_Client& client, int maxComPorts = kNewClientComPorts);
// A new interface of the type for the client (not added to it) with the next
// id of the setup's users and the proposed port; an interface without a port
// starts inactive. None for a type the client does not take.
CKC0_SO_Interface* CreateNewIOInterface(CTIO_SO_Client& client, int32_t type, const std::string& name,
                                        int maxComPorts = kNewClientComPorts);
CKC0_SO_Interface* CreateNewKeyboardInterface(CTK_SO_Client& client, int32_t type, const std::string& name,
                                              int maxComPorts = kNewClientComPorts);
bool HasPhoenixInterface(CKC0_SO_Client& client);

// The right profile of an interface dialog: the id of the profile the
// interface has bound (0 for none), the name of a profile of the interface's
// setup (empty for none), and binding the chosen one on OK. The check value
// covers the id: a true one is renewed for a changed id (one that is not
// true, a new interface's placeholder, stays as it is).
int32_t BoundRightProfileID(const CKC0_SO_Interface& iface);
std::string RightProfileName(const CKC0_SO_Interface& iface, int32_t id);
void StoreRightProfile(CKC0_SO_Interface& iface, int32_t id);
