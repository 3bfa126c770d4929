#include "opc/opc_registration.h"

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"

namespace opc {
namespace {

using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;

constexpr const char* kAppKey = "AppID\\{5A3D91C2-7E48-4B06-9F21-C84D2E6B7A13}";
constexpr const char* kClassKey = "CLSID\\{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}";

class RegistrationTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& path, const std::string& name) {
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::kClassesRoot, path, &key) != RegistryStatus::kOk) return "<no key>";
    std::string value;
    if (key.ReadString(name, &value) != RegistryStatus::kOk) return "<no value>";
    return value;
  }
  bool Exists(const std::string& path) {
    RegistryKey key;
    return RegistryKey::Open(RegistryHive::kClassesRoot, path, &key) == RegistryStatus::kOk;
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv env_{"HALCYRA_REGISTRY", temp_.path()};
};

TEST_F(RegistrationTest, RegisterWritesEveryEntryAndUnregisterRemovesThem) {
  TOPCApplicationRecord app = BuiltInApplicationRecord();
  RegisterOPCApplication(app, BuiltInClassRecord(), BuiltInVendorRecord());
  EXPECT_EQ(Read("AppID\\TAVISERVER.EXE", "AppId"), "{5A3D91C2-7E48-4B06-9F21-C84D2E6B7A13}");
  EXPECT_EQ(Read(kAppKey, ""), "Quandrel HALCYRA server");
  EXPECT_EQ(Read(kAppKey, "LocalServer32"), "C:\\HALCYRA\\TAVISERVER.EXE CONSOLE");
  EXPECT_EQ(Read(kAppKey, "LocalService"), "TAVISERVER");
  EXPECT_EQ(Read(kAppKey, "ServiceParameter"), "");
  EXPECT_EQ(Read(kClassKey, ""), "Quandrel HALCYRA OPC server");
  EXPECT_EQ(Read(kClassKey, "ThreadingModel"), "both");
  EXPECT_EQ(Read(std::string(kClassKey) + "\\LocalServer32", ""), "C:\\HALCYRA\\TAVISERVER.EXE CONSOLE");
  EXPECT_EQ(Read(std::string(kClassKey) + "\\ProgID", ""), "Quandrel.HALCYRA.OPC.1");
  EXPECT_EQ(Read(std::string(kClassKey) + "\\VersionIndependentProgID", ""), "Quandrel.HALCYRA.OPC");
  EXPECT_EQ(Read("Quandrel.HALCYRA.OPC\\CurVer", ""), "Quandrel.HALCYRA.OPC.1");
  EXPECT_EQ(Read("Quandrel.HALCYRA.OPC.1\\CLSID", ""), "{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}");
  EXPECT_EQ(Read("Quandrel.HALCYRA.OPC.1\\OPC\\Vendor", ""), "Quandrel GmbH");
  EXPECT_EQ(Read("Component Categories\\{63D5F430-CFE4-11D1-B2C8-0060083BA1FB}", "409"),
            "OPC Data Access Servers Version 1.0");
  EXPECT_EQ(Read("Component Categories\\{CC603642-66D7-48F1-B69A-B625E73652D7}", "409"),
            "OPC Data Access Servers Version 3.0");
  const std::string implemented = std::string(kClassKey) + "\\Implemented Categories\\";
  EXPECT_FALSE(Exists(implemented + "{63D5F430-CFE4-11D1-B2C8-0060083BA1FB}"));
  EXPECT_TRUE(Exists(implemented + "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}"));
  EXPECT_TRUE(Exists(implemented + "{CC603642-66D7-48F1-B69A-B625E73652D7}"));

  SetConsoleActivation(kOPCApplicationId);
  EXPECT_EQ(Read(kAppKey, "RunAs"), "Interactive User");
  EXPECT_EQ(Read(kAppKey, "LocalService"), "<no value>");

  for (int round = 0; round < 2; ++round) {  // the second round only repeats failing deletions
    UnregisterOPCApplication(app, BuiltInClassRecord(), BuiltInVendorRecord());
    EXPECT_EQ(Read(kAppKey, ""), "Quandrel HALCYRA server");
    for (const char* value : {"LocalServer32", "LocalService", "RunAs", "ServiceParameter"}) {
      EXPECT_EQ(Read(kAppKey, value), "<no value>") << value;
    }
    EXPECT_FALSE(Exists(kClassKey));
    EXPECT_FALSE(Exists("Quandrel.HALCYRA.OPC"));
    EXPECT_FALSE(Exists("Quandrel.HALCYRA.OPC.1"));
    EXPECT_FALSE(Exists("AppID\\TAVISERVER.EXE"));
    EXPECT_TRUE(Exists("Component Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}"));
  }
}

TEST_F(RegistrationTest, ActivationSwitches) {
  SetConsoleActivation(kOPCApplicationId);
  SetServiceActivation(kOPCApplicationId);
  EXPECT_EQ(Read(kAppKey, "LocalService"), "TAVISERVER");
  EXPECT_EQ(Read(kAppKey, "RunAs"), "<no value>");
}

}  // namespace
}  // namespace opc
