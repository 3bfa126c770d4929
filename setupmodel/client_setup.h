// Device clients: the I/O program (client type 1) and keyboard clients (type 3),
// each a login of kind 3 with a list of interfaces that are logins of their own.
//
// A client's user values and those of its interfaces are entries of "Users"; its
// client values are in "Clients"/<type name>/<client name>, one child node per
// interface.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "setupmodel/interface_setup.h"
#include "setupmodel/user_list.h"

constexpr int32_t CLIENT_TYPE_IO = 1;
constexpr int32_t CLIENT_TYPE_KEYBOARD = 3;

// "TaviIO" for 1, "TaviKey" for 3, "unknown client type" otherwise.
const char* ClientTypeName(int32_t clientType);

class CKC0_SO_Client;

// The interfaces of one client; built without an administrator.
class CKC0_SO_InterfaceList : public CUserList {
 public:
  explicit CKC0_SO_InterfaceList(CKC0_SO_Client* client) : m_client(client) {}

  CKC0_SO_Interface* InterfaceAt(int32_t index) const { return static_cast<CKC0_SO_Interface*>(Get(index)); }
  // The setup list's next free id, or the list's own without a setup.
  int64_t NextFreeID() override;
  bool IsComPortUsedByOther(const CKC0_SO_Interface* self, uint8_t port);
  // Walks the interfaces with the list's cursor; none at the end.
  CKC0_SO_Interface* First();
  CKC0_SO_Interface* Next();
  // Writes every interface's node below the client node.
  void Save(TQsmRegNode& clientNode);
  // Of several enabled interfaces on one COM port only the lowest id stays enabled
  // (field-bus interfaces are not counted).
  void CheckComPorts();

  // The setup's user list, none when the client belongs to no setup.
  CUserList* SetupUsers() const;

 private:
  bool m_first = true;
  int32_t m_index = 0;
  CKC0_SO_Client* m_client;
  std::set<int32_t> m_ports;
};

class CKC0_SO_Client : public CGeneralUser {
 public:
  // The second form of construction: the default password of the type, right
  // profile 0, access profile 4; the checksum is computed.
  CKC0_SO_Client(CServerSetupObject* setup, int32_t clientType, int64_t id, std::string name, std::string fullName,
                 std::string description);
  // The first form, for a client read from its stored "Users" entry: the entry's
  // id, names, checksum (verified), password, right and access profile, modified
  // and configured (not the priority).
  CKC0_SO_Client(CServerSetupObject* setup, int32_t clientType, const TUserValues& stored);
  ~CKC0_SO_Client() override;

  void ResolveReferences() override;
  void ReleaseReferences() override;
  // The user values, then "ClientType" and "Virtual".
  void Save(TQsmRegNode& node) override;
  bool IsID(int64_t id) const override;
  virtual bool IsComPortUsedByOther(const CKC0_SO_Interface* self, uint8_t port);
  virtual CKC0_SO_Interface* CreateInterface(int32_t type, int64_t id, std::string name, std::string fullName,
                                             std::string description) = 0;
  virtual bool ChecksComPorts() const { return false; }
  // Writes "Clients"/<type name>/<name> with the client values and the interfaces.
  virtual void SaveClientPart(TQsmRegNode& clients);
  virtual void SaveTypeValues(TQsmRegNode& /*node*/) {}
  virtual bool LoadTypeValues(const TQsmRegNode& /*node*/) { return true; }

  // Takes the interfaces out of users (the client was refused) and out of the
  // setup's global resource lists.
  void WithdrawInterfaces(CUserList& users);

  int32_t GetClientType() const { return m_clientType; }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsVirtual() const { return m_virtual; }
  void SetVirtual(bool value) { m_virtual = value; }
  CKC0_SO_InterfaceList& Interfaces() { return m_interfaces; }
  using CGeneralUser::SetDescription;

  // Set by the setup program when the client was edited; not stored.
  bool Changed = false;
  // The COM ports the client's interfaces may use; not stored.
  uint16_t MaxComPorts = 128;

 private:
  int32_t m_clientType;
  bool m_enabled = true;
  bool m_virtual = false;
  CKC0_SO_InterfaceList m_interfaces;
};

class CTIO_SO_Client : public CKC0_SO_Client {
 public:
  CTIO_SO_Client(CServerSetupObject* setup, int64_t id, std::string name, std::string fullName,
                 std::string description)
      : CKC0_SO_Client(setup, CLIENT_TYPE_IO, id, std::move(name), std::move(fullName), std::move(description)) {}
  CTIO_SO_Client(CServerSetupObject* setup, const TUserValues& stored)
      : CKC0_SO_Client(setup, CLIENT_TYPE_IO, stored) {}

  CKC0_SO_Interface* CreateInterface(int32_t type, int64_t id, std::string name, std::string fullName,
                                     std::string description) override;
  bool ChecksComPorts() const override { return true; }
  void SaveTypeValues(TQsmRegNode& node) override;
  bool LoadTypeValues(const TQsmRegNode& node) override;

  bool Synchronisation = true;
  int32_t Intervall = 24;  // hours
  bool InterbusAllowed = false;
};

class CTK_SO_Client : public CKC0_SO_Client {
 public:
  CTK_SO_Client(CServerSetupObject* setup, int64_t id, std::string name, std::string fullName, std::string description)
      : CKC0_SO_Client(setup, CLIENT_TYPE_KEYBOARD, id, std::move(name), std::move(fullName),
                       std::move(description)) {}
  CTK_SO_Client(CServerSetupObject* setup, const TUserValues& stored)
      : CKC0_SO_Client(setup, CLIENT_TYPE_KEYBOARD, stored) {}

  CKC0_SO_Interface* CreateInterface(int32_t type, int64_t id, std::string name, std::string fullName,
                                     std::string description) override;
};

// Reads a client from its "Users" entry and its "Clients" node; none when a
// required value is missing or does not match. Without a setup (a client program
// reading its own block) the client is the first node below the first child of
// "Clients". The stored checksum is verified, not recomputed.
CKC0_SO_Client* CreateClient(CServerSetupObject* setup, const TQsmRegNode* userNode, const TQsmRegNode* clients,
                             const TQsmRegNode* users);
// Reads one interface node of a client (users: the "Users" node, or none).
CKC0_SO_Interface* CreateInterfaceFromNode(CKC0_SO_Client* client, const TQsmRegNode& node, const TQsmRegNode* users);
// Adds the interface to the client's list and to the setup's user list when the
// setup's list (else the client's) accepts its id and name.
bool AddInterface(CKC0_SO_InterfaceList& list, CKC0_SO_Interface* interface);
