#include "setupmodel/client_setup.h"

#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_settings.h"

const char* ClientTypeName(int32_t clientType) {
  switch (clientType) {
    case CLIENT_TYPE_IO:
      return "TaviIO";
    case CLIENT_TYPE_KEYBOARD:
      return "TaviKey";
    default:
      return "unknown client type";
  }
}

// ---- CKC0_SO_InterfaceList ----

CUserList* CKC0_SO_InterfaceList::SetupUsers() const {
  CServerSetupObject* setup = m_client != nullptr ? m_client->GetSetup() : nullptr;
  return setup != nullptr ? &setup->Users() : nullptr;
}

int64_t CKC0_SO_InterfaceList::NextFreeID() {
  CUserList* users = SetupUsers();
  return users != nullptr ? users->NextFreeID() : CUserList::NextFreeID();
}

bool CKC0_SO_InterfaceList::IsComPortUsedByOther(const CKC0_SO_Interface* self, uint8_t port) {
  if (port == 0) return false;
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    const CKC0_SO_Interface* other = InterfaceAt(i);
    if (other != self && other->IsEnabled() && other->ComPortNumber() == port) return true;
  }
  return false;
}

CKC0_SO_Interface* CKC0_SO_InterfaceList::First() {
  CAutoLock<CUserList> lock(*this);
  m_first = false;
  m_index = 0;
  return Count() > 0 ? InterfaceAt(0) : nullptr;
}

CKC0_SO_Interface* CKC0_SO_InterfaceList::Next() {
  CAutoLock<CUserList> lock(*this);
  if (m_first) return First();
  ++m_index;
  return m_index < Count() ? InterfaceAt(m_index) : nullptr;
}

void CKC0_SO_InterfaceList::Save(TQsmRegNode& clientNode) {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    CKC0_SO_Interface* iface = InterfaceAt(i);
    TQsmRegNode* node = clientNode.OpenKey(iface->GetName(), true);
    if (node == nullptr) continue;
    node->WriteBool("Enabled", iface->IsEnabled());
    node->WriteInt64("InterfaceID", iface->GetUserID());
    node->WriteInt("Type", iface->GetInterfaceType());
    iface->SaveOwn(*node);
  }
}

void CKC0_SO_InterfaceList::CheckComPorts() {
  CAutoLock<CUserList> lock(*this);
  m_ports.clear();
  for (int32_t i = 0; i < Count(); ++i) {
    CKC0_SO_Interface* iface = InterfaceAt(i);
    if (iface->GetInterfaceType() == INTERFACE_PHOENIX) continue;
    const uint8_t port = iface->ComPortNumber();
    if (port == 0 || !iface->IsEnabled()) continue;
    if (!m_ports.insert(port).second) iface->SetEnabled(false);
  }
}

// ---- CKC0_SO_Client ----

namespace {
std::string DefaultClientPassword(int32_t clientType) {
  return clientType == CLIENT_TYPE_KEYBOARD
             ? ReadServerSecretSetting(SETTING_KEY_CLIENT_PASSWORD, PRESET_KEY_CLIENT_PASSWORD)
             : ReadServerSecretSetting(SETTING_IO_CLIENT_PASSWORD, PRESET_IO_CLIENT_PASSWORD);
}
}  // namespace

CKC0_SO_Client::CKC0_SO_Client(CServerSetupObject* setup, int32_t clientType, int64_t id, std::string name,
                               std::string fullName, std::string description)
    : CGeneralUser(setup, id, std::move(name), DefaultClientPassword(clientType), std::move(fullName),
                   std::move(description), 0, ACCESS_NEW_CLIENT, USER_KIND_CLIENT),
      m_clientType(clientType),
      m_interfaces(this) {}

CKC0_SO_Client::CKC0_SO_Client(CServerSetupObject* setup, int32_t clientType, const TUserValues& stored)
    : CGeneralUser(setup, stored.UserID, stored.Name, stored.Password, stored.Checksum, stored.FullName,
                   stored.Description, stored.RightProfileID, stored.AccessProfile, USER_KIND_CLIENT),
      m_clientType(clientType),
      m_interfaces(this) {
  SetFlags(stored.Modified, stored.Configured);
}

CKC0_SO_Client::~CKC0_SO_Client() {
  CAutoLock<CUserList> lock(m_interfaces);
  for (int32_t i = 0; i < m_interfaces.Count(); ++i) m_interfaces.InterfaceAt(i)->DetachClient();
}

void CKC0_SO_Client::ResolveReferences() {
  if (ChecksComPorts()) m_interfaces.CheckComPorts();
  if (GetSetup() == nullptr) m_interfaces.ResolveAll();
}

