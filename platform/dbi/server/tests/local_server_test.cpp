#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/server/item_callback.h"
#include "platform/dbi/server/local_server.h"

namespace {

using Zantor::ReferencePointer;

TEST(LocalServer, FilesThatDoNotOpenGive204AndTheStopEventFollowsDisconnect) {
  char folder[] = "/tmp/halcyra-local-server-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  const std::u16string missing = Zantor::Utf8ToWide(std::string(folder) + "/missing.bak");
  for (const std::u16string& name : {std::u16string(), missing, Zantor::Utf8ToWide(folder)}) {
    server->SetFileParams(name, nullptr, 0);
    server->Disconnect(-1);
    EXPECT_TRUE(server->StopEvent().IsSet());
    EXPECT_EQ(server->Connect(nullptr, nullptr), 204);
    EXPECT_FALSE(server->StopEvent().IsSet());
    int32_t reason = 0;
    EXPECT_FALSE(server->Connected(&reason));
    EXPECT_EQ(reason, -1);
  }
  try {
    server->RaiseNotConnected();
    ADD_FAILURE() << "nothing raised";
  } catch (const EDBINotConnected& e) {
    EXPECT_EQ(e.Message(), "Connection Archiv [" + std::string(folder) + "] not connected.");
  }
  rmdir(folder);
}

TEST(LocalServer, TheKeyIsCopiedOrDropped) {
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  EXPECT_FALSE(server->HasDecryptionKey());
  std::string key = "Schluessel";
  server->SetFileParams(u"a.bak", key.data(), static_cast<int32_t>(key.size()));
  key.assign(key.size(), 'x');
  EXPECT_TRUE(server->HasDecryptionKey());
  EXPECT_EQ(server->FileName(), u"a.bak");
  server->SetFileParams(u"b.bak", nullptr, 5);
  EXPECT_FALSE(server->HasDecryptionKey());
  EXPECT_EQ(server->FileName(), u"b.bak");
}

TEST(ItemCallback, OnlyWithBothTheCallbackAndTheUserValue) {
  struct Calls {
    int count = 0;
    const void* item = nullptr;
  };
  const auto record = [](void* user, const void* item, int32_t reserved) {
    auto& calls = *static_cast<Calls*>(user);
    ++calls.count;
    calls.item = item;
    EXPECT_EQ(reserved, 0);
  };
  const int item = 7;
  for (const bool with_callback : {false, true}) {
    for (const bool with_user : {false, true}) {
      Calls calls;
      const TPlxStatisticsCallback callback{with_callback ? +record : nullptr, with_user ? &calls : nullptr};
      callback.Deliver(nullptr);
      callback.Deliver(&item);
      const bool both = with_callback && with_user;
      EXPECT_EQ(calls.count, both ? 2 : 0) << with_callback << with_user;
      EXPECT_EQ(calls.item, both ? &item : nullptr);
    }
  }
}

}  // namespace
