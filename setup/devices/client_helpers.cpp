/*
 * Builds a new interface for a device client, giving it an id and a COM port in one step, so that
 * a dialog only has to supply a type and a name. The two creation functions fetch id and port
 * first, construct the class for the type and pass it through WithPort, which sets port and active
 * flag together. Phoenix interfaces skip WithPort and receive a first segment instead. The result
 * belongs to the caller, who adds it to the client's list or releases it. The other functions look
 * for a Phoenix interface and read or bind right profiles.
 */
#include "setup/devices/client_helpers.h"

#include <set>

#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

// Collects the ports of the enabled interfaces under the list's lock and takes the first gap. With
// enabled interfaces on 1, 2 and 4 the answer is 3, even if a disabled interface holds 3.
int FirstFreePortNumber(CKC0_SO_Client& client) {
  std::set<int> used;
  CKC0_SO_InterfaceList& interfaces = client.Interfaces();
  CAutoLock<CUserList> lock(interfaces);
  for (int32_t i = 0; i < interfaces.Count(); ++i) {
    const CKC0_SO_Interface* interface = interfaces.InterfaceAt(i);
    if (interface->IsEnabled()) used.insert(interface->ComPortNumber());
  }
  for (int port = 1; port <= 255; ++port)
    if (!used.count(port)) return port;
  return 0;
}

int64_t NextID(CKC0_SO_Client& client) { return client.Interfaces().NextFreeID(); }

// The proposed port on a serial interface; active exactly with a port.
CKC0_SO_Interface* WithPort(CKC0_SO_Interface* interface, int port) {
  // An interface that is not a serial one passes through as it was constructed, with neither port
  // nor active flag touched.
  if (auto* serial = dynamic_cast<CKC0_SO_InterfaceComPort*>(interface)) {
    serial->Port().PortNr = static_cast<uint8_t>(port);
    serial->SetEnabled(port != 0);
  }
  return interface;
}

}  // namespace

int ProposePortNumber(CKC0_SO_Client& client, int maxComPorts) {
  if (maxComPorts <= 0) return 0;
  const int port = FirstFreePortNumber(client);
  // Only the lowest free port is a candidate. With 1 to 4 in use and a limit of 4 it is 5, so the
  // answer is 0 and the new interface starts inactive.
  return port <= maxComPorts ? port : 0;
}

CKC0_SO_Interface* CreateNewIOInterface(CTIO_SO_Client& client, int32_t type, const std::string& name,
                                        int maxComPorts) {
  const int64_t id = NextID(client);
  const int port = ProposePortNumber(client, maxComPorts);
  CKC0_SO_Client* c = &client;
  switch (type) {
    case INTERFACE_FRENZO: return WithPort(new CFrenzoInterface(c, id, name, "", ""), port);
    case INTERFACE_TAVICOM: return WithPort(new CTaviComInterface(c, id, name, "", ""), port);
    case INTERFACE_HVX: return WithPort(new CTaviHVXInterface(c, id, name, "", ""), port);
    case INTERFACE_TAVITEL: return WithPort(new CTaviTelInterface(c, id, name, "", ""), port);
    case INTERFACE_RAW: return WithPort(new CRAWDeviceInterface(c, id, name, "", ""), port);
    case INTERFACE_BRILLAX2: return WithPort(new CBrillaxIIInterface(c, id, name, "", ""), port);
    case INTERFACE_BRILLAX3: return WithPort(new CBrillaxIIIInterface(c, id, name, "", ""), port);
    case INTERFACE_QL40: return WithPort(new CQL40Interface(c, id, name, "", ""), port);
    case INTERFACE_QLT: return WithPort(new CQLTInterface(c, id, name, "", ""), port);
    case INTERFACE_PHOENIX: {
      auto* phoenix = new CPhoenixInterface(c, id, name, "", "");
      auto* segment = new CPhoenixSegment(phoenix);
      segment->SetSegmentNr(1);
      // The segment count is a field beside the list and is raised here by hand for the segment
      // added below.
      ++phoenix->NumberOfSegments;
      CAutoLock<CPhoenixSegmentList> lock(phoenix->Segments());
      phoenix->Segments().Add(segment);
      return phoenix;
    }
    default: return nullptr;
  }
}

CKC0_SO_Interface* CreateNewKeyboardInterface(CTK_SO_Client& client, int32_t type, const std::string& name,
                                              int maxComPorts) {
  const int64_t id = NextID(client);
  const int port = ProposePortNumber(client, maxComPorts);
  CTK_SO_Keyboard* keyboard = nullptr;
  switch (type) {
    case INTERFACE_KEY_EXAMPLE: keyboard = new CTK_SO_Example(&client, id, name, "", ""); break;
    case INTERFACE_KEY_KDT: keyboard = new CTK_SO_KDT(&client, id, name, "", ""); break;
    case INTERFACE_KEY_PAWLINE: keyboard = new CTK_SO_Pawline(&client, id, name, "", ""); break;
    default: return nullptr;
  }
  keyboard->SetPortParameters(9600, 8, 0, 0, 0);
  return WithPort(keyboard, port);
}

bool HasPhoenixInterface(CKC0_SO_Client& client) {
  CKC0_SO_InterfaceList& interfaces = client.Interfaces();
  CAutoLock<CUserList> lock(interfaces);
  for (int32_t i = 0; i < interfaces.Count(); ++i)
    if (interfaces.InterfaceAt(i)->GetInterfaceType() == INTERFACE_PHOENIX) return true;
  return false;
}

// An id without a configured profile behind it reads as 0, so a dialog does not show it as bound.
int32_t BoundRightProfileID(const CKC0_SO_Interface& iface) {
  return iface.GetConfiguredRightProfile() ? iface.GetRightProfileID() : 0;
}

std::string RightProfileName(const CKC0_SO_Interface& iface, int32_t id) {
  CServerSetupObject* setup = iface.GetSetup();
  if (id == 0 || !setup) return std::string();
  const CRightProfile* profile = setup->RightProfiles().Find(id);
  return profile ? profile->GetName() : std::string();
}

void StoreRightProfile(CKC0_SO_Interface& iface, int32_t id) {
  // The check has to run before SetRightProfile: once the id differs, the old check value no
  // longer matches and a true one could not be told from a placeholder.
  const bool renew = iface.GetRightProfileID() != id && iface.VerifyChecksum();
  iface.SetRightProfile(id);
  if (renew) iface.ComputeChecksum();
}
