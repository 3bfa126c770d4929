#include "setupmodel/interface_setup.h"

#include <vector>

#include "messages/action.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/setup_values.h"

// ---- CKC0_SO_Interface ----

namespace {
CServerSetupObject* SetupOfClient(CKC0_SO_Client* client) { return client != nullptr ? client->GetSetup() : nullptr; }
}  // namespace

CKC0_SO_Interface::CKC0_SO_Interface(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name,
                                     std::string fullName, std::string description, int32_t rightProfileId,
                                     int32_t accessProfile)
    : CGeneralUser(SetupOfClient(client), id, std::move(name), INTERFACE_PLACEHOLDER_SECRET,
                   INTERFACE_PLACEHOLDER_SECRET, std::move(fullName), std::move(description), rightProfileId,
                   accessProfile, USER_KIND_INTERFACE),
      m_client(client),
      m_type(type) {}

TaviAPI_Namespace::CAction* CKC0_SO_Interface::VisitTranslator(TaviAPI_Namespace::CActivity& activity) {
  TaviAPI_Namespace::TConvertToGlobal* translator = Translator();
  return translator != nullptr ? activity.CreateAction(*translator) : nullptr;
}

bool CKC0_SO_Interface::IsComPortUsed(uint8_t port) const {
  return m_client != nullptr && m_client->IsComPortUsedByOther(this, port);
}

// ---- CKC0_SO_ComPort ----

void CKC0_SO_ComPort::Load(const TQsmRegNode& parent) {
  const TQsmRegNode* node = parent.OpenKey(m_nodeName);
  if (node == nullptr) return;
  ConnectionType = 0;
  LoadSetupValues(node, *this);
}

void CKC0_SO_ComPort::Save(TQsmRegNode& parent) const {
  if (TQsmRegNode* node = parent.OpenKey(m_nodeName, true)) SaveSetupValues(*node, *this);
}

// ---- CKC0_SO_InterfaceComPort ----

CKC0_SO_InterfaceComPort::CKC0_SO_InterfaceComPort(CKC0_SO_Client* client, int32_t type, int64_t id,
                                                   std::string name, std::string fullName, std::string description,
                                                   int32_t rightProfileId, int32_t accessProfile,
                                                   std::string portNodeName, uint8_t defaultPort)
    : CKC0_SO_Interface(client, type, id, std::move(name), std::move(fullName), std::move(description),
                        rightProfileId, accessProfile),
      m_port(std::move(portNodeName), defaultPort) {
  SetEnabled(defaultPort != 0);
}

std::string CKC0_SO_InterfaceComPort::ConnectionText() const {
  if (m_port.ConnectionType != 0) return m_port.IpHost + ":" + std::to_string(m_port.IpPort);
  return "COM" + std::to_string(m_port.PortNr);
}

void CKC0_SO_InterfaceComPort::SetPortParameters(int32_t baud, uint8_t databits, uint8_t parity, uint8_t stopbits,
                                                 int32_t handshake) {
  m_port.Baud = baud;
  m_port.Databits = databits;
  m_port.Parity = parity;
  m_port.Stopbits = stopbits;
  m_port.Handshake = handshake;
}

// ---- keyboards ----

CTK_SO_Keyboard::CTK_SO_Keyboard(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name,
                                 std::string fullName, std::string description)
    : CKC0_SO_InterfaceComPort(client, type, id, std::move(name), std::move(fullName), std::move(description), 0,
                               ACCESS_KEYBOARD_INTERFACE, "PortParameters", 0) {
  SetPortParameters(9600, 8, 0, 0, 0);
}

void CTK_SO_Example::SaveOwn(TQsmRegNode& node) {
  CTK_SO_Keyboard::SaveOwn(node);
  node.WriteInt("iParam", iParam);
}

void CTK_SO_Example::LoadOwn(const TQsmRegNode& node) {
  CTK_SO_Keyboard::LoadOwn(node);
  node.ReadInt("iParam", iParam);
}

void WithdrawFromParent(TRessourceList& local) {
  TRessourceList* parent = local.Parent();
  if (parent == nullptr) return;
  std::vector<TRessource*> held;
  {
    TRessourceListLock lock(local);
    for (int32_t i = local.First(); i >= 0; i = local.Next(i)) held.push_back(local.At(i));
  }
  TRessourceListLock lock(*parent);
  for (TRessource* resource : held) {
    if (parent->FindByGlobalID(resource->GetGlobalID()) == resource) parent->Remove(resource);
  }
}