void CKC0_SO_Client::ReleaseReferences() {
  if (GetSetup() == nullptr) m_interfaces.ReleaseAll();
}

void CKC0_SO_Client::Save(TQsmRegNode& node) {
  CGeneralUser::Save(node);
  node.WriteInt("ClientType", m_clientType);
  node.WriteBool("Virtual", m_virtual);
}

bool CKC0_SO_Client::IsID(int64_t id) const {
  if (CGeneralUser::IsID(id)) return true;
  auto& interfaces = const_cast<CKC0_SO_InterfaceList&>(m_interfaces);
  CAutoLock<CUserList> lock(interfaces);
  for (int32_t i = 0; i < interfaces.Count(); ++i) {
    if (interfaces.InterfaceAt(i)->IsID(id)) return true;
  }
  return false;
}

bool CKC0_SO_Client::IsComPortUsedByOther(const CKC0_SO_Interface* self, uint8_t port) {
  return m_interfaces.IsComPortUsedByOther(self, port);
}

void CKC0_SO_Client::SaveClientPart(TQsmRegNode& clients) {
  TQsmRegNode* typeNode = clients.OpenKey(ClientTypeName(m_clientType), true);
  TQsmRegNode* node = typeNode != nullptr ? typeNode->OpenKey(GetName(), true) : nullptr;
  if (node == nullptr) return;
  node->WriteInt("ClientType", m_clientType);
  node->WriteInt64("UserID", GetUserID());
  node->WriteBool("Changed", IsModified());
  node->WriteBool("Enabled", m_enabled);
  node->WriteBool("Virtual", m_virtual);
  SaveTypeValues(*node);
  m_interfaces.Save(*node);
}

void CKC0_SO_Client::WithdrawInterfaces(CUserList& users) {
  // The users before the interfaces (lock_order.h).
  CAutoLock<CUserList> usersLock(users);
  CAutoLock<CUserList> lock(m_interfaces);
  for (int32_t i = 0; i < m_interfaces.Count(); ++i) {
    CKC0_SO_Interface* iface = m_interfaces.InterfaceAt(i);
    iface->WithdrawRessources();
    iface->ReleaseReferences();
    users.RemoveUser(iface);
  }
  m_interfaces.Clear();
}

// ---- client kinds ----

