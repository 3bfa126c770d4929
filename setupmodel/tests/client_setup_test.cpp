#include <gtest/gtest.h>

#include "compat/registry.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_settings.h"
#include "user_test_support.h"

using namespace usertest;

namespace {

// An input contact node of a device interface.
void PutContact(TQsmRegNode& list, int n, int32_t localId, int32_t globalId, const std::string& name) {
  TQsmRegNode& c = Key(list, std::to_string(n));
  c.WriteInt("GlobalID", globalId);
  c.WriteInt("LocalID", localId);
  c.WriteString("Name", name);
  c.WriteString("Description", "");
  c.WriteBool("Enabled", true);
  c.WriteBool("ReactionRescann", true);
  c.WriteBool("ReactionSetup", true);
  c.WriteShort("OperationType", 0);
}

struct Loaded {
  TQsmRegistry tree{CServerSetupObject::kRootName};
  std::unique_ptr<CServerSetupObject> setup;
  void Load() {
    setup = std::make_unique<CServerSetupObject>();
    setup->Load(tree.Root());
  }
  CKC0_SO_Interface* Interface(int64_t id) { return dynamic_cast<CKC0_SO_Interface*>(setup->Users().FindByID(id)); }
};

TEST(ClientSetup, OnlyTheLowestIdStaysEnabledOnOneComPort) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
  PutPort(PutInterface(root, io, INTERFACE_TAVICOM, 12, "Com12"), 3);
  PutPort(PutInterface(root, io, INTERFACE_HVX, 10, "Hvx10"), 3);
  PutPort(PutInterface(root, io, INTERFACE_RAW, 14, "RawIp"), 3, 1);        // a redirector: not counted
  PutPort(PutInterface(root, io, INTERFACE_FRENZO, 16, "Frenzo16", false), 3);  // disabled: not counted
  TQsmRegNode& phoenix = PutInterface(root, io, INTERFACE_PHOENIX, 18, "Bus");
  phoenix.WriteShort("PortNr", 3);
  l.Load();
  EXPECT_TRUE(l.Interface(10)->IsEnabled());
  EXPECT_FALSE(l.Interface(12)->IsEnabled());
  EXPECT_TRUE(l.Interface(14)->IsEnabled());
  EXPECT_FALSE(l.Interface(16)->IsEnabled());
  EXPECT_TRUE(l.Interface(18)->IsEnabled());
  EXPECT_EQ(l.Interface(14)->ConnectionText(), "localhost:10001");
  EXPECT_EQ(l.Interface(10)->ConnectionText(), "COM3");
  EXPECT_EQ(l.Interface(18)->ConnectionText(), "INTERBUS");
  // Only the enabled interface on COM3 counts as another user of the port.
  EXPECT_TRUE(l.Interface(12)->IsComPortUsed(3));
  EXPECT_FALSE(l.Interface(10)->IsComPortUsed(3));
  EXPECT_FALSE(l.Interface(10)->IsComPortUsed(0));
}

TEST(ClientSetup, ClientAndInterfacesAreUsersFoundByIdAndName) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
  io.WriteInt("Intervall", 12);
  io.WriteBool("InterbusAllowed", true);
  PutInterface(root, io, INTERFACE_TAVICOM, 10, "Com10");
  TQsmRegNode& key = PutClient(root, CLIENT_TYPE_KEYBOARD, 20, "Keys");
  PutInterface(root, key, INTERFACE_KEY_EXAMPLE, 21, "Example").WriteInt("iParam", 9);
  l.Load();
  auto* client = dynamic_cast<CTIO_SO_Client*>(l.setup->Users().FindByName("io1"));
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsChecksumValid());
  EXPECT_EQ(client->Intervall, 12);
  EXPECT_TRUE(client->InterbusAllowed);
  EXPECT_TRUE(client->Synchronisation);
  EXPECT_TRUE(client->IsID(10));
  EXPECT_FALSE(client->IsID(21));
  EXPECT_EQ(client->Interfaces().Count(), 1);
  EXPECT_EQ(l.setup->Users().FindByName("COM10"), l.Interface(10));
  EXPECT_TRUE(l.Interface(10)->IsChecksumValid());
  auto* example = dynamic_cast<CTK_SO_Example*>(l.Interface(21));
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(example->iParam, 9);
  EXPECT_EQ(example->GetClient(), l.setup->Users().FindByID(20));
}

