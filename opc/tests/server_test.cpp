#include "opc/opc_server.h"

#include <gtest/gtest.h>

#include "opc/opc_class_factory.h"
#include "opc/opc_driver.h"

namespace opc {
namespace {

bool g_check_result = false;
std::string g_checked;

bool CheckUser(OPCUserId* user, const char* name, const char* password) {
  g_checked = std::string(name) + "/" + password;
  if (g_check_result) *user = OPCUserId{0x1234, 0x1};
  return g_check_result;
}

// Sets the process driver's switches for one test.
void Switches(int32_t active, int32_t read, int32_t write) {
  TTaviOPCSetupPlain setup{};
  setup.Active = active;
  setup.GeneralReadAccess = read;
  setup.GeneralWriteAccess = write;
  TTaviOPCDriver::Instance()->NewSetupData(setup);
}

TEST(OPCServerTest, FactoryRefusesUntilActiveAndLeavesNoObjectBehind) {
  IClassFactory* factory = OPCClassFactory();
  EXPECT_EQ(factory->AddRef(), 1u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  void* object = nullptr;
  Switches(0, 0, 0);
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), com_ids::IID_IUnknown, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, com_ids::IID_IUnknown, nullptr), E_INVALIDARG);
  EXPECT_EQ(factory->CreateInstance(nullptr, com_ids::IID_IUnknown, &object), CLASS_E_NOTLICENSED);
  Switches(1, 0, 0);
  const size_t before = TTaviOPCDriver::Instance()->ServerCount();
  EXPECT_EQ(factory->CreateInstance(nullptr, opc_ids::IID_IOPCServerPublicGroups, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(TTaviOPCDriver::Instance()->ServerCount(), before);

  ASSERT_EQ(factory->CreateInstance(nullptr, opc_ids::IID_IOPCServer, &object), S_OK);
  auto* server = static_cast<IOPCServer*>(object);
  EXPECT_EQ(TTaviOPCDriver::Instance()->ServerCount(), before + 1);
  EXPECT_EQ(server->AddRef(), 2u);
  EXPECT_EQ(server->Release(), 1u);
  void* unknown = nullptr;
  ASSERT_EQ(server->QueryInterface(com_ids::IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, object);  // IUnknown and IOPCServer are one pointer
  static_cast<IUnknown*>(unknown)->Release();
  EXPECT_EQ(server->QueryInterface(com_ids::IID_IUnknown, nullptr), E_INVALIDARG);
  EXPECT_EQ(server->Release(), 0u);
  EXPECT_EQ(TTaviOPCDriver::Instance()->ServerCount(), before);
}

TEST(OPCServerTest, LogonDecidesPermissions) {
  Switches(1, 1, 0);
  TTaviOPCDriverData::SetServerCallbacks(OPCServerCallbacks{nullptr, nullptr, &CheckUser});
  void* object = nullptr;
  ASSERT_EQ(OPCClassFactory()->CreateInstance(nullptr, opc_ids::IID_IOPCSecurityPrivate, &object), S_OK);
  auto* security = static_cast<IOPCSecurityPrivate*>(object);
  void* as_server = nullptr;
  ASSERT_EQ(security->QueryInterface(opc_ids::IID_IOPCServer, &as_server), S_OK);
  auto* server = static_cast<TTaviOPCServer*>(static_cast<IOPCServer*>(as_server));
  EXPECT_TRUE(server->CanRead());
  EXPECT_FALSE(server->CanWrite());

  int32_t available = 0;
  EXPECT_EQ(security->IsAvailablePriv(&available), S_OK);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(security->IsAvailablePriv(nullptr), E_INVALIDARG);

  g_check_result = true;
  EXPECT_EQ(security->Logon(u"Sysadmin", u"pw"), S_OK);
  EXPECT_EQ(g_checked, "Sysadmin/pw");
  EXPECT_EQ(server->UserId().Low, 0x1234u);
  EXPECT_TRUE(server->CanWrite());
  Switches(1, 0, 0);
  EXPECT_TRUE(server->CanRead());

  HalcyraComSetCallAuthnLevel(2);
  EXPECT_EQ(security->Logon(u"Sysadmin", u"pw"), OPC_E_LOW_AUTHN_LEVEL);
  EXPECT_TRUE(server->CanWrite());  // still logged on
  HalcyraComSetCallAuthnLevel(6);

  g_check_result = false;
  EXPECT_EQ(security->Logon(nullptr, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(g_checked, "/");
  EXPECT_FALSE(server->CanRead());  // a failed logon logs off
  g_check_result = true;
  security->Logon(u"x", u"y");
  EXPECT_EQ(security->Logoff(), S_OK);
  EXPECT_FALSE(server->CanWrite());

  server->Release();
  security->Release();
}

}  // namespace
}  // namespace opc
