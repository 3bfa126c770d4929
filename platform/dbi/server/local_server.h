#pragma once

#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/password_secrets.h"
#include "platform/dbi/server/plx_server.h"

// The server object of a local backup or recorder-card file: the file name
// and decryption key of SetFileParams, the stop event that Disconnect
// signals and the connect thread that opens the file. No file reader kind is
// built in yet, so an open ends after the file was found and the server never
// becomes connected; everything that needs the open file raises the
// not-connected error.

class TPlxLocalServer;

class TLocalConnectThread : public TCustomConnectThread {
 public:
  explicit TLocalConnectThread(TPlxLocalServer& server) : TCustomConnectThread("TLocalConnectThread"), server_(server) {}

  void Execute() override;
  // A stop reaches a running open through the thread's own stop request.
  void Abort() override {}

 private:
  TPlxLocalServer& server_;
};

class TPlxLocalServer : public TPlxServer {
 public:
  explicit TPlxLocalServer(const std::u16string& alias);

  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override;
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override;
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char* name) override;
  void GetServerInfo(TPlxServerInfo* record) override;
  void GetDateTimeInfo(TPlxDateTimeInfo* record) override;
  // The null id, false.
  bool GetMainUserID(Zantor::Guid& out) override;
  bool IsLocalConnection() override { return true; }
  bool IsLocalServer() override { return true; }

  // "Connection <alias> [<file name>] not connected."
  void RaiseNotConnected() override;
  // Null as the empty name; the key is copied (none without one). An open
  // file is not touched: the values apply at the next connect.
  void SetFileParams(const std::u16string& file_name, const void* key, int32_t key_size) override;
  // Valid is set to 1; requires the open file.
  Zantor::Buffer::PtrType ReadMetaData(int32_t kind, void* information, int32_t* valid) override;
  // Reason -1.
  bool Connected(int32_t* reason) override;
  // Signals the stop event, then stops the connect thread with the time-out.
  void Disconnect(int32_t timeout_ms) override;

  std::u16string FileName();
  bool HasDecryptionKey();
  // Set by Disconnect, reset at the start of every open.
  compat::Event& StopEvent() { return stop_; }

 private:
  friend class TLocalConnectThread;

  // The connect result of one open.
  int32_t OpenLocalFile(TLocalConnectThread& thread);

  Zantor::CriticalSection lock_{1000};
  std::u16string file_name_;
  WipedBytes key_;
  compat::Event stop_{compat::EventReset::kManual, false};
  Zantor::ReferencePointer<TLocalConnectThread> thread_;
};
