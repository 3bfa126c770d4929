/*
 * Exercises CServerSetupHandler: installing a new setup tree, looking up users and writing the
 * whole setup or one client's block to an open descriptor. Trees are built in memory and handed
 * over to SetNewSetup, while written files are read back through SetupFile and parsed again.
 * Without a callback a new setup takes effect at once; with one, the handler passes on a
 * NewSetupInfo and the change is completed by a later ReplaceSetup. The refusal cases check that
 * the current setup, or the target file, stays as it was.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture_files.h"
#include "setupmodel/setup_handler.h"
#include "setupmodel/users.h"
#include "user_test_support.h"

using namespace usertest;

namespace {

// Owns an open descriptor on "setup.set" in the given folder and closes it at the end. Each
// instance truncates that same file, so a second one in the same folder wipes what the first one
// wrote; read the first before creating the next.
class SetupFile {
 public:
  explicit SetupFile(const TempFolder& folder, const std::string& content = "") {
    path_ = folder / "setup.set";
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // A short write counts as a failure too, since the tests rely on the complete prefill.
    if (!content.empty() && write(fd_, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
      ADD_FAILURE() << "cannot fill";
  }
  ~SetupFile() { close(fd_); }
  int fd() const { return fd_; }
  std::string Bytes() const {
    std::string bytes;
    char buffer[4096];
    // Writing leaves the shared file offset behind the last byte, so without the rewind the loop
    // would read nothing. Afterwards the offset stands at the end of the file.
    lseek(fd_, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }

 private:
  std::string path_;
  int fd_;
};

// Client IO1 has two interfaces, both on port 3, which makes the setup switch one of them off. IO2
// and Operator are there to be left out of IO1's block. The caller owns the returned tree until it
// passes it to SetNewSetup.
TQsmRegistry* ClientTree() {
  auto* tree = new TQsmRegistry(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree->Root();
  TQsmRegNode& io = PutClient(root, 1, 5, "IO1");
  PutPort(PutInterface(root, io, 2, 10, "Com10"), 3);
  PutPort(PutInterface(root, io, 3, 12, "Hvx12"), 3);
  PutClient(root, 1, 6, "IO2");
  PutUser(root, UserEntry(1, 20, "Operator"));
  return tree;
}

TEST(SetupHandler, DefaultSetupHoldsTheAdministrator) {
  CServerSetupHandler handler;
  const TQsmRegNode* admin = handler.GetSetupRegistry()->OpenKeyPath("SysAdmin");
  ASSERT_NE(admin, nullptr);
  std::string checksum;
  std::string password;
  ASSERT_TRUE(admin->ReadString("Checksum", checksum, 100));
  ASSERT_TRUE(admin->ReadString("Password", password, 100));
  EXPECT_EQ(checksum, "3fb5849abccc485cee2e78278174cd32");
  EXPECT_EQ(password, "7f0b158e6515adacd8af82f992804c55");
  EXPECT_EQ(handler.GetSetup()->Users().GetSysAdmin()->GetAccessProfile(), -1);

  TempFolder folder;
  // The prefill leaves the offset at 100000 and the file too long. The bytes can only match if the
  // handler writes from the start and cuts off the rest.
  SetupFile file(folder, std::string(100000, 'x'));  // longer than the setup
  ASSERT_TRUE(handler.WriteSetupToFile(file.fd()));
  EXPECT_EQ(FileMode(file.fd()), 0600u);
  const std::string bytes = file.Bytes();
  EXPECT_EQ(bytes, StreamOf(*handler.GetSetupRegistry()));
  TRegMemoryStream in(bytes);
  TQsmRegistry back(CServerSetupObject::kRootName, in);
  EXPECT_NE(back.OpenKeyPath("Globals/TimeRangeOptions"), nullptr);
}

TEST(SetupHandler, ClientGetsOnlyItsOwnBlock) {
  CServerSetupHandler handler;
  ASSERT_TRUE(handler.SetNewSetup(ClientTree()));
  auto* hvx = dynamic_cast<CKC0_SO_Interface*>(handler.GetSetup()->Users().FindByID(12));
  ASSERT_NE(hvx, nullptr);
  EXPECT_FALSE(hvx->IsEnabled());  // same COM port as interface 10

  TempFolder folder;
  SetupFile file(folder);
  // The client is stored as "IO1", so the look-up by name ignores case.
  ASSERT_TRUE(handler.WriteClientSetupToFile(file.fd(), "io1"));
  TRegMemoryStream in(file.Bytes());
  TQsmRegistry block(CServerSetupObject::kRootName, in);
  // A child count of one on each level proves that only the path Clients/TaviIO/IO1 was copied,
  // without the sister client or the users.
  ASSERT_EQ(block.Root().ChildCount(), 1);
  const TQsmRegNode* clients = block.Root().OpenKey("Clients");
  ASSERT_NE(clients, nullptr);
  ASSERT_EQ(clients->ChildCount(), 1);
  const TQsmRegNode* io = clients->OpenKey("TaviIO");
  ASSERT_NE(io, nullptr);
  ASSERT_EQ(io->ChildCount(), 1);
  const TQsmRegNode* own = io->OpenKey("IO1");
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->OpenKey("Com10"), nullptr);
  // The interface disabled for its port conflict still belongs to the client's block.
  EXPECT_NE(own->OpenKey("Hvx12"), nullptr);
  EXPECT_EQ(FileMode(file.fd()), 0600u);

  // A user, an interface, an unknown name and the administrator: none is a client. The name has to
  // be checked before the file is touched, or "keep" would be gone.
  for (const char* name : {"Operator", "Com10", "nobody", "Sysadmin"}) {
    SetupFile untouched(folder, "keep");
    EXPECT_FALSE(handler.WriteClientSetupToFile(untouched.fd(), name)) << name;
    EXPECT_EQ(untouched.Bytes(), "keep") << name;
  }
}

TEST(SetupHandler, FindUserAddsAReference) {
  CServerSetupHandler handler;
  ASSERT_TRUE(handler.SetNewSetup(ClientTree()));
  CGeneralUser* user = handler.FindUser("OPERATOR");
  ASSERT_NE(user, nullptr);
  const int32_t refs = user->RefCount();
  // One reference belongs to the setup and one to the caller. Each successful FindUser needs one
  // Release; the user stays valid after it here because the setup still holds its own.
  EXPECT_GE(refs, 2);
  user->Release();
  EXPECT_EQ(user->RefCount(), refs - 1);
  EXPECT_EQ(handler.FindUser("missing"), nullptr);
  int64_t address = 0;
  ASSERT_TRUE(handler.FindUserAddress("hvx12", address));
  EXPECT_EQ(address, 12);
  EXPECT_FALSE(handler.FindUserAddress("missing", address));
}

TEST(SetupHandler, PendingUpdateRefusesTheNextOne) {
  // Declared before the handler because the callback refers to it, so it outlives the handler.
  std::unique_ptr<NewSetupInfo> pending;
  CServerSetupHandler handler(nullptr, [&](std::unique_ptr<NewSetupInfo>& info) {
    // Returning false leaves the info with the handler, while moving it out and returning true
    // takes over the new setup.
    if (pending != nullptr) return false;
    pending = std::move(info);
    return true;
  });
  CServerServerSetup* initial = handler.GetSetup();
  EXPECT_TRUE(handler.SetNewSetup(ClientTree()));
  EXPECT_FALSE(handler.SetNewSetup(new TQsmRegistry(CServerSetupObject::kRootName)));
  // A true result from SetNewSetup means only that the update was accepted; the initial setup
  // stays in force until ReplaceSetup.
  EXPECT_EQ(handler.GetSetup(), initial);
  ASSERT_NE(pending, nullptr);
  CServerServerSetup* next = pending->Setup.get();
  // The replaced setup is handed back to the caller, which keeps it alive until old goes out of
  // scope.
  std::unique_ptr<NewSetupInfo> old = handler.ReplaceSetup(std::move(pending));
  EXPECT_EQ(handler.GetSetup(), next);
  EXPECT_EQ(old->Setup.get(), initial);
  EXPECT_NE(handler.GetSetup()->Users().FindByName("IO1"), nullptr);
  EXPECT_NE(handler.GetSetupRegistry()->OpenKeyPath("Clients/TaviIO/IO1"), nullptr);
}

// Named actions that cannot be read: the tree is refused as a whole.
class RefusingLists : public TSetupActionLists {
 public:
  // A null node means that the tree has no named actions and is accepted, so the handler can still
  // be constructed with this factory.
  void LoadNamedActions(const TQsmRegNode* node) override {
    if (node != nullptr) throw EQsmRegistry(setfile::kErrorUnknownType);
  }
  void LoadMappingRules(const TQsmRegNode*) override {}
  void SaveNamedActions(TQsmRegNode&) override {}
  void SaveMappingRules(TQsmRegNode&) override {}
};

class RefusingFactory : public TServerSetupFactory {
 public:
  std::unique_ptr<TSetupActionLists> NewActionLists() const override { return std::make_unique<RefusingLists>(); }
};

TEST(SetupHandler, TreeThatCannotBeLoadedLeavesTheSetup) {
  RefusingFactory factory;
  CServerSetupHandler handler(&factory);
  CServerServerSetup* initial = handler.GetSetup();
  TQsmRegistry* initialTree = handler.GetSetupRegistry();
  TQsmRegistry* tree = ClientTree();
  // An empty node is enough to make the load throw. SetNewSetup turns the exception into false and
  // keeps both the old setup and its tree.
  tree->Root().OpenKey("NamedActions", true);
  EXPECT_FALSE(handler.SetNewSetup(tree));
  EXPECT_EQ(handler.GetSetup(), initial);
  EXPECT_EQ(handler.GetSetupRegistry(), initialTree);
  EXPECT_EQ(handler.GetSetup()->Users().FindByName("IO1"), nullptr);
}

TEST(SetupHandler, WriteErrorsRaise) {
  CServerSetupHandler handler;
  TempFolder folder;
  const std::string path = folder / "readonly.set";
  // The descriptor itself is read-only, so writing fails whatever rights the user running the test
  // has.
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(handler.WriteSetupToFile(fd), EQsmRegistry);
  close(fd);
}

}  // namespace
