#pragma once

#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/local_device.h"
#include "platform/dbi/data/engine_access.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/plx_server.h"

// The server object of a local file: a backup file of either layout or a
// recorder-card image, opened on the connect thread by the reader that
// accepts it. Its data sets and packets run on the local SQL engine against
// the tables the reader registered; the stop event that Disconnect signals is
// also the engine access's stop handle, so every local query ends with it.

class TPlxLocalServer;

class TLocalConnectThread : public TCustomConnectThread {
 public:
  explicit TLocalConnectThread(TPlxLocalServer& server) : TCustomConnectThread("TLocalConnectThread"), server_(server) {}

  // The reader is released, the file opened; a stop requested by then gives 100.
  void Execute() override;
  // A stop reaches a running open through the thread's own stop request.
  void Abort() override {}

 private:
  TPlxLocalServer& server_;
};

class TPlxLocalServer : public TPlxServer, public TLocalSqlAccess {
 public:
  explicit TPlxLocalServer(const std::u16string& alias);

  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override;
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override;
  // A local file has no setup: null.
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char* name) override;
  // The machine's record with the file's identifier and flag; min(size, 512)
  // bytes. Requires the open file.
  void GetServerInfo(TPlxServerInfo* record) override;
  // The current time and the machine's time zone; no connection needed.
  void GetDateTimeInfo(TPlxDateTimeInfo* record) override;
  // The null id, false.
  bool GetMainUserID(Zantor::Guid& out) override;
  bool IsLocalConnection() override { return true; }
  bool IsLocalServer() override { return true; }

  // "Connection <alias> [<file name>] not connected."
  void RaiseNotConnected() override;
  // Null as the empty name; with a key a new decrypter, without one none. An
  // open file is not touched: the values apply at the next connect.
  void SetFileParams(const std::u16string& file_name, const void* key, int32_t key_size) override;
  // Valid is set to 1; requires the open file. A backup file's kind 0: its
  // attached block (the 16-byte identifier first in the information, zeros
  // after); a card's kinds are the card reader's (4096 firmware, 4097 device
  // information, 4098 card identifiers). Null without a block.
  Zantor::Buffer::PtrType ReadMetaData(int32_t kind, void* information, int32_t* valid) override;
  // Reason -1; a reader is held and the connect result is 0.
  bool Connected(int32_t* reason) override;
  // Signals the stop event, stops the connect thread with the time-out and
  // releases the reader. The event stays signalled until the next open.
  void Disconnect(int32_t timeout_ms) override;

  // The stop event.
  int GetStopHandle() override { return stop_.fd(); }

  std::u16string FileName();
  bool HasDecryptionKey();
  compat::Event& StopEvent() { return stop_; }
  // The open file's reader (none while not connected).
  Zantor::ReferencePointer<TDBILocalDevice> FileReader();
  // What the reader's Open reported of the file.
  TBackupSummary FileInformation();

 protected:
  // For a connect thread of a derived kind; the server keeps it.
  TPlxLocalServer(const std::u16string& alias, TLocalConnectThread* thread);

 private:
  friend class TLocalConnectThread;

  // The connect result of one open.
  int32_t OpenLocalFile(TLocalConnectThread& thread);
  void ReleaseReader();

  Zantor::CriticalSection lock_{1000};
  std::u16string file_name_;
  Zantor::ReferencePointer<TDBIDecrypter> decrypter_;
  Zantor::ReferencePointer<TDBILocalDevice> reader_;
  TBackupSummary information_;
  compat::Event stop_{compat::EventReset::kManual, false};
  Zantor::ReferencePointer<TLocalConnectThread> thread_;
};