TEST(ClientSetup, RefusedNodesAreSkipped) {
  struct Case {
    const char* what;
    void (*build)(TQsmRegNode& root);
    int64_t missing;
  };
  const Case cases[] = {
      {"client type 2 in the users entry",
       [](TQsmRegNode& root) {
         PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
         Key(Key(root, "Users"), "IO1").WriteInt("ClientType", 2);
       },
       5},
      {"client node without Enabled",
       [](TQsmRegNode& root) { PutClient(root, CLIENT_TYPE_IO, 5, "IO1").DeleteValue("Enabled"); }, 5},
      {"client node with another UserID",
       [](TQsmRegNode& root) { PutClient(root, CLIENT_TYPE_IO, 5, "IO1").WriteInt64("UserID", 6); }, 5},
      {"client node with another ClientType",
       [](TQsmRegNode& root) { PutClient(root, CLIENT_TYPE_IO, 5, "IO1").WriteInt("ClientType", 3); }, 5},
      {"interface whose users entry has another id",
       [](TQsmRegNode& root) {
         TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
         PutInterface(root, io, INTERFACE_HVX, 10, "Hvx");
         Key(Key(root, "Users"), "Hvx").WriteInt64("UserID", 11);
       },
       10},
      {"interface named like an operator",
       [](TQsmRegNode& root) {
         UserEntry(1, 3, "Matrix").Write(Key(Key(root, "Users"), "AAA-operator"));
         PutInterface(root, PutClient(root, CLIENT_TYPE_IO, 5, "IO1"), INTERFACE_HVX, 10, "MATRIX");
       },
       10},
      {"interface type unknown to the client",
       [](TQsmRegNode& root) {
         PutInterface(root, PutClient(root, CLIENT_TYPE_KEYBOARD, 5, "Keys"), INTERFACE_HVX, 10, "Hvx");
       },
       10},
      {"interface without Type",
       [](TQsmRegNode& root) {
         PutInterface(root, PutClient(root, CLIENT_TYPE_IO, 5, "IO1"), INTERFACE_HVX, 10, "Hvx").DeleteValue("Type");
       },
       10},
  };
  for (const Case& c : cases) {
    Loaded l;
    Key(l.tree.Root(), "Clients");
    c.build(l.tree.Root());
    l.Load();
    EXPECT_EQ(l.setup->Users().FindByID(c.missing), nullptr) << c.what;
  }
}

TEST(ClientSetup, SerialInterfaceWithoutPortNodeKeepsDefaults) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
  PutInterface(root, io, INTERFACE_TAVICOM, 10, "Com10");
  PutInterface(root, io, INTERFACE_TAVITEL, 11, "Tel");
  l.Load();
  auto* com = dynamic_cast<CKC0_SO_InterfaceComPort*>(l.Interface(10));
  ASSERT_NE(com, nullptr);
  EXPECT_EQ(com->Port().Baud, 9600);
  EXPECT_EQ(com->Port().Databits, 8);
  EXPECT_EQ(com->Port().IpHost, "localhost");
  EXPECT_EQ(com->Port().IpPort, 10001);
  EXPECT_EQ(com->Port().ConnectionType, 0);
  EXPECT_EQ(com->ConnectionText(), "COM" + std::to_string(com->Port().PortNr));
  EXPECT_EQ(com->GetAccessProfile(), 4);  // the stored value replaces the kind's default
  auto* tel = dynamic_cast<CTaviTelInterface*>(l.Interface(11));
  ASSERT_NE(tel, nullptr);
  EXPECT_EQ(tel->Port().Baud, 1200);
  EXPECT_EQ(tel->Port().Databits, 7);
  EXPECT_EQ(tel->Port().Parity, 4);
  EXPECT_EQ(tel->Protocol, 0);
}