CKC0_SO_Interface* CTIO_SO_Client::CreateInterface(int32_t type, int64_t id, std::string name, std::string fullName,
                                                   std::string description) {
  switch (type) {
    case INTERFACE_FRENZO:
      return new CFrenzoInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_TAVICOM:
      return new CTaviComInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_HVX:
      return new CTaviHVXInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_TAVITEL:
      return new CTaviTelInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_PHOENIX:
      return new CPhoenixInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_RAW:
      return new CRAWDeviceInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_BRILLAX2:
      return new CBrillaxIIInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_BRILLAX3:
      return new CBrillaxIIIInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_QL40:
      return new CQL40Interface(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_QLT:
      return new CQLTInterface(this, id, std::move(name), std::move(fullName), std::move(description));
    default:
      return nullptr;
  }
}

void CTIO_SO_Client::SaveTypeValues(TQsmRegNode& node) {
  node.WriteBool("InterbusAllowed", InterbusAllowed);
  node.WriteBool("Synchronisation", Synchronisation);
  node.WriteInt("Intervall", Intervall);
}

bool CTIO_SO_Client::LoadTypeValues(const TQsmRegNode& node) {
  node.ReadBool("InterbusAllowed", InterbusAllowed);
  node.ReadBool("Synchronisation", Synchronisation);
  node.ReadInt("Intervall", Intervall);
  return true;
}

CKC0_SO_Interface* CTK_SO_Client::CreateInterface(int32_t type, int64_t id, std::string name, std::string fullName,
                                                  std::string description) {
  switch (type) {
    case INTERFACE_KEY_EXAMPLE:
      return new CTK_SO_Example(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_KEY_KDT:
      return new CTK_SO_KDT(this, id, std::move(name), std::move(fullName), std::move(description));
    case INTERFACE_KEY_PAWLINE:
      return new CTK_SO_Pawline(this, id, std::move(name), std::move(fullName), std::move(description));
    default:
      return nullptr;
  }
}

// ---- readers ----

namespace {
// Releases an interface that was read but not taken: its resources leave the
// setup's global lists first.
void DiscardInterface(CKC0_SO_Interface* iface) {
  iface->WithdrawRessources();
  iface->ReleaseReferences();
  iface->Release();
}

// The client node's values; false when one does not match.
bool LoadClientNode(CKC0_SO_Client& client, const TQsmRegNode& node) {
  bool value = false;
  if (node.ReadBool("Virtual", value)) client.SetVirtual(value);
  int32_t type = 0;
  if (node.ValueExists("ClientType") && (!node.ReadInt("ClientType", type) || type != client.GetClientType()))
    return false;
  int64_t id = 0;
  if (!node.ReadInt64("UserID", id) || id != client.GetUserID()) return false;
  if (!node.ReadBool("Enabled", value)) return false;
  client.SetEnabled(value);
  return client.LoadTypeValues(node);
}
}  // namespace

CKC0_SO_Client* CreateClient(CServerSetupObject* setup, const TQsmRegNode* userNode, const TQsmRegNode* clients,
                             const TQsmRegNode* users) {
  if (clients == nullptr) return nullptr;
  TUserValues record;
  int32_t clientType = 0;
  if (setup != nullptr) {
    if (userNode == nullptr) return nullptr;
    record.Read(*userNode);
    if (!userNode->ReadInt("ClientType", clientType)) return nullptr;
  } else {
    // A client program's own block: "Clients"/<type>/<client>.
    TQsmRegNode* typeNode = nullptr;
    TQsmRegNode* clientNode = nullptr;
    if (clients->FirstSubNode(typeNode) < 0 || typeNode->FirstSubNode(clientNode) < 0) return nullptr;
    record.Name = clientNode->Name();
    if (!clientNode->ReadInt64("UserID", record.UserID)) return nullptr;
    clientType = CLIENT_TYPE_IO;
    clientNode->ReadInt("ClientType", clientType);
  }

  CKC0_SO_Client* client = nullptr;
  if (clientType == CLIENT_TYPE_IO)
    client = setup != nullptr ? new CTIO_SO_Client(setup, record)
                              : new CTIO_SO_Client(setup, record.UserID, record.Name, record.FullName,
                                                   record.Description);
  else if (clientType == CLIENT_TYPE_KEYBOARD)
    client = setup != nullptr ? new CTK_SO_Client(setup, record)
                              : new CTK_SO_Client(setup, record.UserID, record.Name, record.FullName,
                                                  record.Description);
  else
    return nullptr;

  const TQsmRegNode* typeNode = clients->OpenKey(ClientTypeName(clientType));
  const TQsmRegNode* node = typeNode != nullptr ? typeNode->OpenKey(client->GetName()) : nullptr;
  if (node == nullptr || !LoadClientNode(*client, *node)) {
    client->Release();
    return nullptr;
  }
  ForEachChildNode(*node, [&](const TQsmRegNode& child) {
    CKC0_SO_Interface* iface = CreateInterfaceFromNode(client, child, users);
    if (iface != nullptr && !AddInterface(client->Interfaces(), iface)) DiscardInterface(iface);
  });
  return client;
}

CKC0_SO_Interface* CreateInterfaceFromNode(CKC0_SO_Client* client, const TQsmRegNode& node, const TQsmRegNode* users) {
  bool enabled = false;
  node.ReadBool("Enabled", enabled);
  int64_t interfaceId = 0;
  int32_t type = 0;
  if (!node.ReadInt64("InterfaceID", interfaceId) || !node.ReadInt("Type", type)) return nullptr;
  TUserValues record;
  const bool withUser = users != nullptr;
  if (withUser) {
    const TQsmRegNode* entry = users->OpenKey(node.Name());
    if (entry == nullptr) return nullptr;
    record.Read(*entry);
    if (record.UserID != interfaceId) return nullptr;
  }
  CKC0_SO_Interface* iface = client->CreateInterface(type, interfaceId, node.Name(), record.FullName,
                                                     record.Description);
  if (iface == nullptr) return nullptr;
  if (withUser) {
    iface->TakeValues(record);
    iface->VerifyStoredChecksum();
  }
  iface->SetEnabled(enabled);
  iface->LoadOwn(node);
  return iface;
}

bool AddInterface(CKC0_SO_InterfaceList& list, CKC0_SO_Interface* iface) {
  CUserList* users = list.SetupUsers();
  CUserList& checker = users != nullptr ? *users : static_cast<CUserList&>(list);
  CAutoLock<CUserList> lock(checker);
  if (!checker.CanAddUser(iface)) return false;
  if (users != nullptr) {
    iface->AddRef();  // the setup list's own reference
    if (!users->AddUser(iface, false)) {
      iface->Release();
      return false;
    }
  }
  if (list.AddUser(iface, false)) return true;
  if (users != nullptr) users->RemoveUser(iface);
  return false;
}
