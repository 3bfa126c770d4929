// The engine's callbacks over the current setup.
#include <gtest/gtest.h>

#include <string>

#include "setup/logic/condition_callbacks.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/resource.h"
#include "setupmodel/server_setup.h"

namespace {

class ConditionCallbacksTest : public ::testing::Test {
 protected:
  ConditionCallbacksTest() {
    CurrentSetupReference() = &setup;
    EXPECT_TRUE(setup.InputContacts().Add(
        new TInputContact(&setup.ServerInterface(), 1, 12, "Door", "", true, false, false, 0)));
    EXPECT_TRUE(setup.OutputContacts().Add(
        new TOutputContact(&setup.ServerInterface(), 1, 30, "Siren", "", true, 0, 0, 0)));
    TTaviMrvServerSetupEntry server;
    server.Alias = "MRV-1";
    setup.MrvServers.Servers.push_back(server);
  }
  ~ConditionCallbacksTest() override { CurrentSetupReference() = nullptr; }

  CServerSetupObject setup;
};

TEST_F(ConditionCallbacksTest, ResolversTakeTheNameThenTheNumber) {
  const TTaviConditionCallbacks callbacks = SetupConditionCallbacks();
  for (const char* name : {"Door", "door", "DOOR", "12", "12abc"}) {
    int32_t id = -1;
    void* state = &id;
    EXPECT_TRUE(callbacks.resolveInputContact(0, name, &id, &state)) << name;
    EXPECT_EQ(id, 12) << name;
    EXPECT_EQ(state, &id) << "the state is never written";
  }
  for (const char* name : {"nope", "", "13", "abc12", "Siren", "30"}) {
    int32_t id = -1;
    EXPECT_FALSE(callbacks.resolveInputContact(0, name, &id, nullptr)) << name;
    EXPECT_EQ(id, -1) << name;
  }
  EXPECT_FALSE(callbacks.resolveInputContact(0, nullptr, nullptr, nullptr));
  int32_t id = 0;
  EXPECT_TRUE(callbacks.resolveOutputContact(0, "siren", &id, nullptr));
  EXPECT_EQ(id, 30);
  EXPECT_FALSE(callbacks.resolveOutputContact(0, "Door", &id, nullptr));
  EXPECT_FALSE(callbacks.resolveEvent(0, "Door", &id, nullptr));
  EXPECT_FALSE(callbacks.resolveAlarm(0, "12", &id, nullptr));
}

TEST_F(ConditionCallbacksTest, ServerCheckIgnoresCase) {
  const TTaviConditionCallbacks callbacks = SetupConditionCallbacks();
  EXPECT_TRUE(callbacks.resolveMrvServer(0, "mrv-1"));
  EXPECT_TRUE(callbacks.resolveMrvServer(0, "MRV-1"));
  EXPECT_FALSE(callbacks.resolveMrvServer(0, "MRV-2"));
  EXPECT_FALSE(callbacks.resolveMrvServer(0, nullptr));
}

TEST_F(ConditionCallbacksTest, RecordHoldsOnlyTheLookups) {
  const TTaviConditionCallbacks callbacks = SetupConditionCallbacks();
  EXPECT_EQ(callbacks.user, 0u);
  EXPECT_EQ(callbacks.executeAction, nullptr);
  EXPECT_EQ(callbacks.resolvePlavikServer, nullptr);
  EXPECT_EQ(callbacks.reserved, 0u);
  CurrentSetupReference() = nullptr;
  int32_t id = 0;
  EXPECT_FALSE(callbacks.resolveInputContact(0, "Door", &id, nullptr));
  EXPECT_FALSE(callbacks.resolveMrvServer(0, "MRV-1"));
}

}  // namespace