TEST(ClientSetup, NewKeyboardInterfaceIsDisabledWithKeyboardRights) {
  CServerSetupObject setup;
  auto* keys = new CTK_SO_Client(&setup, 5, "Keys", "", "");
  CTK_SO_Client& client = *keys;
  EXPECT_EQ(client.GetPassword(), PRESET_KEY_CLIENT_PASSWORD);
  EXPECT_EQ(client.GetAccessProfile(), 4);
  EXPECT_TRUE(client.IsChecksumValid());
  for (int32_t type : {INTERFACE_KEY_EXAMPLE, INTERFACE_KEY_KDT, INTERFACE_KEY_PAWLINE}) {
    CKC0_SO_Interface* iface = client.CreateInterface(type, 6, "K", "", "");
    ASSERT_NE(iface, nullptr) << type;
    EXPECT_FALSE(iface->IsEnabled());
    EXPECT_EQ(iface->GetAccessProfile(), 1442816);
    EXPECT_EQ(iface->GetRightProfileID(), 0);
    EXPECT_FALSE(iface->IsChecksumValid());  // placeholder password and checksum
    EXPECT_EQ(iface->GetInterfaceType(), type);
    iface->Release();
  }
  EXPECT_EQ(client.CreateInterface(INTERFACE_HVX, 6, "K", "", ""), nullptr);
  auto* io = new CTIO_SO_Client(&setup, 7, "IO", "", "");
  EXPECT_EQ(io->GetPassword(), PRESET_IO_CLIENT_PASSWORD);
  io->Release();
  keys->Release();
  EXPECT_EQ(ClientTypeName(1), std::string("TaviIO"));
  EXPECT_EQ(ClientTypeName(3), std::string("TaviKey"));
  EXPECT_EQ(ClientTypeName(2), std::string("unknown client type"));
}

// A stored right or password changed without a new checksum is not accepted,
// for clients and interfaces alike.
TEST(ClientSetup, TamperedClientAndInterfaceChecksumsAreNotValid) {
  struct Case {
    const char* what;
    const char* entry;
    int64_t id;
  };
  const Case cases[] = {{"client rights", "IO1", 5}, {"interface rights", "Com10", 10}};
  for (const Case& c : cases) {
    for (bool password : {false, true}) {
      Loaded l;
      TQsmRegNode& root = l.tree.Root();
      PutInterface(root, PutClient(root, CLIENT_TYPE_IO, 5, "IO1"), INTERFACE_TAVICOM, 10, "Com10");
      TQsmRegNode& entry = Key(Key(root, "Users"), c.entry);
      if (password)
        entry.WriteString("Password", "ffeeddccbbaa99887766554433221100");
      else
        entry.WriteInt("AccessProfile", -1);
      l.Load();
      CGeneralUser* user = l.setup->Users().FindByID(c.id);
      ASSERT_NE(user, nullptr) << c.what;
      EXPECT_FALSE(user->IsChecksumValid()) << c.what << (password ? " password" : " rights");
    }
  }
}

TEST(ClientSetup, RefusedClientTakesItsInterfacesAndResourcesWithIt) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  PutUser(root, UserEntry(1, 3, "AAA-first-operator"));
  // The client's id repeats the operator's: the list refuses the client.
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 3, "IO1");
  TQsmRegNode& tel = PutInterface(root, io, INTERFACE_TAVITEL, 10, "Tel");
  PutContact(Key(tel, "Contacts"), 1, 1, 101, "door");
  l.Load();
  EXPECT_EQ(l.setup->Users().FindByName("IO1"), nullptr);
  EXPECT_EQ(l.setup->Users().FindByID(10), nullptr);
  EXPECT_EQ(l.setup->Users().FindByName("Tel"), nullptr);
  EXPECT_EQ(l.setup->InputContacts().FindByGlobalID(101), nullptr);
  EXPECT_EQ(l.setup->InputContacts().Count(), 0);
}

