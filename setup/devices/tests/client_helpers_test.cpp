// The port proposed for a new interface and the interfaces made for a type.
#include "setup/devices/client_helpers.h"

#include <gtest/gtest.h>

#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"

namespace {

// Checks how a port is proposed for a client and how interfaces are created by type number,
// against a server setup that holds one keyboard client and one I/O client. Creating an interface
// and adding it to the client are separate steps, and the tests rely on that gap. A created
// interface affects later proposals only after AddInterface has taken it, and one that is never
// added is released by the test itself.
class ClientHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard = new CTK_SO_Client(&setup, setup.Users().NextFreeID(), "Key1", "", "");
    ASSERT_TRUE(setup.Users().AddUser(keyboard, true));
    io = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "");
    ASSERT_TRUE(setup.Users().AddUser(io, true));
  }
  // A KDT interface of the keyboard client on the port, added to it.
  void AddKeyboardInterface(const char* name, int port, bool enabled) {
    auto* interface = static_cast<CKC0_SO_InterfaceComPort*>(CreateNewKeyboardInterface(*keyboard, 21, name));
    ASSERT_NE(interface, nullptr);
    // Replaces the port that creation proposed, so a test can lay out used and free ports as it
    // likes.
    interface->Port().PortNr = static_cast<uint8_t>(port);
    interface->SetEnabled(enabled);
    ASSERT_TRUE(AddInterface(keyboard->Interfaces(), interface));
  }
  CServerSetupObject setup;
  CTK_SO_Client* keyboard = nullptr;
  CTIO_SO_Client* io = nullptr;
};

TEST_F(ClientHelpers, TheFirstPortNoEnabledInterfaceUsesWithinTheMaximum) {
  EXPECT_EQ(ProposePortNumber(*keyboard), 1);
  AddKeyboardInterface("K1", 1, true);
  AddKeyboardInterface("K3", 3, true);
  AddKeyboardInterface("K2", 2, false);  // disabled: its port stays free
  // Ports 1 and 3 belong to enabled interfaces and 2 to a disabled one, so 2 is the first free
  // port. With a maximum of 1 the only candidate is taken, and the result is 0 for no port.
  EXPECT_EQ(ProposePortNumber(*keyboard, 128), 2);
  EXPECT_EQ(ProposePortNumber(*keyboard, 1), 0);
  EXPECT_EQ(ProposePortNumber(*keyboard, 0), 0);

  auto* made = static_cast<CKC0_SO_InterfaceComPort*>(CreateNewKeyboardInterface(*keyboard, 22, "K4"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetInterfaceType(), 22);
  EXPECT_EQ(made->ComPortNumber(), 2);
  EXPECT_TRUE(made->IsEnabled());
  EXPECT_EQ(made->Port().Baud, 9600);
  EXPECT_EQ(made->Port().Databits, 8);
  EXPECT_EQ(made->Port().Parity, 0);
  EXPECT_EQ(made->Port().Stopbits, 0);
  EXPECT_EQ(made->Port().Handshake, 0);
  // The id is still the next free one because the interface has not been added to the setup's
  // users.
  EXPECT_EQ(made->GetUserID(), setup.Users().NextFreeID());
  made->Release();

  // No port left within the maximum: the new interface is inactive.
  auto* inactive = static_cast<CKC0_SO_InterfaceComPort*>(CreateNewKeyboardInterface(*keyboard, 20, "K5", 1));
  ASSERT_NE(inactive, nullptr);
  EXPECT_EQ(inactive->ComPortNumber(), 0);
  EXPECT_FALSE(inactive->IsEnabled());
  inactive->Release();
  EXPECT_EQ(CreateNewKeyboardInterface(*keyboard, 2, "K6"), nullptr);
}

TEST_F(ClientHelpers, IOInterfacesByTypeAndThePhoenixSegment) {
  EXPECT_FALSE(HasPhoenixInterface(*io));
  CKC0_SO_Interface* phoenix = CreateNewIOInterface(*io, 6, "Ph1");
  ASSERT_NE(phoenix, nullptr);
  auto* p = dynamic_cast<CPhoenixInterface*>(phoenix);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->NumberOfSegments, 1);
  ASSERT_EQ(p->Segments().Count(), 1);
  EXPECT_NE(p->FindSegment(1), nullptr);
  // Creation alone does not make the client count as having a Phoenix interface; it must be in the
  // client's list.
  ASSERT_TRUE(AddInterface(io->Interfaces(), phoenix));
  EXPECT_TRUE(HasPhoenixInterface(*io));

  EXPECT_EQ(CreateNewIOInterface(*io, 4, "None"), nullptr);
  EXPECT_EQ(CreateNewIOInterface(*io, 21, "Keyboard"), nullptr);
  CKC0_SO_Interface* tel = CreateNewIOInterface(*io, 5, "Tel1");
  ASSERT_NE(tel, nullptr);
  EXPECT_EQ(tel->GetInterfaceType(), 5);
  // The Phoenix interface added above does not use up port 1.
  EXPECT_EQ(tel->ComPortNumber(), 1);
  EXPECT_TRUE(tel->IsEnabled());
  tel->Release();
}

}  // namespace
