// A complete setup written by an independent writer (tests/fixtures/gen_full_setup.py)
// loads into the server setup object, saves back byte for byte and reloads equal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "fixture_files.h"
#include "setupmodel/setup_handler.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

namespace {

std::string Resaved(const std::string& bytes, CServerServerSetup& setup) {
  TRegMemoryStream in(bytes);
  TQsmRegistry tree(CServerSetupObject::kRootName, in);
  setup.LoadFromTree(tree);
  TQsmRegistry out(CServerSetupObject::kRootName);
  setup.SaveToTree(out);
  return StreamOf(out);
}

TEST(FullSetup, LoadsAndSavesBackByteForByte) {
  const std::string original = ReadFixture("full_setup.set");
  CServerServerSetup first;
  const std::string saved = Resaved(original, first);
  EXPECT_EQ(saved.size(), original.size());
  EXPECT_TRUE(saved == original) << "the saved setup differs from the reference";
  CServerServerSetup second;
  EXPECT_TRUE(Resaved(saved, second) == original);
}

TEST(FullSetup, EveryPartIsRead) {
  const std::string original = ReadFixture("full_setup.set");
  CServerServerSetup setup;
  Resaved(original, setup);
  CUserList& users = setup.Users();
  EXPECT_EQ(users.Count(), 14);  // administrator, 2 operators, 2 clients, 9 interfaces
  users.ForEachUser([](CGeneralUser& u) { EXPECT_TRUE(u.IsChecksumValid()) << u.GetName(); });
  EXPECT_EQ(users.GetSysAdmin()->GetFullName(), "Chief");
  auto* alice = dynamic_cast<CUser*>(users.FindByName("alice"));
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->GetActiveRightProfile(), setup.RightProfiles().Find(1));
  EXPECT_FALSE(alice->MayUseVideoInput(101));  // a blocking list
  EXPECT_TRUE(alice->MayUseVideoInput(102));
  EXPECT_NE(alice->SecondUsers().FindByID(11)->GetUser(), nullptr);
  auto* io = dynamic_cast<CTIO_SO_Client*>(users.FindByName("IO1"));
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->Interfaces().Count(), 7);
  EXPECT_EQ(setup.VideoInputs().Count(), 2);
  EXPECT_EQ(setup.VideoOutputs().Count(), 2);
  EXPECT_EQ(setup.InputContacts().Count(), 4);
  EXPECT_EQ(setup.OutputContacts().Count(), 2);
  EXPECT_EQ(setup.Illuminators().Count(), 1);
  EXPECT_EQ(setup.CameraTours().Count(), 1);
  EXPECT_EQ(setup.MonitorCycles().Count(), 1);
  EXPECT_EQ(setup.StateProfiles().Count(), 1);
  EXPECT_EQ(setup.ReportTexts().Count(), 1);
  EXPECT_EQ(setup.Events().Count(), 1);
  EXPECT_EQ(setup.SystemTimers().Count(), 1);
  EXPECT_EQ(setup.MonitorGroups().Count(), 2);
  EXPECT_EQ(setup.Alarms().Count(), 1);
  EXPECT_EQ(setup.TimeRanges.TimeRanges.Count(), 2);
  EXPECT_EQ(setup.Internals.DatabaseSize, 512);
  EXPECT_EQ(setup.GenericRights.Names[2], "Right 3");
  EXPECT_TRUE(setup.TRAVOSettings.TCPEnabled);
  auto* tel = dynamic_cast<CTaviTelInterface*>(users.FindByName("Tel"));
  ASSERT_NE(tel, nullptr);
  EXPECT_EQ(tel->Translator()->ToGlobalVideoInput(1), 101);
  EXPECT_EQ(tel->Translator()->ToGlobalVideoOutput(1), 201);
  auto* tester = dynamic_cast<CQLTInterface*>(users.FindByName("Tester"));
  ASSERT_NE(tester, nullptr);
  EXPECT_EQ(tester->Translator()->ToGlobalVideoInput(2), 102);
}

}  // namespace

namespace {

// The block a device client downloads reads back in the client program, which
// has no setup of its own.
TEST(FullSetup, ClientBlockReadsBackWithoutSetup) {
  struct Case {
    const char* client;
    int32_t type;
    int32_t interfaces;
  };
  const Case cases[] = {{"IO1", CLIENT_TYPE_IO, 7}, {"keys", CLIENT_TYPE_KEYBOARD, 2}};
  TRegMemoryStream in(ReadFixture("full_setup.set"));
  auto* tree = new TQsmRegistry(CServerSetupObject::kRootName, in);
  CServerSetupHandler handler;
  ASSERT_TRUE(handler.SetNewSetup(tree));
  for (const Case& c : cases) {
    char path[] = "/tmp/halcyra-client-block-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    ASSERT_TRUE(handler.WriteClientSetupToFile(fd, c.client)) << c.client;
    std::string bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
    ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
    TRegMemoryStream blockIn(bytes);
    TQsmRegistry block(CServerSetupObject::kRootName, blockIn);
    CKC0_SO_Client* client = CreateClient(nullptr, nullptr, block.Root().OpenKey("Clients"), nullptr);
    ASSERT_NE(client, nullptr) << c.client;
    EXPECT_EQ(client->GetClientType(), c.type);
    EXPECT_EQ(client->Interfaces().Count(), c.interfaces) << c.client;
    client->ResolveReferences();
    client->ReleaseReferences();
    client->Release();
  }
}

}  // namespace