TEST(ClientSetup, RefusedInterfaceLeavesNoResourcesBehind) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  PutUser(root, UserEntry(1, 10, "AAA-operator"));  // read before the client
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
  TQsmRegNode& tel = PutInterface(root, io, INTERFACE_TAVITEL, 10, "Tel");  // id taken by the operator
  Key(Key(root, "Users"), "Tel").WriteInt64("UserID", 10);
  PutContact(Key(tel, "Contacts"), 1, 1, 101, "door");
  l.Load();
  EXPECT_NE(l.setup->Users().FindByName("IO1"), nullptr);
  EXPECT_EQ(l.setup->Users().FindByName("Tel"), nullptr);
  EXPECT_EQ(l.setup->InputContacts().Count(), 0);
}

TEST(ClientSetup, SavesUsersEntriesAndClientNodes) {
  Loaded l;
  TQsmRegNode& root = l.tree.Root();
  TQsmRegNode& io = PutClient(root, CLIENT_TYPE_IO, 5, "IO1");
  PutPort(PutInterface(root, io, INTERFACE_TAVICOM, 10, "Com10"), 2);
  l.Load();
  TQsmRegistry out(CServerSetupObject::kRootName);
  l.setup->Save(out.Root());
  int32_t type = 0;
  int32_t clientType = 0;
  ASSERT_TRUE(out.OpenKeyPath("Users/IO1")->ReadInt("Type", type));
  EXPECT_EQ(type, 3);
  ASSERT_TRUE(out.OpenKeyPath("Users/IO1")->ReadInt("ClientType", clientType));
  EXPECT_EQ(clientType, 1);
  ASSERT_TRUE(out.OpenKeyPath("Users/Com10")->ReadInt("Type", type));
  EXPECT_EQ(type, 2);
  const TQsmRegNode* node = out.OpenKeyPath("Clients/TaviIO/IO1/Com10");
  ASSERT_NE(node, nullptr);
  int64_t id = 0;
  ASSERT_TRUE(node->ReadInt64("InterfaceID", id));
  EXPECT_EQ(id, 10);
  int8_t port = 0;
  ASSERT_TRUE(node->OpenKey("SerialParameters")->ReadChar("PortNr", port));
  EXPECT_EQ(port, 2);
  EXPECT_EQ(out.OpenKeyPath("Users/Sysadmin"), nullptr);
  EXPECT_NE(out.OpenKeyPath("SysAdmin"), nullptr);
}

TEST(ClientSetup, ClientProgramReadsItsOwnBlockWithoutSetup) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& io = PutClient(tree.Root(), CLIENT_TYPE_IO, 5, "IO1");
  io.DeleteValue("ClientType");
  PutInterface(tree.Root(), io, INTERFACE_HVX, 10, "Hvx");
  const TQsmRegNode* clients = tree.Root().OpenKey("Clients");
  CKC0_SO_Client* client = CreateClient(nullptr, nullptr, clients, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->GetName(), "IO1");
  EXPECT_EQ(client->GetUserID(), 5);
  EXPECT_EQ(client->GetClientType(), CLIENT_TYPE_IO);
  ASSERT_EQ(client->Interfaces().Count(), 1);
  CKC0_SO_Interface* first = client->Interfaces().First();
  EXPECT_EQ(first->GetUserID(), 10);
  EXPECT_EQ(client->Interfaces().Next(), nullptr);
  client->ResolveReferences();
  client->ReleaseReferences();
  client->Release();
}

TEST(VideoRoutingOptions, OnlyNonZeroDwordsSetTheFlags) {
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine,
                                        std::string(SERVER_REGISTRY_KEY) + "\\VideoRouting", &key),
            compat::RegistryStatus::kOk);
  key.WriteDword("AllowPartialSiwtch", 1);
  key.WriteString("AllowUseVideoInputs", "1");
  key.WriteDword("AllowUseVideoOutputs", 0);
  EXPECT_FALSE(ReadVideoRoutingOptions());
  EXPECT_TRUE(AllowPartialSiwtch);
  EXPECT_FALSE(AllowUseVideoInputs);
  EXPECT_FALSE(AllowUseVideoOutputs);
  key.WriteDword("AllowUseVideoOutputs", 7);
  EXPECT_TRUE(ReadVideoRoutingOptions());
  compat::RegistryKey::DeleteTree(compat::RegistryHive::kLocalMachine,
                                  std::string(SERVER_REGISTRY_KEY) + "\\VideoRouting");
}

}  // namespace
