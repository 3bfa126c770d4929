#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/server/client_base_object.h"
#include "platform/dbi/server/tests/test_server.h"

namespace {

using Zantor::ReferencePointer;

void ExpectEDBI(const std::function<void()>& call, int32_t error_class, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "nothing raised: " << message;
  } catch (const EDBI& e) {
    EXPECT_EQ(e.ClassValue(), error_class) << message;
    EXPECT_EQ(e.ErrorCode(), 0) << message;
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(ServerFamily, BaseOperationsAreNotImplemented) {
  ReferencePointer<TestServer> server(new TestServer);
  TPlxServer& base = *server;
  const Zantor::Guid id{};
  const struct {
    std::function<void()> call;
    const char* name;
  } cases[] = {
      {[&] { base.Ping(5); }, "Ping"},
      {[&] { base.SetOptions(1); }, "SetOptions"},
      {[&] { base.LimitBandwidth(1); }, "LimitBandwidth"},
      {[&] { base.CheckDirectoryAccess(nullptr); }, "CheckDirectoryAccess"},
      {[&] { base.DbeFileOperation(nullptr, nullptr, 0, nullptr, u"", 0, 0, 0); }, "DbeFileOperation"},
      {[&] { base.GetRingBufferStatistics(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0); },
       "GetRingBufferStatistics"},
      {[&] { base.GetRingBufferStatisticsEx(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0); },
       "GetRingBufferStatisticsEx"},
      {[&] { base.GetMediaChannelStatistics(nullptr, nullptr, 0, nullptr); }, "GetMediaChannelStatistics"},
      {[&] { base.DbeSetArchiveLevel(0, nullptr); }, "DbeSetArchiveLevel"},
      {[&] { base.ReadMetaData(0, nullptr, nullptr); }, "ReadMetaData"},
      {[&] { base.GetLocalMachineInfo(0, nullptr); }, "GetLocalMachineInfo"},
      {[&] { base.SendLocalMachineData(0, 0, nullptr, nullptr); }, "SendLocalMachineData"},
      {[&] { base.StoreVCAData(nullptr, 0, 0, 0); }, "StoreVCAData"},
      {[&] { base.TransferFile(u"", id, u""); }, "TransferFile"},
      {[&] { base.FileGroupOperation(id, 0); }, "FileGroupOperation"},
      {[&] { base.SetConnectParams(nullptr, 2, 0); }, "SetConnectParams"},
      {[&] { base.Login(nullptr); }, "Login"},
      {[&] { base.SetFileParams(u"", nullptr, 0); }, "SetFileParams"},
      {[&] { base.TPlxServer::GetRemoteServer(0); }, "Remote database required."},
  };
  for (const auto& c : cases) ExpectEDBI(c.call, 1000, std::string("Command not implemented: ") + c.name);
  EXPECT_EQ(base.GetLoginRandomString(), u"");
  EXPECT_FALSE(base.SupportsInternalSwitch());
  EXPECT_EQ(base.TPlxServer::GetServerCommandVersion(), 0);
}

TEST(ServerFamily, RemoteServerNeedsTheCommandVersion) {
  ReferencePointer<TestServer> server(new TestServer);
  server->command_version = 303;
  ExpectEDBI([&] { server->GetRemoteServer(304); }, 1000,
             "Command not implemented: Server command version too old.");
  server->command_version = 304;
  EXPECT_EQ(server->GetRemoteServer(304), server.Get());
}

TEST(ServerFamily, ConnectionNeedsAConnectedServer) {
  ReferencePointer<TestServer> server(new TestServer(u"Cam"));
  const std::string not_connected = "Connection Cam [host] not connected.";
  ExpectEDBI([&] { server->GetConnection(); }, 1001, not_connected);
  TPlxClientBaseObject client(server.Get());
  ExpectEDBI([&] { client.GetConnection(); }, 1001, not_connected);
  server->connected = true;
  EXPECT_FALSE(client.GetConnection());
  Zantor::ValueList request;
  EXPECT_THROW(client.OpenLogicalChannel(9, "InternalSwitchNotification", request, nullptr),
               Zantor::Client::ClientLogicalChannelException);
}

TEST(ServerFamily, ClientObjectWithoutServer) {
  ReferencePointer<TPlxClientBaseObject> client(new TPlxClientBaseObject(nullptr));
  ExpectEDBI([&] { client->GetConnection(); }, 1003, "Server connection required for this operation.");
  Zantor::ValueList request;
  ExpectEDBI([&] { client->OpenLogicalChannel(9, "x", request, nullptr); }, 1003,
             "Server connection required for this operation.");
}

TEST(ServerFamily, LastReleaseDisconnectsThenDestroys) {
  auto* server = new TestServer;
  server->AddReference();
  server->connected = true;
  ReferencePointer<TPlxClientBaseObject> client(new TPlxClientBaseObject(server));
  server->ReleaseReference();  // the client object still holds it
  EXPECT_EQ(server->Disconnects(), std::vector<int32_t>{});
  {
    std::lock_guard<std::mutex> guard(TestServer::log_lock);
    TestServer::log.clear();
  }
  client.Release();
  std::lock_guard<std::mutex> guard(TestServer::log_lock);
  EXPECT_EQ(TestServer::log, (std::vector<std::string>{"disconnect -1", "destroyed"}));
}

}  // namespace
